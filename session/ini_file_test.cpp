/*
 * Tests IniValueIn against one file holding each rule of the suite's settings format, the folding
 * of accented letters, IniValue on files on disk, and bad input that must give empty values, or
 * the right one, without fault.
 */
#include "session/ini_file.h"

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace texlista::session {
namespace {

TEST(IniValue, LooksUpLikeTheRestOfTheSuite) {
  // Titol stands before any section, first in Menu and again later in it, so only one can answer;
  // [Menu] recurs at the end to show that a repeated section is ignored.
  const std::string file =
      "; settings\r\n"
      "Titol=before any section\r\n"
      "[ menu ] ; the menu\r\n"
      "Titol=Administracio de finques\r\n"
      "  nommenu = QORDALIN\r\n"
      "A=B=C\r\n"
      "Quoted=\"  x  \"\r\n"
      "Spaced= \"x\"\r\n"
      "Quote=\"\r\n"
      "Cut=\"a;b\"\r\n"
      "Trail=v   ; comment\r\n"
      "=empty key\r\n"
      "Titol=second\r\n"
      "[Terminal\r\n"
      "Dir=T:\\TERM\r\n"
      "[]\r\n"
      "K=in the nameless section\r\n"
      "[Menu]\r\n"
      "Late=only in a repeated section\r\n";
  struct Case {
    const char* Section;
    const char* Key;
    const char* Value;
  } cases[] = {
      {"Menu", "Titol", "Administracio de finques"},  // the first matching key wins
      {"MENU", " NomMenu ", " QORDALIN"},             // value untrimmed, names are not
      {"Menu", "A", "B=C"},
      {"Menu", "Quoted", "  x  "},
      {"Menu", "Spaced", " \"x\""},                   // a blank before the quote keeps both
      {"Menu", "Quote", "\""},
      {"Menu", "Cut", "\"a"},                          // ";" cuts inside quotes too
      {"Menu", "Trail", "v   "},
      {"Menu", "", "empty key"},
      {"Terminal", "Dir", "T:\\TERM"},                // a header without "]"
      {"", "K", "in the nameless section"},
      {"Menu", "Late", ""},                            // only the first section is searched
      {"Menu", "Missing", ""},
      {"Nowhere", "Titol", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Section) + "/" + c.Key);
    // Sections and keys are passed in other cases and with blanks, as the lookup folds and trims
    // both names.
    EXPECT_EQ(IniValueIn(file, c.Section, c.Key), c.Value);
  }
}

TEST(IniValue, UpperCasesAccentedLettersOfTheCodePage) {
  // [Configuració] matches CONFIGURACIÓ: ó (0xA2) upper-cases to Ó (0xE0).
  EXPECT_EQ(IniValueIn("[Configuraci\xA2]\nx=1\n", "CONFIGURACI\xE0", "X"), "1");
}

TEST(IniValue, FilesOnDisk) {
  testing::TempDir dir;
  dir.Write("Sessio.ini", "[Menu]\nTitol=LF only\n");
  EXPECT_EQ(IniValue(dir.Prefix() + "Sessio.ini", "Menu", "Titol"), "LF only");
  EXPECT_EQ(IniValue(dir.Prefix() + "Missing.ini", "Menu", "Titol"), "");
  // Reading a folder fails like a missing file and gives the empty text.
  EXPECT_EQ(IniValue(dir.Prefix(), "Menu", "Titol"), "");  // a folder is no settings file
}

TEST(IniValue, BadInputGivesEmptyValuesWithoutFault) {
  const std::string huge_line(4 << 20, 'x');
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>(i * 7);
  struct Case {
    std::string Input;
    std::string Value;
  } cases[] = {
      {huge_line, ""},
      {"[Menu]\n" + huge_line + "=v\nTitol=found\n", "found"},
      {binary, ""},
      {std::string("[Menu]\0\nTitol=x\0y", 17), std::string("x\0y", 3)},
      {"[Menu", ""},
      {"[Menu]\nTitol", ""},
      {"[Menu]\rTitol=old Mac line ends\r", "old Mac line ends"},
  };
  for (const auto& c : cases) {
    // The second case finds Titol after a 4 MiB line; the NUL case keeps the bytes after the NUL
    // in the value; '[Menu' alone and a key without '=' give nothing; lone CRs end lines.
    EXPECT_EQ(IniValueIn(c.Input, "Menu", "Titol"), c.Value);
  }
}

}  // namespace
}  // namespace texlista::session
