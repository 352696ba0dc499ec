// What the data utility's tests share: a temporary folder, running a command in-process with its
// output and exit code, and a file's records as `save` writes them. For tests only.
#ifndef TEXLISTA_TOOLS_RECFILE_TEST_RIG_H_
#define TEXLISTA_TOOLS_RECFILE_TEST_RIG_H_

#include <fcntl.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "recordmanager/protocol.h"
#include "testing/temp_dir.h"
#include "tools/recfile.h"
#include "tools/record_file.h"

namespace texlista::tools::testing {

class RecfileRig : public ::testing::Test {
 protected:
  struct Result {
    int Code = 0;
    std::string Out;
    std::string Err;
  };

  // `io`, when given, lends its progress stream and clock; the output is always the result's.
  Result Run(const std::vector<std::string>& args, RecfileIo* io = nullptr) {
    std::ostringstream out;
    std::ostringstream err;
    RecfileIo plain{out, err};
    if (io == nullptr) io = &plain;
    RecfileIo wired{out, err, io->Progress, io->Now};
    Result result;
    result.Code = RunRecfile(args, wired);
    result.Out = out.str();
    result.Err = err.str();
    return result;
  }

  std::string Path(const std::string& name) const { return dir_.Prefix() + name; }

  // The file's records along key 0, in the sequential format.
  std::string Saved(const std::string& file) {
    const Result save = Run({"save", file, Path("saved.seq")});
    EXPECT_EQ(save.Code, kExitOk) << save.Err;
    return dir_.Read("saved.seq");
  }

  // A load beside a program that has `file` open in normal mode, on either engine: it goes in
  // whole or not at all while the program's block keeps working, and only `--exclusive` waits for
  // the program to close. `fresh` holds three records the file lacks; `held` is one it holds.
  void LoadBesideAProgram(const std::string& file, const std::vector<std::string>& fresh,
                          const std::string& held) {
    namespace rm = recordmanager;
    const std::string before = Saved(file);
    RecordFile program;
    ASSERT_EQ(program.Open(*SystemPath(file), rm::kOpenNormal, ""), rm::kStatusSuccess);
    rm::FileSpecification seen;
    ASSERT_EQ(program.Stat(&seen), rm::kStatusSuccess);
    const uint32_t records = seen.Records;
    auto input = [this](const std::vector<std::string>& lines) {
      std::string text;
      for (const auto& r : lines) text += std::to_string(r.size()) + "," + r + "\r\n";
      dir_.Write("beside.seq", text);
      return Path("beside.seq");
    };

    // Fails at its third record: the two before it were never there for anyone.
    const Result failed = Run({"load", file, input({fresh[0], fresh[1], held})});
    EXPECT_EQ(failed.Code, kExitFailed);
    EXPECT_NE(failed.Err.find("record 3: its key duplicates"), std::string::npos) << failed.Err;
    EXPECT_NE(failed.Err.find("nothing was loaded"), std::string::npos) << failed.Err;
    EXPECT_EQ(Saved(file), before);
    std::string record(fresh[0].size(), '\0');
    auto length = static_cast<uint32_t>(record.size());
    char key[256] = {};
    EXPECT_EQ(program.Call(rm::kOpGetFirst, record.data(), &length, key, 255, 0), rm::kStatusSuccess);
    ASSERT_EQ(program.Stat(&seen), rm::kStatusSuccess);
    EXPECT_EQ(seen.Records, records);

    const Result refused = Run({"load", file, input(fresh), "--exclusive"});
    EXPECT_EQ(refused.Code, kExitFailed);
    EXPECT_NE(refused.Err.find("held by another user (85)"), std::string::npos) << refused.Err;

    const Result loaded = Run({"load", file, input(fresh)});
    EXPECT_EQ(loaded.Code, kExitOk) << loaded.Err;
    ASSERT_EQ(program.Stat(&seen), rm::kStatusSuccess);
    EXPECT_EQ(seen.Records, records + 3);

    // Once the program is gone, the exclusive load opens the file: the same records again are
    // refused whole for their keys, not for a file in use.
    ASSERT_EQ(program.Close(), rm::kStatusSuccess);
    const Result again = Run({"load", "--exclusive", file, input(fresh)});
    EXPECT_EQ(again.Code, kExitFailed);
    EXPECT_NE(again.Err.find("record 1: its key duplicates"), std::string::npos) << again.Err;
  }

  // A pseudo-terminal for a child's stderr, so that it draws its progress: the count drawn tells a
  // test how far a load got. Both ends are the caller's to close.
  static void OpenTerminal(int* master, int* terminal) {
    *master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(*master, 0);
    ASSERT_EQ(grantpt(*master), 0);
    ASSERT_EQ(unlockpt(*master), 0);
    *terminal = open(ptsname(*master), O_RDWR | O_NOCTTY);
    ASSERT_GE(*terminal, 0);
  }

  texlista::testing::TempDir dir_;
};

}  // namespace texlista::tools::testing

#endif  // TEXLISTA_TOOLS_RECFILE_TEST_RIG_H_
