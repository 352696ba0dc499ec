/*
 * Checks that EngineChoice loads the server module from the directory named by the environment
 * only when a server is chosen. When the module is absent or not a shared object, each server use
 * fails with status 2 and the one reason ServerUnavailable gives: opening a record file through
 * the record manager, Verify, and FillNewServerFile. The local engine is never used in its place.
 */
#include "recordmanager/choice/server_module.h"

#include <gtest/gtest.h>

#include "recordmanager/choice/engine_choice.h"
#include "recordmanager/choice/file_transfer.h"
#include "recordmanager/choice/server_setting.h"
#include "recordmanager/protocol.h"
#include "testing/temp_dir.h"

namespace texlista::recordmanager::choice {
namespace {

// A non-empty server setting, so a server is chosen, with the module looked for in module_dir.
platform::FixedEnvironment WithServer(const std::string& module_dir) {
  return {{kServerVariable, "host=/nonexistent"}, {kServerModuleVariable, module_dir}};
}

// Without the module every use of the server fails with status 2 and a reason that names the
// package and says why; nothing is taken for a local file instead.
TEST(ServerModuleTest, AbsentOrBrokenModuleFailsEveryServerUseWithItsReason) {
  texlista::testing::TempDir root;
  texlista::testing::TempDir empty;
  texlista::testing::TempDir broken;
  // A file under the module's name that cannot be loaded, so this failure differs from finding no
  // file.
  broken.Write(kServerModuleFile, "not a shared object");
  // The empty directory's reason must say the file is missing there; the broken one's must at
  // least name the file.
  const struct {
    std::string Dir;
    std::string Why;
  } cases[] = {{empty.Prefix(), std::string("no ") + kServerModuleFile + " in "},
               {broken.Prefix(), kServerModuleFile}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Dir);
    const EngineChoice choice(WithServer(c.Dir), root.Prefix());
    ASSERT_TRUE(choice.HasServer());
    EXPECT_EQ(choice.Server(), nullptr);
    const std::string& reason = choice.ServerUnavailable();
    EXPECT_NE(reason.find(kServerModulePackage), std::string::npos) << reason;
    EXPECT_NE(reason.find(c.Why), std::string::npos) << reason;

    const auto manager = choice.MakeRecordManager();
    char position_block[128] = {};
    std::string path = root.Prefix() + "TEXTOS.DAT";
    // The key buffer carries a zero-terminated path; its length, terminator included, is the key
    // length.
    path.push_back('\0');
    uint32_t length = 0;
    EXPECT_EQ(manager->Call(kOpOpen, position_block, nullptr, &length, path.data(),
                            static_cast<uint8_t>(path.size()), kOpenNormal),
              kStatusIoError);
    EXPECT_EQ(manager->LastError(), reason);

    std::string report;
    const ReasonedStatus checked = choice.Verify(root.Prefix() + "TEXTOS.DAT", &report);
    EXPECT_EQ(checked.Code, kStatusIoError);
    EXPECT_EQ(checked.Reason, reason);
    EXPECT_TRUE(report.empty());

    bool created = false;
    // The create_temporary callback must not run, since the fill stops at kReach before anything
    // is made.
    const ServerFill fill = FillNewServerFile(
        choice, root.Prefix() + "COPIA.DAT", root.Prefix() + "COPIA.TMP",
        [&created] { created = true; return int16_t{kStatusSuccess}; }, "",
        [](std::string*) { return int16_t{kStatusEndOfFile}; });
    EXPECT_EQ(fill.Stopped, ServerFill::Step::kReach);
    EXPECT_EQ(fill.Reason, reason);
    EXPECT_FALSE(created);
  }
}

TEST(ServerModuleTest, LoadsTheBuiltModuleOnlyWhenAServerIsChosen) {
  texlista::testing::TempDir root;
  const EngineChoice local(platform::FixedEnvironment{{kServerVariable, ""}}, root.Prefix());
  EXPECT_EQ(local.Server(), nullptr);
  EXPECT_TRUE(local.ServerUnavailable().empty());

  const EngineChoice server(WithServer(TEXLISTA_BUILD_ROOT), root.Prefix());
  ASSERT_NE(server.Server(), nullptr) << server.ServerUnavailable();
  EXPECT_EQ(server.Server()->Interface, kServerModuleInterface);
  std::string name;
  // OnServer gives the server's name for a path under root, and Describe reports it behind
  // "server:".
  EXPECT_TRUE(server.OnServer((root.Path() / "DADES" / "TEXTOS.DAT").string(), &name));
  EXPECT_EQ(server.Describe((root.Path() / "DADES" / "TEXTOS.DAT").string()), "server:" + name);
}

}  // namespace
}  // namespace texlista::recordmanager::choice
