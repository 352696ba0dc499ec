#include "platform/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace texlista::platform {
namespace {

// What a read gave: the content, or the reason in angle brackets.
std::string Content(const util::Result<std::string>& read) {
  return read.ok() ? *read : "<" + read.status().reason() + ">";
}

TEST(HostPath, BackslashesSeparateAndLetterCaseIsResolved) {
  testing::TempDir root;
  root.Write("forms/Texlista.pnl", "x");
  root.Write("DADES/FinquesV.dat", "y");
  const std::string prefix = root.Prefix();
  struct Case {
    std::string System;
    std::filesystem::path Host;
  } cases[] = {
      {prefix + "FORMS\\TEXLISTA.PNL", root.Path() / "forms/Texlista.pnl"},
      {prefix + "dades/finquesv.DAT", root.Path() / "DADES/FinquesV.dat"},
      {prefix + "DADES\\FinquesV.dat", root.Path() / "DADES/FinquesV.dat"},
      // Missing parts keep the name they were given, after the parts that were found.
      {prefix + "dades\\New.dat", root.Path() / "DADES/New.dat"},
      {prefix + "NOPE\\A\\B", root.Path() / "NOPE/A/B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.System);
    EXPECT_EQ(HostPath(c.System).lexically_normal(), c.Host.lexically_normal());
  }
}

TEST(HostPath, NamesAreConvertedFromCodePage850) {
  testing::TempDir root;
  root.Write("Configuraci\xC3\xB3.ini", "z");  // "Configuració.ini" in UTF-8 on disk
  EXPECT_EQ(Content(ReadFile(root.Prefix() + "Configuraci\xA2.ini")), "z");
}

TEST(Files, ReplaceReadTouchRemove) {
  testing::TempDir root;
  const std::string file = root.Prefix() + "pent.tmp";
  EXPECT_FALSE(ReadFile(file).ok());
  EXPECT_TRUE(ReplaceFile(file, "one\r\n").ok());
  EXPECT_TRUE(ReplaceFile(file, "two\r\n").ok());
  EXPECT_EQ(Content(ReadFile(file)), "two\r\n");
  EXPECT_EQ(Content(ReadFile(file, 2)), "tw");
  EXPECT_TRUE(TouchFile(file).ok());
  EXPECT_EQ(Content(ReadFile(file)), "two\r\n");  // touching keeps the content
  EXPECT_TRUE(RemoveFile(file).ok());
  EXPECT_FALSE(FileExists(file));
  EXPECT_FALSE(TouchFile(root.Prefix() + "missing\\folder\\x").ok());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.Path()),
                          std::filesystem::directory_iterator()),
            0);  // no temporary left behind
}

TEST(Files, FailedReplaceLeavesNoTemporary) {
  testing::TempDir root;
  // A folder where the file should be: the new content is written, but cannot take its name.
  std::filesystem::create_directory(root.Path() / "pent.tmp");
  root.Write("pent.tmp/kept", "kept");
  EXPECT_FALSE(ReplaceFile(root.Prefix() + "pent.tmp", "new\r\n").ok());
  EXPECT_EQ(Content(ReadFile(root.Prefix() + "pent.tmp\\kept")), "kept");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(root.Path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"pent.tmp"});
}

TEST(Files, AFailedReplaceSaysWhyAndLeavesNothingBehind) {
  testing::TempDir root;
  EXPECT_EQ(ReplaceFile(root.Prefix() + "missing\\pent.tmp", "x").reason(),
            std::strerror(ENOENT));
  // The rename is refused: the name is taken by a folder, which stays as it was.
  root.Write("pent.tmp/kept", "k");
  EXPECT_EQ(ReplaceFile(root.Prefix() + "pent.tmp", "x").reason(), std::strerror(EISDIR));
  EXPECT_EQ(Content(ReadFile(root.Prefix() + "pent.tmp\\kept")), "k");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.Path()),
                          std::filesystem::directory_iterator()),
            1);
  EXPECT_EQ(ReplaceFile(root.Prefix() + "other.tmp", "y").reason(), "");
  EXPECT_EQ(Content(ReadFile(root.Prefix() + "other.tmp")), "y");
}

}  // namespace
}  // namespace texlista::platform
