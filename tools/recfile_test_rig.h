// What the data utility's tests share: a temporary folder, running a command in-process with its
// output and exit code, and a file's records as `save` writes them. For tests only.
#ifndef TEXLISTA_TOOLS_RECFILE_TEST_RIG_H_
#define TEXLISTA_TOOLS_RECFILE_TEST_RIG_H_

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "tools/recfile.h"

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

  texlista::testing::TempDir dir_;
};

}  // namespace texlista::tools::testing

#endif  // TEXLISTA_TOOLS_RECFILE_TEST_RIG_H_
