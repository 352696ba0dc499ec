/*
 * Tests TranslateIn and IndexCatalogue on one catalogue in memory, each case asking both for the
 * same answer. The LanguageCatalogue tests run in temporary folders and check when the file is
 * touched, created, read once per object and found in another letter case. Bad contents must give
 * a bounded result without fault.
 */
#include "session/catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/temp_dir.h"

namespace texlista::session {
namespace {

// Data appears twice, so the first entry must win (Fecha, never second es); quoting keeps leading
// blanks and commas inside an item, and Sol stops after its key.
const std::string kCatalogue =
    "Data,Data gl,Data oc,Fecha\r\n"
    "\" Nom\",\" Nome\",\" Nom oc\",\" Nombre\"\r\n"
    "\"Propietat, des de\",Propiedade,Proprietat,\"Propiedad, desde\"\r\n"
    "Buit,,,\r\n"
    "Data,second gl,second oc,second es\r\n"
    "Mes   ,Mes gl,Mes oc,\"Mes   \"\r\n"
    "Sol\r\n";

TEST(Translate, PicksTheItemOfTheLanguage) {
  struct Case {
    const char* Language;
    std::string Text;
    std::string Expected;
  } cases[] = {
      {"SPA", "Data", "Fecha"},
      {"GLG", "Data", "Data gl"},
      {"OCI", "Data", "Data oc"},
      {"SPA", " Nom", " Nombre"},
      {"SPA", "Propietat, des de", "Propiedad, desde"},
      {"SPA", "Buit", ""},           // an empty translation is taken as it is
      {"SPA", "DATA", "DATA"},       // letter case matters
      {"SPA", "Data ", "Data "},     // and so do blanks
      {"SPA", "Mes   ", "Mes   "},
      {"GLG", "Mes   ", "Mes gl"},
      {"SPA", "Sol", "Sol"},         // an entry that ends after its key is no entry
      {"   ", "Data", "Data"},       // no translation for other codes
      {"spa", "Data", "Data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Language) + ":" + c.Text);
    EXPECT_EQ(TranslateIn(kCatalogue, c.Language, c.Text), c.Expected);
    // The index a session builds once must answer as the scan does.
    const CatalogueIndex index = IndexCatalogue(kCatalogue, c.Language);
    auto found = index.find(c.Text);
    // A key missing from the index gives the text back, as Translate does.
    EXPECT_EQ(found == index.end() ? c.Text : found->second, c.Expected);
  }
}

TEST(Translate, ACommaOutsideQuotesShiftsTheEntriesAfterIt) {
  const std::string broken = "a,b,c,d,e\r\nData,x,y,Fecha\r\n";
  // Trace: key a skips b, c, d; e becomes the next key and skips Data, x, y; Fecha is a key with
  // nothing after it, so Data never matches.
  EXPECT_EQ(TranslateIn(broken, "SPA", "Data"), "Data");
}

TEST(Translate, CatalanTouchesNoFile) {
  testing::TempDir root;
  LanguageCatalogue catalogue(root.Prefix(), "CAT", "TEXLISTA");
  EXPECT_EQ(catalogue.Translate("Data"), "Data");
  // CAT returns before the file path is built, so no LOCALE folder appears.
  EXPECT_FALSE(std::filesystem::exists(root.Path() / "LOCALE"));
}

TEST(Translate, AMissingCatalogueIsCreatedEmpty) {
  testing::TempDir root;
  std::filesystem::create_directory(root.Path() / "LOCALE");
  LanguageCatalogue catalogue(root.Prefix(), "GLG", "TEXLISTA");
  EXPECT_EQ(catalogue.Translate("Data"), "Data");
  EXPECT_TRUE(std::filesystem::exists(root.Path() / "LOCALE" / "TEXLISTA.LNG"));
}

TEST(Translate, NoLocaleFolderGivesTheTextBack) {
  testing::TempDir root;
  LanguageCatalogue catalogue(root.Prefix(), "SPA", "TEXLISTA");
  // TouchFile cannot create the file without its folder, the read fails and the index stays empty.
  EXPECT_EQ(catalogue.Translate("Data"), "Data");
}

TEST(Translate, ReadsTheCatalogueOncePerSession) {
  testing::TempDir root;
  root.Write("LOCALE/TEXLISTA.LNG", "Data,a,b,Fecha\r\n");
  LanguageCatalogue catalogue(root.Prefix(), "SPA", "TEXLISTA");
  EXPECT_EQ(catalogue.Translate("Data"), "Fecha");
  root.Write("LOCALE/TEXLISTA.LNG", "Data,a,b,Dia\r\nNom,a,b,Nombre\r\n");
  // This object does not see the rewrite; Nom, now in the file, stays untranslated.
  EXPECT_EQ(catalogue.Translate("Data"), "Fecha");
  EXPECT_EQ(catalogue.Translate("Nom"), "Nom");
  LanguageCatalogue next_session(root.Prefix(), "SPA", "TEXLISTA");
  EXPECT_EQ(next_session.Translate("Data"), "Dia");
  EXPECT_EQ(next_session.Translate("Nom"), "Nombre");
}

TEST(Translate, FindsAFileWrittenInAnotherLetterCase) {
  testing::TempDir root;
  // FilePath asks for upper-case names joined by a backslash; finding this lower-case file is left
  // to the platform file layer.
  root.Write("locale/texlista.lng", "Data,a,b,Fecha\r\n");
  LanguageCatalogue catalogue(root.Prefix(), "SPA", "TEXLISTA");
  EXPECT_EQ(catalogue.Translate("Data"), "Fecha");
}

TEST(Translate, BadCataloguesNeverFault) {
  std::string binary;
  for (int i = 0; i < 70000; ++i) binary += static_cast<char>((i * 131) >> 3);
  const std::string inputs[] = {
      binary,
      std::string(3 << 20, 'x'),
      std::string(1 << 20, '"'),
      std::string("Data\0,a,b,c", 11),
      "Data,a",
      "\"Data",
  };
  for (const auto& input : inputs) {
    std::string result = TranslateIn(input, "SPA", "Data");
    // A result is either an item of the input or the 4-byte text itself, hence the bound.
    EXPECT_LE(result.size(), input.size() + 4);
  }
  EXPECT_EQ(TranslateIn("Data,a", "SPA", "Data"), "");  // missing items read as empty
}

}  // namespace
}  // namespace texlista::session
