// What the suites that run on both engines share: which engine, a record manager of it, where a
// file of the test lies on it, and the name of the test's parameter. For tests only.
#ifndef TEXLISTA_RECORDMANAGER_POSTGRES_BOTH_ENGINES_TEST_UTIL_H_
#define TEXLISTA_RECORDMANAGER_POSTGRES_BOTH_ENGINES_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "recordmanager/choice/routed_storage.h"
#include "recordmanager/postgres/server_test_util.h"
#include "recordmanager/record_manager.h"
#include "recordmanager/sqlite/engine_record_manager.h"
#include "testing/temp_dir.h"

namespace texlista::recordmanager::postgres::testing {

// The root of the server's files in these tests: it exists only as names.
inline constexpr const char* kServerRoot = "/texlista-server-root";

enum class Kind { kLocal, kServer };

// A record manager of the engine of `kind`, of its own as another process has one: for the
// server another engine; the local engine is one per process (a child process gets it fresh).
// REQUIRES for kServer: the run has a server (TEXLISTA_REQUIRE_RECORD_SERVER).
inline std::unique_ptr<RecordManager> ManagerOf(Kind kind) {
  if (kind == Kind::kServer) return choice::MakeRoutedEngine(ServerConninfo(), kServerRoot);
  return std::make_unique<sqlite::EngineRecordManager>();
}

// Where the test's file `name` lies: under the server's root, with a name no other test uses, or
// in the test's folder `dir`.
inline std::string PathOn(Kind kind, const texlista::testing::TempDir& dir, const std::string& name) {
  if (kind == Kind::kServer) return std::string(kServerRoot) + "/" + UniqueName(name);
  return dir.Prefix() + name;
}

inline std::string KindName(const ::testing::TestParamInfo<Kind>& info) {
  return info.param == Kind::kLocal ? "Local" : "Server";
}

}  // namespace texlista::recordmanager::postgres::testing

#endif  // TEXLISTA_RECORDMANAGER_POSTGRES_BOTH_ENGINES_TEST_UTIL_H_
