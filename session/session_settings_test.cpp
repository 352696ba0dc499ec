/*
 * Checks LoadSessionSettings and its helpers against settings files written into temporary
 * folders. The SessionFiles fixture points KIVROOT and KIVTMP at two of them, so each test writes
 * only the files it needs and every other value keeps its default. Tests that need another
 * environment build their own FixedEnvironment. Colour strings, directory completion and owner
 * names are also checked directly.
 */
#include "session/session_settings.h"

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace texlista::session {
namespace {

using platform::FixedEnvironment;

// "C:" ends in a colon and the empty prefix stays empty, while "/tmp/x" gains a backslash even
// though it uses slashes.
TEST(SessionSettings, DirectoriesAreCompletedWithASeparator) {
  struct Case {
    const char* In;
    const char* Out;
  } cases[] = {{"C:\\TMP", "C:\\TMP\\"}, {"C:\\TMP\\", "C:\\TMP\\"}, {"C:", "C:"},
               {"/tmp/x/", "/tmp/x/"},   {"/tmp/x", "/tmp/x\\"},     {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(CompleteDirectory(c.In), c.Out) << c.In;
}

TEST(SessionSettings, ColourStrings) {
  auto table = ParseColourString(kDefaultColours);
  EXPECT_EQ(table[0], (ColourPair{15, 0}));
  EXPECT_EQ(table[1], (ColourPair{7, 0}));
  EXPECT_EQ(table[4], (ColourPair{0, 7}));
  auto short_table = ParseColourString("140112030401");  // 12 characters: pairs 3 and 4 stay 0 on 0
  EXPECT_EQ(short_table[0], (ColourPair{14, 1}));
  // Group 2 is "0401", giving 4 on 1; pairs 3 and 4 would start at offsets 12 and 16, past the
  // end, so two_digits gives 0 for them.
  EXPECT_EQ(short_table[2], (ColourPair{4, 1}));
  EXPECT_EQ(short_table[3], (ColourPair{0, 0}));
  EXPECT_EQ(short_table[4], (ColourPair{0, 0}));
}

class SessionFiles : public ::testing::Test {
 protected:
  testing::TempDir root_;
  testing::TempDir tmp_;
  // Members are built in declaration order, so root_ and tmp_ exist before env_ reads their
  // prefixes.
  FixedEnvironment env_{{"KIVROOT", root_.Prefix()}, {"KIVTMP", tmp_.Prefix()}};
};

TEST_F(SessionFiles, ReadsEverySetting) {
  tmp_.Write("Sessio.ini", "[Menu]\r\nTitol=Finques\r\nNomMenu=QORDALIN\r\n");
  // Seleccio=2 picks Col2, whose groups 1401 and 1500 give pairs 0 and 1; Col0 is there to show
  // that it is not read.
  tmp_.Write("OrvoTerm.ini",
             "[Pantalla]\r\nSeleccio=2\r\nCol0=01020304050607080910\r\n"
             "Col2=14011500000700070007\r\n[Sistema]\r\nData=20240105\r\nIdioma=SPA\r\n");
  SessionSettings s = LoadSessionSettings(env_);
  EXPECT_EQ(s.RootDir, root_.Prefix());
  EXPECT_EQ(s.TmpDir, tmp_.Prefix());
  EXPECT_EQ(s.MenuTitle, " Finques ");
  EXPECT_EQ(s.MenuName, "QORDALIN");
  EXPECT_EQ(s.ColourTable[0], (ColourPair{14, 1}));
  EXPECT_EQ(s.ColourTable[1], (ColourPair{15, 0}));
  EXPECT_EQ(s.WorkingDate, "\x94\x98\x81\x85");
  EXPECT_EQ(s.LanguageCode, "SPA");
  EXPECT_EQ(s.Language(), util::Language::kSpanish);
  EXPECT_EQ(s.EnvironmentKind, "DOS");
}

TEST_F(SessionFiles, DefaultsWhenNothingIsSet) {
  // No file exists, so the title is just the two added blanks. LanguageCode stays three blanks
  // because both Idioma lookups come back empty and FirstThree pads them.
  SessionSettings s = LoadSessionSettings(env_);
  EXPECT_EQ(s.MenuTitle, "  ");
  EXPECT_EQ(s.ColourTable, ParseColourString(kDefaultColours));
  EXPECT_TRUE(s.WorkingDate.empty());
  EXPECT_EQ(s.LanguageCode, "   ");
  EXPECT_EQ(s.Language(), util::Language::kCatalan);
}

TEST_F(SessionFiles, MissingSelectedColoursGiveTheDefaultNotCol0) {
  // The empty value of the missing Col2 key is replaced by kDefaultColours, so Col0 never serves
  // as a fallback.
  tmp_.Write("OrvoTerm.ini", "[Pantalla]\r\nSeleccio=2\r\nCol0=01020304050607080910\r\n");
  EXPECT_EQ(LoadSessionSettings(env_).ColourTable, ParseColourString(kDefaultColours));
}

TEST_F(SessionFiles, LanguageFallsBackToTheUserSettings) {
  struct Case {
    const char* Terminal;
    const char* User;
    const char* Code;
    util::Language Language;
  } cases[] = {
      {"Idioma=\r\n", "Idioma=GLG\r\n", "GLG", util::Language::kGalician},
      {"Idioma=Spanish\r\n", "Idioma=GLG\r\n", "Spa", util::Language::kCatalan},
      {"Idioma=SP\r\n", "", "SP ", util::Language::kCatalan},
      {"Idioma=OCI\r\n", "Idioma=SPA\r\n", "OCI", util::Language::kOccitan},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Code);
    // Both files are rewritten each round. Only a blank terminal code falls back to the user
    // settings: "Spanish" is cut to "Spa" and "SP" is padded to "SP ", and both stand as they are,
    // mapping to the same language as the blank default.
    tmp_.Write("OrvoTerm.ini", std::string("[Sistema]\r\n") + c.Terminal);
    root_.Write("Orvo.ini", std::string("[Usuari]\r\n") + c.User);
    SessionSettings s = LoadSessionSettings(env_);
    EXPECT_EQ(s.LanguageCode, c.Code);
    EXPECT_EQ(s.Language(), c.Language);
  }
}

TEST_F(SessionFiles, OwnerNameIsTheInstallationsFourCharactersOrNone) {
  struct Case {
    std::string Line;  // of [Dades] in the root's Orvo.ini
    std::string Owner;
  } cases[] = {
      {"Propietari=KIV1", "KIV1"},
      {"propietari =\x80$-9", "\x80$-9"},  // code page 850; key case and blanks do not count
      {"Propietari=\" AB \"", " AB "},      // quotes keep the blanks at the ends
      {"Propietari=AB D;the owner", "AB D"},
      {"Propietari=ABCD ", ""},  // the value is taken as it stands: five characters
      {"Propietari=", ""},
      {"Propietari=ABC", ""},  // three characters are no owner name the program gives
      {"Propietari=ABCDE", ""},
      {"Propietari=AB\tC", ""},  // a control character
      {"Other=ABCD", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    // Whatever IniValue returns for the line must also pass IsOwnerName, which rejects wrong
    // lengths and control characters and leaves OwnerName empty.
    root_.Write("Orvo.ini", "[Usuari]\r\nIdioma=CAT\r\n[Dades]\r\n" + c.Line + "\r\n");
    EXPECT_EQ(LoadSessionSettings(env_).OwnerName, c.Owner);
  }
  root_.Write("Orvo.ini", "[Usuari]\r\nPropietari=ABCD\r\n");
  EXPECT_EQ(LoadSessionSettings(env_).OwnerName, "");  // only [Dades] holds it
}

TEST(SessionSettings, AnOwnerNameIsFourCharactersASettingsFileCanHold) {
  // IsOwnerName compares unsigned bytes, so bytes from 0x80 up pass; only bytes below 0x20, 0x7F
  // and ";" fail.
  for (std::string_view name : {"ABCD", "a b ", "\x80\xFF\xA5\xC7", "====", "\"AB\""}) {
    EXPECT_TRUE(IsOwnerName(name)) << name;
  }
  for (std::string_view name :
       {std::string_view(""), std::string_view("ABC"), std::string_view("ABCDE"),
        std::string_view("AB;D"), std::string_view("AB\rD"), std::string_view("AB\x7F" "D"),
        std::string_view("AB\0D", 4)}) {
    // The last name has an explicit length, so its NUL byte stays among the four characters and
    // fails as a control character.
    EXPECT_FALSE(IsOwnerName(name)) << name;
  }
}

TEST_F(SessionFiles, TerminalFolderStandsInForAMissingTemporaryFolder) {
  testing::TempDir terminal;
  FixedEnvironment env{{"KIVROOT", root_.Prefix()}};
  // Without KIVTMP, Sessio.ini is read from the current folder; write one whose [Terminal] Dir
  // names our folder, by pointing the current folder at tmp_.
  tmp_.Write("Sessio.ini", "[Terminal]\r\nDir=" + terminal.Path().string() + "\r\n");
  terminal.Write("OrvoTerm.ini", "[Sistema]\r\nIdioma=OCI\r\n");
  auto previous = std::filesystem::current_path();
  // The current folder changes only around the call and is restored at once, so later tests start
  // where they did.
  std::filesystem::current_path(tmp_.Path());
  SessionSettings s = LoadSessionSettings(env);
  std::filesystem::current_path(previous);
  // The plain folder path gains a backslash. TmpDir takes TerminalDir because KIVTMP is unset, and
  // OrvoTerm.ini is then read from there, giving OCI.
  EXPECT_EQ(s.TerminalDir, terminal.Path().string() + "\\");
  EXPECT_EQ(s.TmpDir, s.TerminalDir);
  EXPECT_EQ(s.LanguageCode, "OCI");

  // With KIVTMP set, TmpDir keeps it whatever [Terminal] Dir says.
  tmp_.Write("Sessio.ini", "[Terminal]\r\nDir=T:\\TERM\r\n");
  SessionSettings kept = LoadSessionSettings(env_);
  EXPECT_EQ(kept.TmpDir, tmp_.Prefix());
  EXPECT_EQ(kept.TerminalDir, "T:\\TERM\\");
}

TEST(SessionSettings, TermIsAFolderOnlyWhenOneExists) {
  testing::TempDir folder;
  // xterm-256color names no folder, so TERM is ignored; a folder prefix already ends in a
  // separator and comes back unchanged.
  FixedEnvironment type_only{{"TERM", "xterm-256color"}};
  EXPECT_EQ(LoadSessionSettings(type_only).TerminalDir, "");
  FixedEnvironment folder_term{{"TERM", folder.Prefix()}};
  EXPECT_EQ(LoadSessionSettings(folder_term).TerminalDir, folder.Prefix());
}

TEST(SessionSettings, EnvironmentKind) {
  struct Case {
    FixedEnvironment Env;
    const char* Kind;
  } cases[] = {
      {{}, "DOS"},
      {{{"HTTP_ACCEPT", "*/*"}, {"WINDIR", "C:\\WINDOWS"}}, "CGI"},
      {{{"HTTP_USER_AGENT", "x"}}, "CGI"},
      {{{"SYSTEMROOT", "C:\\WINDOWS"}}, "WIN"},
  };
  // The second case also sets WINDIR but gives CGI, because the HTTP variables are checked first.
  for (const auto& c : cases) EXPECT_EQ(LoadSessionSettings(c.Env).EnvironmentKind, c.Kind);
}

}  // namespace
}  // namespace texlista::session
