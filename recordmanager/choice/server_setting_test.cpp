/*
 * Checks the order RecordServerSetting follows: the variable, even when empty, then Servidor in
 * [Dades] of Orvo.ini.
 */
#include "recordmanager/choice/server_setting.h"

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace texlista::recordmanager::choice {
namespace {

TEST(RecordServerSettingTest, TheVariableWinsEvenEmptyThenOrvoIni) {
  texlista::testing::TempDir root;
  const platform::FixedEnvironment unset;
  EXPECT_EQ(RecordServerSetting(unset, root.Prefix()), "");
  // The Servidor of [Usuari] is ignored, and the blanks around the [Dades] value are trimmed.
  root.Write("Orvo.ini", "[Usuari]\r\nServidor=no\r\n[Dades]\r\nPropietari=x\r\nServidor= host=srv dbname=oficina \r\n");
  EXPECT_EQ(RecordServerSetting(unset, root.Prefix()), "host=srv dbname=oficina");
  EXPECT_EQ(RecordServerSetting(platform::FixedEnvironment{{kServerVariable, "host=other"}}, root.Prefix()),
            "host=other");
  // A set but empty variable still wins over Orvo.ini.
  EXPECT_EQ(RecordServerSetting(platform::FixedEnvironment{{kServerVariable, ""}}, root.Prefix()), "");
  // With no root, Orvo.ini is not read.
  EXPECT_EQ(RecordServerSetting(unset, ""), "");
}

}  // namespace
}  // namespace texlista::recordmanager::choice
