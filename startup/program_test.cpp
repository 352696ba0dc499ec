// The main sequence on the shipped installation, driven through the in-memory console.
#include "startup/program.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "console/memory_console.h"
#include "platform/files.h"
#include "recordmanager/engine_record_manager.h"
#include "testing/installation.h"

namespace texlista::startup {
namespace {

constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kPgDnScan = 0x51;

class FakeListing final : public ListingProgram {
 public:
  explicit FakeListing(bool present) : present_(present) {}
  bool Run() override {
    ++runs;
    return present_;
  }
  int runs = 0;

 private:
  bool present_;
};

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(installation_.Ready()) << "prepare-installation.sh failed";
    console_.SetIdleHandler([] { throw std::runtime_error("the program waits for more input"); });
  }

  int Run(ListingProgram& listing) {
    platform::FixedEnvironment env{{"KIVROOT", installation_.Root()},
                                   {"KIVTMP", installation_.Tmp()}};
    session::Session session(env, clock_);
    auto loaded = LoadProgramForm(session);
    EXPECT_TRUE(loaded.Form) << loaded.Error;
    if (!loaded.Form) return -1;
    return RunDialogue(session, *loaded.Form, console_, record_manager_, listing);
  }

  std::string CriteriaFile() const {
    return platform::ReadFile(installation_.Tmp() + "pent.tmp").value_or("");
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
  recordmanager::EngineRecordManager record_manager_;
};

TEST_F(ProgramTest, EscOnTheFirstFieldEndsWithZeroAndHandsNothingOver) {
  console_.QueueKey(kEsc);
  FakeListing listing(true);
  EXPECT_EQ(Run(listing), kExitNormal);
  EXPECT_EQ(listing.runs, 0);
  EXPECT_EQ(CriteriaFile(), "");
  EXPECT_NE(console_.RowText(1).find("Llistat de textos"), std::string::npos);
  EXPECT_NE(console_.ScreenText().find("Data del llistat"), std::string::npos);
}

TEST_F(ProgramTest, ConfirmedCriteriaGoToTheListingProgramAndScreenOneRunsAgain) {
  QueueConfirmation('S');
  console_.QueueKey(kEsc);  // back on screen 1, values kept: leave
  FakeListing listing(true);
  EXPECT_EQ(Run(listing), kExitNormal);
  EXPECT_EQ(listing.runs, 1);
  const std::string criteria = CriteriaFile();
  // Screen 1's date (the working date as typed), the default ranges, then the confirmation.
  EXPECT_EQ(criteria.substr(0, 12 + 5), "121226    \r\n1  \r\n");
  EXPECT_NE(criteria.find("\r\nS\r\n"), std::string::npos) << criteria;
}

TEST_F(ProgramTest, WithoutAListingProgramTheCriteriaStayForTheSuite) {
  QueueConfirmation('S');
  FakeListing listing(false);
  EXPECT_EQ(Run(listing), kExitNormal);
  EXPECT_EQ(listing.runs, 1);
  EXPECT_NE(CriteriaFile(), "");
}

TEST_F(ProgramTest, AnUnconfirmedListingKeepsTheOperatorOnScreenOne) {
  QueueConfirmation('N');
  console_.QueueKey(kEsc);
  FakeListing listing(true);
  EXPECT_EQ(Run(listing), kExitNormal);
  EXPECT_EQ(listing.runs, 0);
  EXPECT_EQ(CriteriaFile(), "");
}

TEST(ProgramForm, AMissingFormIsRefusedWithItsName) {
  texlista::testing::TempDir root;
  platform::FixedEnvironment env{{"KIVROOT", root.Prefix()}, {"KIVTMP", root.Prefix()}};
  util::FixedClock clock({2026, 12, 12});
  session::Session session(env, clock);
  auto loaded = LoadProgramForm(session);
  EXPECT_FALSE(loaded.Form);
  EXPECT_NE(loaded.Error.find("TEXLISTA.PNL"), std::string::npos) << loaded.Error;
}

}  // namespace
}  // namespace texlista::startup
