#include "startup/hand_off.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "testing/temp_dir.h"
#include "util/cp850.h"

namespace texlista::startup {
namespace {

forms::FormDefinition TwoScreens() {
  forms::FormDefinition form;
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
      seen.assign(buffer, std::fread(buffer, 1, sizeof buffer, file));
      std::fclose(file);
    }
    seen_.push_back(seen);
    if (outcome_ != ListingOutcome::kNotStarted) return {outcome_, HandOffStatus::Done()};
    return {outcome_, HandOffStatus::Failed("TEXIMPRA", "Exec format error")};
  }
  std::vector<std::string> seen_;

 private:
  ListingOutcome outcome_;
  std::string criteria_path_;
};

TEST(HandOff, CriteriaFileHoldsEveryValueInFullWidth) {
  testing::TempDir tmp;
  ASSERT_TRUE(WriteCriteriaFile(TwoScreens(), tmp.Prefix()).Ok);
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
      {"folder missing", true, ListingOutcome::kRan, HandOff::kNotWritten, 0},
      {"folder missing, no listing", true, ListingOutcome::kMissing, HandOff::kNotWritten, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    testing::TempDir root;
    const std::string tmp_dir = root.Prefix() + (c.FolderMissing ? "gone/" : "");
    FakeListing listing(c.Listing, tmp_dir + "pent.tmp");
    const HandOffResult handed = HandOverCriteria(TwoScreens(), tmp_dir, listing);
    EXPECT_EQ(handed.Outcome, c.Expected);
    ASSERT_EQ(listing.seen_.size(), static_cast<std::size_t>(c.Runs));
    if (c.Runs > 0) {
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
      default:
        EXPECT_TRUE(handed.Status.Ok);
    }
  }
}

TEST(HandOff, FindsTheListingProgramAndSaysWhyItCannotStart) {
  testing::TempDir exe;
  EXPECT_FALSE(FindListingProgram(exe.Prefix()));
  exe.Write("teximpra", "#!/bin/sh\nexit 7\n");
  // There, but not executable: found, so that the operator hears why it does not run.
  auto found = FindListingProgram(exe.Prefix());
  ASSERT_TRUE(found);
  HandOffStatus run = RunListingProgram(*found);
  EXPECT_FALSE(run.Ok);
  EXPECT_EQ(run.Subject, util::FromUtf8(*found));
  EXPECT_EQ(run.Reason, std::strerror(EACCES));

  chmod((exe.Path() / "teximpra").c_str(), 0755);
  run = RunListingProgram(*FindListingProgram(exe.Prefix()));
  EXPECT_TRUE(run.Ok);  // whatever its exit code

  // Not a program for this system: no shell steps in to run it as a script.
  exe.Write("TEXIMPRA.EXE", std::string("MZ\x90\0\3\0\0\0", 8));
  chmod((exe.Path() / "TEXIMPRA.EXE").c_str(), 0755);
  found = FindListingProgram(exe.Prefix());
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, (exe.Path() / "TEXIMPRA.EXE").string());
  run = RunListingProgram(*found);
  EXPECT_FALSE(run.Ok);
  EXPECT_EQ(run.Reason, std::strerror(ENOEXEC));

  run = RunListingProgram((exe.Path() / "missing").string());
  EXPECT_EQ(run.Reason, std::strerror(ENOENT));
}

}  // namespace
}  // namespace texlista::startup
