// The main sequence on the shipped installation, driven through the in-memory console.
#include "startup/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <vector>

#include "console/memory_console.h"
#include "platform/exit_message.h"
#include "platform/files.h"
#include "recordmanager/sqlite/engine_record_manager.h"
#include "testing/installation.h"
#include "util/cp850.h"

namespace texlista::startup {
namespace {

constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kPgDnScan = 0x51;
constexpr uint8_t kDownScan = 0x50;
constexpr uint8_t kPgUpScan = 0x49;

// A listing program that answers each run with the next outcome given (the last one repeats).
class FakeListing final : public ListingProgram {
 public:
  explicit FakeListing(bool present)
      : FakeListing({present ? ListingOutcome::kRan : ListingOutcome::kMissing}) {}
  explicit FakeListing(std::vector<ListingOutcome> outcomes) : outcomes_(std::move(outcomes)) {}
  ListingResult Run() override {
    const ListingOutcome outcome = outcomes_[std::min<std::size_t>(Runs, outcomes_.size() - 1)];
    ++Runs;
    switch (outcome) {
      case ListingOutcome::kNotStarted:
        return {outcome, HandOffStatus::Failed("/opt/kiv/TEXIMPRA.EXE", "Exec format error"), {}};
      case ListingOutcome::kFailed:
        return {outcome, HandOffStatus::Failed("/opt/kiv/TEXIMPRA.EXE", ""),
                {{3, 0, ""}, {"TEXIMPRA: LP1", "no printer named LP1"}}};
      default:
        return {outcome, HandOffStatus::Done(), {}};
    }
  }
  int Runs = 0;

 private:
  std::vector<ListingOutcome> outcomes_;
};

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(installation_.Ready()) << "prepare-installation.sh failed";
    // The installation's working date is the day it was prepared; these tests expect the day of
    // their fixed clock, whatever day they run on.
    const std::string settings = installation_.Tmp() + "OrvoTerm.ini";
    util::Result<std::string> content = platform::ReadFile(settings);
    ASSERT_TRUE(content.ok()) << content.status().reason();
    const std::size_t date = content->find("Data=");
    ASSERT_NE(date, std::string::npos);
    content->replace(date, content->find('\r', date) - date, "Data=20261212");
    ASSERT_TRUE(platform::ReplaceFile(settings, *content).ok());
    console_.SetIdleHandler([] { throw std::runtime_error("the program waits for more input"); });
  }

  int Run(ListingProgram& listing) {
    platform::FixedEnvironment env{{"KIVROOT", installation_.Root()},
                                   {"KIVTMP", installation_.Tmp()}};
    session::Session session(env, clock_);
    auto loaded = LoadProgramForm(session);
    EXPECT_TRUE(loaded.ok()) << loaded.status().reason();
    if (!loaded.ok()) return -1;
    return RunDialogue(session, *loaded, console_, record_manager_, listing);
  }

  std::string CriteriaFile() const {
    util::Result<std::string> content = platform::ReadFile(installation_.Tmp() + "pent.tmp");
    return content.ok() ? *content : "";
  }

  // Each time the program waits for input, the next step is run (to look at the screen and queue
  // keys); a wait after the last step fails the test.
  void AtEachWait(std::vector<std::function<void()>> steps) {
    console_.SetIdleHandler([this, steps = std::move(steps)] {
      if (steps_taken_ == steps.size()) throw std::runtime_error("the program waits for more input");
      steps[steps_taken_++]();
    });
  }

  void QueueDown(int times) {
    for (int k = 0; k < times; ++k) console_.QueueKey(0, kDownScan);
  }

  // Row `row` of the console, characters and colours.
  std::vector<console::Cell> RowCells(int row) const {
    std::vector<console::Cell> cells;
    for (int column = 1; column <= console_.ScreenColumns(); ++column) {
      cells.push_back(console_.ReadCell(row, column));
    }
    return cells;
  }

  // To the last field of screen 1, leave it, and answer the confirmation.
  void QueueConfirmation(char answer) {
    console_.QueueKey(0, kPgDnScan);
    console_.QueueKey(kEnter);
    console_.QueueKey(static_cast<uint8_t>(answer));
    console_.QueueKey(kEnter);
  }

  testing::Installation installation_;
  util::FixedClock clock_{{2026, 12, 12}};
  console::MemoryConsole console_;
  recordmanager::sqlite::EngineRecordManager record_manager_;
  std::size_t steps_taken_ = 0;
};

TEST_F(ProgramTest, EscOnTheFirstFieldEndsWithZeroAndHandsNothingOver) {
  console_.QueueKey(kEsc);
  FakeListing listing(true);
  EXPECT_EQ(Run(listing), kExitNormal);
  EXPECT_EQ(listing.Runs, 0);
  EXPECT_EQ(CriteriaFile(), "");
  EXPECT_NE(console_.RowText(1).find("Llistat de textos"), std::string::npos);
  EXPECT_NE(console_.ScreenText().find("Data del llistat"), std::string::npos);
}

TEST_F(ProgramTest, ConfirmedCriteriaGoToTheListingProgramAndScreenOneRunsAgain) {
  QueueConfirmation('S');
  console_.QueueKey(kEsc);  // back on screen 1, values kept: leave
  FakeListing listing(true);
  EXPECT_EQ(Run(listing), kExitNormal);
  EXPECT_EQ(listing.Runs, 1);
  const std::string criteria = CriteriaFile();
  // Screen 1's date (the working date as typed), the default ranges, then the confirmation.
  EXPECT_EQ(criteria.substr(0, 12 + 5), "121226    \r\n1  \r\n");
  EXPECT_NE(criteria.find("\r\nS\r\n"), std::string::npos) << criteria;
}

TEST_F(ProgramTest, WithoutAListingProgramTheCriteriaStayForTheSuite) {
  QueueConfirmation('S');
  FakeListing listing(false);
  EXPECT_EQ(Run(listing), kExitNormal);
  EXPECT_EQ(listing.Runs, 1);
  EXPECT_NE(CriteriaFile(), "");
}

TEST_F(ProgramTest, AnUnconfirmedListingKeepsTheOperatorOnScreenOne) {
  QueueConfirmation('N');
  console_.QueueKey(kEsc);
  FakeListing listing(true);
  EXPECT_EQ(Run(listing), kExitNormal);
  EXPECT_EQ(listing.Runs, 0);
  EXPECT_EQ(CriteriaFile(), "");
}

TEST_F(ProgramTest, AnSStoredByAClickConfirmsEvenWhenScreenTwoIsLeftWithEsc) {
  console_.QueueKey(0, kPgDnScan);
  console_.QueueKey(kEnter);
  console_.QueueKey('S');
  console_.QueueClick(12, 24);  // inside the confirmation's window, off its field: stores "S"
  console_.QueueKey(kEsc);      // leaves screen 2
  console_.QueueKey(kEsc);      // back on screen 1 after the listing: leave
  FakeListing listing(true);
  EXPECT_EQ(Run(listing), kExitNormal);
  EXPECT_EQ(listing.Runs, 1);
  EXPECT_NE(CriteriaFile().find("\r\nS\r\n"), std::string::npos);
}

// A failed hand-off is shown with the file or program and the reason; the operator stays on
// screen 1 with the values, and the exit code tells how the last confirmation ended.
TEST_F(ProgramTest, AFailedHandOffIsToldAndKeepsTheOperatorOnScreenOne) {
  struct Case {
    const char* What;
    bool CriteriaUnwritable;
    std::vector<ListingOutcome> Outcomes;
    bool Again;  // confirm a second time after the message
    std::string Message;
    int Runs;
    int ExitCode;
    std::vector<std::string> Lines = {};  // shown in the box under the message, a line each
  } cases[] = {
      {"pent.tmp cannot be written", true, {ListingOutcome::kRan}, false,
       "NO ES POT ESCRIURE EL FITXER " + installation_.Tmp() + "pent.tmp (Is a directory)", 0,
       kExitCriteriaNotWritten},
      {"pent.tmp cannot be written, no listing program", true, {ListingOutcome::kMissing}, false,
       "NO ES POT ESCRIURE EL FITXER " + installation_.Tmp() + "pent.tmp (Is a directory)", 0,
       kExitCriteriaNotWritten},
      {"the listing program cannot start", false, {ListingOutcome::kNotStarted}, false,
       "NO ES POT EXECUTAR EL PROGRAMA /opt/kiv/TEXIMPRA.EXE (Exec format error)", 1,
       kExitListingNotStarted},
      {"it starts at the second confirmation", false,
       {ListingOutcome::kNotStarted, ListingOutcome::kRan}, true,
       "NO ES POT EXECUTAR EL PROGRAMA /opt/kiv/TEXIMPRA.EXE (Exec format error)", 2,
       kExitNormal},
      {"the listing program fails", false, {ListingOutcome::kFailed}, false,
       "EL PROGRAMA /opt/kiv/TEXIMPRA.EXE HA ACABAT AMB EL CODI 3", 1, kExitListingFailed,
       {"TEXIMPRA: LP1", "no printer named LP1"}},
      {"it lists at the second confirmation", false,
       {ListingOutcome::kFailed, ListingOutcome::kRan}, true,
       "EL PROGRAMA /opt/kiv/TEXIMPRA.EXE HA ACABAT AMB EL CODI 3", 2, kExitNormal,
       {"TEXIMPRA: LP1", "no printer named LP1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    (void)platform::RemoveFile(installation_.Tmp() + "pent.tmp");
    std::filesystem::remove_all(installation_.Tmp() + "pent.tmp");
    if (c.CriteriaUnwritable) std::filesystem::create_directory(installation_.Tmp() + "pent.tmp");
    console_.ClearScreen();
    QueueConfirmation('S');
    std::string shown;
    int idle = 0;
    console_.SetIdleHandler([&] {
      if (++idle > 1) throw std::runtime_error("the program waits for more input");
      shown = console_.ScreenText();
      console_.QueueKey(' ');  // dismisses the message
      if (c.Again) QueueConfirmation('S');
      console_.QueueKey(kEsc);
    });
    FakeListing listing(c.Outcomes);
    EXPECT_EQ(Run(listing), c.ExitCode);
    EXPECT_EQ(listing.Runs, c.Runs);
    // The box wraps the message where it likes: compare the text without blanks and frame.
    const auto squeezed = [](const std::string& text) {
      std::string kept;
      for (char ch : text) {
        if (ch != ' ' && ch != '\n' && ch != '\xB3') kept += ch;
      }
      return kept;
    };
    EXPECT_NE(squeezed(shown).find(squeezed(c.Message)), std::string::npos) << shown;
    // A row of the box that holds `line` and nothing else.
    const auto boxed_alone = [&shown](const std::string& line) {
      std::size_t start = 0;
      for (std::size_t end; (end = shown.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string row = shown.substr(start, end - start);
        const std::size_t at = row.find("\xB3 " + line);
        if (at == std::string::npos) continue;
        const std::size_t rest = row.find_first_not_of(' ', at + 2 + line.size());
        if (rest != std::string::npos && row[rest] == '\xB3') return true;
      }
      return false;
    };
    for (const std::string& line : c.Lines) EXPECT_TRUE(boxed_alone(line)) << line << "\n" << shown;
    // A run that ends on a failed hand-off says so on standard error too; one that ends well, not.
    if (c.ExitCode == kExitNormal) {
      EXPECT_EQ(platform::PendingExitMessage(), "");
    } else {
      EXPECT_EQ(platform::PendingExitMessage(), "texlista: " + util::ToUtf8(c.Message));
    }
    // The message is gone and screen 1 is there with its values.
    EXPECT_EQ(console_.ScreenText().find("NO ES POT"), std::string::npos);
    EXPECT_NE(console_.ScreenText().find("Data del llistat .............: 12/12/2026"),
              std::string::npos);
    if (c.CriteriaUnwritable) std::filesystem::remove(installation_.Tmp() + "pent.tmp");
  }
}

// A number is one number everywhere: "5 5" typed as the lower property is shown, checked and
// handed over as 55, and a two-wide month shows in the two cells it is typed in.
TEST_F(ProgramTest, TypedNumbersAreShownAndHandedOverAsTheyAreKept) {
  QueueDown(1);
  console_.QueueText("5 5");
  console_.QueueKey(kEnter);
  QueueDown(3);  // to the first month
  std::vector<std::string> month_rows;
  const auto month_row = [&] { month_rows.push_back(util::ToUtf8(console_.RowText(10))); };
  AtEachWait({
      [&] {  // editing the first month: its edit area is blank and nothing stands beside it
        month_row();
        console_.QueueText("10");
      },
      [&] {
        month_row();
        console_.QueueKey(kEnter);
      },
      [&] {  // stored: two digits in two cells. The upper property, 999, stays above 55.
        month_row();
        QueueConfirmation('S');
        console_.QueueKey(kEsc);
      },
  });
  FakeListing listing(true);
  EXPECT_EQ(Run(listing), kExitNormal);
  EXPECT_EQ(listing.Runs, 1);
  const std::string label = "         Des del mes ..................: ";
  ASSERT_GE(month_rows.size(), 3u);
  EXPECT_EQ(month_rows[0], label.substr(0, label.size() - 1));
  EXPECT_EQ(month_rows[1], label + "10");
  EXPECT_EQ(month_rows[2], label + "10");
  EXPECT_NE(console_.ScreenText().find("Des de la finca ..............:  55"), std::string::npos);
  EXPECT_EQ(CriteriaFile().substr(12, 10), "55 \r\n0  \r\n");
}

// Visiting a field leaves its rows as drawing the screen left them: the text name's trailing area
// and the cell an option field's arrow stood on (the last blank of its label) keep their colours.
TEST_F(ProgramTest, LeavingAFieldLeavesNoColourBehind) {
  constexpr int kTextNameRow = 15;
  constexpr int kFirstOptionRow = 18;
  std::vector<console::Cell> drawn[2];
  std::vector<console::Cell> left[2];
  AtEachWait({
      [&] {  // screen 1 drawn, the date being edited
        drawn[0] = RowCells(kTextNameRow);
        drawn[1] = RowCells(kFirstOptionRow);
        QueueDown(10);  // through the text name and the first option, to the second
      },
      [&] {
        left[0] = RowCells(kTextNameRow);
        left[1] = RowCells(kFirstOptionRow);
        console_.QueueKey(0, kPgUpScan);  // to the first field
        console_.QueueKey(kEsc);
      },
  });
  FakeListing listing(true);
  EXPECT_EQ(Run(listing), kExitNormal);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k == 0 ? "the text name's row" : "the first option's row");
    ASSERT_EQ(left[k].size(), drawn[k].size());
    for (std::size_t column = 0; column < drawn[k].size(); ++column) {
      EXPECT_EQ(left[k][column], drawn[k][column]) << "column " << column + 1;
    }
  }
}

TEST(ProgramForm, AMissingFormIsRefusedWithItsName) {
  texlista::testing::TempDir root;
  platform::FixedEnvironment env{{"KIVROOT", root.Prefix()}, {"KIVTMP", root.Prefix()}};
  util::FixedClock clock({2026, 12, 12});
  session::Session session(env, clock);
  auto loaded = LoadProgramForm(session);
  EXPECT_FALSE(loaded.ok());
  EXPECT_NE(loaded.status().reason().find("TEXLISTA.PNL"), std::string::npos)
      << loaded.status().reason();
}

// The form is the first file read under the root, so a refusal says which root was used; a root
// given without its separator gets one, as the temporary folder does.
TEST(ProgramForm, AMissingFormNamesTheRootItWasLookedFor) {
  texlista::testing::TempDir root;
  const std::string bare = root.Path().string();
  struct Case {
    std::string Root;
    std::string Said;
  };
  for (const Case& c : {Case{"", "FORMS\\TEXLISTA.PNL: does not exist (KIVROOT is not set)"},
                        Case{bare, bare + "\\FORMS\\TEXLISTA.PNL: does not exist (KIVROOT=" + bare +
                                       "\\)"}}) {
    platform::FixedEnvironment env{{"KIVROOT", c.Root}, {"KIVTMP", root.Prefix()}};
    util::FixedClock clock({2026, 12, 12});
    session::Session session(env, clock);
    auto loaded = LoadProgramForm(session);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.status().reason(), c.Said);
  }
}

}  // namespace
}  // namespace texlista::startup
