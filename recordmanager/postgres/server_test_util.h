// The record server of one run of the server engine's tests: TEXLISTA_TEST_RECORD_SERVER when set,
// otherwise a throwaway server (scripts/record-server.sh) started for the run and removed after it.
#ifndef TEXLISTA_RECORDMANAGER_POSTGRES_SERVER_TEST_UTIL_H_
#define TEXLISTA_RECORDMANAGER_POSTGRES_SERVER_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "recordmanager/engine.h"
#include "recordmanager/postgres/server_engine.h"

namespace texlista::recordmanager::postgres::testing {

// The connection string of the run's server; empty when there is none (then `Why` says why).
const std::string& ServerConninfo();
const std::string& WhyNoServer();

// A record-file name no other test of the run uses.
std::string UniqueName(const std::string& stem);

// An engine whose every file lies on the server `conninfo`, under `root`; no local file is routed
// past it, so a test sees the server store and its locks alone.
inline std::unique_ptr<Engine> MakeServerEngine(const std::string& conninfo, const std::string& root) {
  return std::make_unique<Engine>([conninfo, root] { return NewServerStore(conninfo, root); },
                                  [](RecordStore& store) { return NewServerLocks(store); });
}

}  // namespace texlista::recordmanager::postgres::testing

#define TEXLISTA_REQUIRE_RECORD_SERVER()                                                     \
  do {                                                                                       \
    if (::texlista::recordmanager::postgres::testing::ServerConninfo().empty()) {            \
      GTEST_SKIP() << "no record server: "                                                   \
                   << ::texlista::recordmanager::postgres::testing::WhyNoServer();           \
    }                                                                                        \
  } while (false)

#endif  // TEXLISTA_RECORDMANAGER_POSTGRES_SERVER_TEST_UTIL_H_
