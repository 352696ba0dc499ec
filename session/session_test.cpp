/*
 * Builds a Session from an environment and a FixedClock, and checks that its date and number
 * formats and its translations come from the settings files and the clock.
 */
#include "session/session.h"

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace texlista::session {
namespace {

TEST(Session, FormatsFollowTheUserSettingsAndTheClock) {
  testing::TempDir root;
  root.Write("Orvo.ini", "[Usuari]\r\nDatCaracter=-\r\nDatOrdre=AMD\r\nDecCaracter=,\r\n");
  platform::FixedEnvironment env{{"KIVROOT", root.Prefix()}, {"KIVTMP", root.Prefix()}};
  util::FixedClock clock({2024, 6, 1});
  Session session(env, clock);

  const std::string date = util::PackDigits("20240105");
  // The text is year first with "-" although the pattern asks for dma, so DatOrdre and DatCaracter
  // from Orvo.ini are expected to decide.
  EXPECT_EQ(session.FormatDate(date, 0, "dma"), "2024-1-5  ");
  EXPECT_EQ(session.FormatNumber("ZZ9.99", 5), "  5,00");
  EXPECT_EQ(session.DateToEditText(date), "050124");
  EXPECT_EQ(session.ParseDate("5/1/74"), util::PackDigits("19740105"));
  clock.Set({2030, 1, 1});  // two-digit years follow the clock as it is now
  EXPECT_EQ(session.ParseDate("5/1/74"), util::PackDigits("20740105"));
  // 2023 is not a leap year, so 29 February is rejected with -1.
  EXPECT_EQ(session.CheckDateText("29/2/23"), -1);

  // Read once: a later change of the file is not seen for the rest of the run.
  root.Write("Orvo.ini", "[Usuari]\r\nDatCaracter=.\r\n");
  EXPECT_EQ(session.FormatDate(date, 0, "dma"), "2024-1-5  ");
}

TEST(Session, TranslatesThroughTheCatalogueOfTheProgram) {
  testing::TempDir root;
  root.Write("OrvoTerm.ini", "[Sistema]\r\nIdioma=GLG\r\n");
  // Idioma=GLG in OrvoTerm.ini is expected to select "Data gl" from LOCALE/TEXLISTA.LNG under the
  // root.
  root.Write("LOCALE/TEXLISTA.LNG", "Data,Data gl,Data oc,Fecha\r\n");
  platform::FixedEnvironment env{{"KIVROOT", root.Prefix()}, {"KIVTMP", root.Prefix()}};
  util::FixedClock clock({2024, 6, 1});
  Session session(env, clock);
  EXPECT_EQ(session.ProgramId(), "TEXLISTA");
  EXPECT_EQ(session.Translate("Data"), "Data gl");
}

}  // namespace
}  // namespace texlista::session
