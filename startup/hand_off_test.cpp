/*
 * Tests the criteria file, the hand-off sequence, and how the listing program starts and ends.
 * FakeListing implements ListingProgram for the HandOverCriteria tests and records what pent.tmp
 * held at each Run, so the tests can count runs and check the contents. The other tests write
 * small shell scripts as TEXIMPRA and run them for real through RunListingProgram.
 */
#include "startup/hand_off.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "testing/temp_dir.h"
#include "util/cp850.h"

namespace texlista::startup {
namespace {

forms::FormDefinition TwoScreens() {
  forms::FormDefinition form;
  // Each screen has three field slots, but FieldCount limits what is written: two fields on screen
  // 1 and one on screen 2.
  form.MaxFieldCount = 3;
  form.Screens.resize(2);
  for (auto& screen : form.Screens) screen.Fields.resize(3);
  form.Screens[0].FieldCount = 2;
  form.Screens[1].FieldCount = 1;
  form.Screens[0].Fields[0].Value = "050124  ";
  form.Screens[0].Fields[1].Value = "1  ";
  form.Screens[0].Fields[2].Value = "not on screen";  // above FieldCount: not written
  form.Screens[1].Fields[0].Value.assign(1, 'S');
  return form;
}

// A listing program that reports what it is told to and keeps what pent.tmp held when it ran.
class FakeListing final : public ListingProgram {
 public:
  FakeListing(ListingOutcome outcome, std::string criteria_path)
      : outcome_(outcome), criteria_path_(std::move(criteria_path)) {}
  ListingResult Run() override {
    FILE* file = std::fopen(criteria_path_.c_str(), "rb");
    std::string seen;
    if (file != nullptr) {
      char buffer[256];
      // One read of up to 256 bytes is enough for the 18 bytes TwoScreens produces; a missing file
      // is recorded as an empty string.
      seen.assign(buffer, std::fread(buffer, 1, sizeof buffer, file));
      std::fclose(file);
    }
    seen_.push_back(seen);
    switch (outcome_) {
      case ListingOutcome::kNotStarted:
        return {outcome_, HandOffStatus::Failed("TEXIMPRA", "Exec format error"), {}};
      case ListingOutcome::kFailed:
        // The failure carries exit code 3 and the line "no printer", so the test can see that
        // HandOverCriteria passes Failure through.
        return {outcome_, HandOffStatus::Failed("TEXIMPRA", ""), {{3, 0, ""}, {"no printer"}}};
      default:
        return {outcome_, HandOffStatus::Done(), {}};
    }
  }
  std::vector<std::string> seen_;

 private:
  ListingOutcome outcome_;
  std::string criteria_path_;
};

TEST(HandOff, CriteriaFileHoldsEveryValueInFullWidth) {
  testing::TempDir tmp;
  ASSERT_TRUE(WriteCriteriaFile(TwoScreens(), tmp.Prefix()).Ok);
  // Values go out as stored, each followed by CR LF, and the third field of screen 1 is left out.
  EXPECT_EQ(tmp.Read("pent.tmp"), "050124  \r\n1  \r\nS\r\n");
}

TEST(HandOff, TheListingProgramOnlyEverRunsOnCriteriaWrittenInThisAttempt) {
  struct Case {
    const char* What;
    bool FolderMissing;
    ListingOutcome Listing;
    HandOff Expected;
    int Runs;
  } cases[] = {
      {"listed", false, ListingOutcome::kRan, HandOff::kListed, 1},
      {"left for the suite", false, ListingOutcome::kMissing, HandOff::kLeftForSuite, 1},
      {"listing not started", false, ListingOutcome::kNotStarted, HandOff::kNotStarted, 1},
      {"listing failed", false, ListingOutcome::kFailed, HandOff::kListingFailed, 1},
      {"folder missing", true, ListingOutcome::kRan, HandOff::kNotWritten, 0},
      {"folder missing, no listing", true, ListingOutcome::kMissing, HandOff::kNotWritten, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    testing::TempDir root;
    // The "gone/" subfolder is never created, so writing pent.tmp fails with ENOENT and the fake
    // must not run at all.
    const std::string tmp_dir = root.Prefix() + (c.FolderMissing ? "gone/" : "");
    FakeListing listing(c.Listing, tmp_dir + "pent.tmp");
    const HandOffResult handed = HandOverCriteria(TwoScreens(), tmp_dir, listing);
    EXPECT_EQ(handed.Outcome, c.Expected);
    // ASSERT ends the round before seen_[0] is read whenever the fake ran a different number of
    // times.
    ASSERT_EQ(listing.seen_.size(), static_cast<std::size_t>(c.Runs));
    if (c.Runs > 0) {
      // The fake saw the new criteria at the moment it ran, so the file was complete before Run.
      EXPECT_EQ(listing.seen_[0], "050124  \r\n1  \r\nS\r\n");
    }
    switch (c.Expected) {
      case HandOff::kNotWritten:
        EXPECT_FALSE(handed.Status.Ok);
        EXPECT_EQ(handed.Status.Subject, tmp_dir + "pent.tmp");
        EXPECT_EQ(handed.Status.Reason, std::strerror(ENOENT));
        break;
      case HandOff::kNotStarted:
        EXPECT_EQ(handed.Status.Subject, "TEXIMPRA");
        EXPECT_EQ(handed.Status.Reason, "Exec format error");
        break;
      case HandOff::kListingFailed:
        EXPECT_FALSE(handed.Status.Ok);
        EXPECT_EQ(handed.Status.Subject, "TEXIMPRA");
        EXPECT_EQ(handed.Failure.End.ExitCode, 3);
        EXPECT_EQ(handed.Failure.LastErrorLines, std::vector<std::string>{"no printer"});
        break;
      default:
        EXPECT_TRUE(handed.Status.Ok);
    }
  }
}

TEST(HandOff, FindsTheListingProgramAndSaysWhyItCannotStart) {
  testing::TempDir exe;
  // An empty folder has neither name, so nothing is found.
  EXPECT_FALSE(FindListingProgram(exe.Prefix()));
  exe.Write("teximpra", "#!/bin/sh\nexit 7\n");
  // There, but not executable: found, so that the operator hears why it does not run.
  auto found = FindListingProgram(exe.Prefix());
  ASSERT_TRUE(found);
  // The file is found but lacks execute permission, so starting it fails with EACCES and the
  // outcome is kNotStarted.
  ListingResult run = RunListingProgram(*found);
  EXPECT_EQ(run.Outcome, ListingOutcome::kNotStarted);
  EXPECT_EQ(run.Status.Subject, util::FromUtf8(*found));
  EXPECT_EQ(run.Status.Reason, std::strerror(EACCES));

  chmod((exe.Path() / "teximpra").c_str(), 0755);
  exe.Write("teximpra", "#!/bin/sh\nexit 0\n");
  // Once it is executable, the script exits with 0 and counts as a listing.
  run = RunListingProgram(*FindListingProgram(exe.Prefix()));
  EXPECT_EQ(run.Outcome, ListingOutcome::kRan);
  EXPECT_TRUE(run.Status.Ok);

  // Not a program for this system: no shell steps in to run it as a script.
  exe.Write("TEXIMPRA.EXE", std::string("MZ\x90\0\3\0\0\0", 8));
  chmod((exe.Path() / "TEXIMPRA.EXE").c_str(), 0755);
  // Both files are now executable and TEXIMPRA.EXE is tried first, so it is the one found. Its
  // bytes are not a script, and with no shell the start fails with ENOEXEC.
  found = FindListingProgram(exe.Prefix());
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, (exe.Path() / "TEXIMPRA.EXE").string());
  run = RunListingProgram(*found);
  EXPECT_EQ(run.Outcome, ListingOutcome::kNotStarted);
  EXPECT_EQ(run.Status.Reason, std::strerror(ENOEXEC));

  // A path that does not exist fails at the start with ENOENT.
  run = RunListingProgram((exe.Path() / "missing").string());
  EXPECT_EQ(run.Status.Reason, std::strerror(ENOENT));
}

// A listing program that fails made no listing: how it ended and what it said last are kept.
TEST(HandOff, AListingProgramThatFailsSaysHowItEndedAndWhatItWroteLast) {
  struct Case {
    const char* What;
    std::string Script;
    int ExitCode;
    int Signal;
    std::vector<std::string> Lines;
  } cases[] = {
      {"exit code", "echo starting; echo 'TEXIMPRA: reading' >&2; echo 'no printer named LP1' >&2; "
                    "exit 3",
       3, 0, {"TEXIMPRA: reading", "no printer named LP1"}},
      {"signal", "echo 'out of paper' >&2; kill -TERM $$", 0, SIGTERM, {"out of paper"}},
      {"silent", "exit 1", 1, 0, {}},
      // Ended, while a program it started still holds its standard error: the wait is over.
      {"a child left behind", "sleep 30 </dev/null >/dev/null & echo 'gave up' >&2; exit 2", 2, 0, {"gave up"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    testing::TempDir exe;
    exe.Write("TEXIMPRA", "#!/bin/sh\n" + c.Script + "\n");
    chmod((exe.Path() / "TEXIMPRA").c_str(), 0755);
    // The time bound catches a wait on the 30-second sleep, which still holds standard error in
    // the last case.
    const auto started = std::chrono::steady_clock::now();
    const ListingResult run = RunListingProgram((exe.Path() / "TEXIMPRA").string());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_EQ(run.Outcome, ListingOutcome::kFailed);
    EXPECT_EQ(run.Status.Subject, util::FromUtf8((exe.Path() / "TEXIMPRA").string()));
    EXPECT_EQ(run.Failure.End.ExitCode, c.ExitCode);
    // The script killed by SIGTERM expects exit code 0 and the signal; the others expect their
    // exit code and no signal.
    EXPECT_EQ(run.Failure.End.Signal, c.Signal);
    EXPECT_EQ(run.Failure.LastErrorLines, c.Lines);
  }
}

TEST(HandOff, LastErrorLinesAreWhatATerminalWouldShow) {
  struct Case {
    const char* What;
    std::string Written;
    std::vector<std::string> Lines;
  } cases[] = {
      {"the last lines only", "1\n2\n3\n4\n5\n6\n7\n", {"3", "4", "5", "6", "7"}},
      {"no line end at the end", "a\nb", {"a", "b"}},
      {"CR LF ends a line", "a\r\nb\r\n", {"a", "b"}},
      {"a lone CR writes over the line", "10%\r55%\r100%\n", {"100%"}},
      {"colours and controls dropped", "\x1b[1;31merror\x1b[0m:\tno\a disk\n", {"error: no disk"}},
      {"blank lines and trailing blanks", "\n  x  \n   \n\n", {"  x"}},
      {"UTF-8 to code page 850", "fitxer inexistent: Còpia\n", {util::FromUtf8("fitxer inexistent: Còpia")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // Traced: "10%\r55%\r100%\n" clears the line at each lone CR, leaving "100%". In the colours
    // case both ESC [ sequences are skipped, the tab becomes a blank and the bell is dropped. The
    // leading blanks of "  x  " stay while its trailing ones go.
    EXPECT_EQ(LastErrorLines(c.Written, 5), c.Lines);
  }
}

}  // namespace
}  // namespace texlista::startup
