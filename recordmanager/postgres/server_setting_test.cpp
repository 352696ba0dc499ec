/*
 * Takes RecordServerSetting through its order of choices against a temporary root: no Orvo.ini,
 * then the [Dades] entry, then a variable that overrides it even when empty.
 */
#include "recordmanager/postgres/server_setting.h"

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace texlista::recordmanager::postgres {
namespace {

TEST(RecordServerSettingTest, TheVariableWinsEvenEmptyThenOrvoIni) {
  texlista::testing::TempDir root;
  EXPECT_EQ(RecordServerSetting(nullptr, root.Prefix()), "");
  // Servidor under [Usuari] must be ignored, and the blanks around the [Dades] value trimmed.
  root.Write("Orvo.ini", "[Usuari]\r\nServidor=no\r\n[Dades]\r\nPropietari=x\r\nServidor= host=srv dbname=oficina \r\n");
  EXPECT_EQ(RecordServerSetting(nullptr, root.Prefix()), "host=srv dbname=oficina");
  EXPECT_EQ(RecordServerSetting("host=other", root.Prefix()), "host=other");
  EXPECT_EQ(RecordServerSetting("", root.Prefix()), "");
  EXPECT_EQ(RecordServerSetting(nullptr, ""), "");
}

}  // namespace
}  // namespace texlista::recordmanager::postgres
