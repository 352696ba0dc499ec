// The server engine against a throwaway server on a unix socket (TEXLISTA_TEST_RECORD_SERVER when
// set), on a file of 1,000,000 records. First its store alone: the load, Get Equal, steps with and
// without read-ahead, a pick-list page with its round trips, and Open. Then both engines through
// the record manager's call, beside each other in one run on files of the same records: the local
// engine through RecordManagerCall, the server's through its engine. Without a server (no
// PostgreSQL to start one) the server's cases say so and are skipped.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "recordmanager/engine_test_util.h"
#include "recordmanager/choice/routed_storage.h"
#include "recordmanager/postgres/server_locks.h"
#include "recordmanager/postgres/server_store.h"
#include "testing/temp_dir.h"

namespace texlista::recordmanager::postgres {
namespace {

constexpr uint32_t kRecords = 1000000;

std::string Record(uint32_t n) {
  std::string r(32, '.');
  Store32(r.data(), n);
  const std::string group = std::to_string(100000000 + n / 1000);
  r.replace(4, 8, group.substr(1));
  return r;
}

struct Fixture {
  std::string folder;
  std::string conninfo;
  std::string root = "/texlista-bench-root";
  std::string path = root + "/BENCH/BENCH.DAT";
  std::unique_ptr<ServerStore> store;

  Fixture() {
    if (const char* given = std::getenv("TEXLISTA_TEST_RECORD_SERVER"); given != nullptr && *given) {
      conninfo = given;
    } else {
      char dir[] = "/tmp/texlista-bench-server-XXXXXX";
      if (mkdtemp(dir) == nullptr) return;
      folder = dir;
      FILE* out = popen((std::string(TEXLISTA_SOURCE_ROOT) + "/scripts/record-server.sh start " + folder).c_str(), "r");
      char line[1024];
      while (out != nullptr && std::fgets(line, sizeof line, out) != nullptr) conninfo += line;
      if (out != nullptr) pclose(out);
      while (!conninfo.empty() && conninfo.back() == '\n') conninfo.pop_back();
    }
    FileSpecification file_spec;
    DecodeSpecification(recordmanager::testing::Specification(32, {{{1, 4, kSegmentBinary}}, {{5, 8, kSegmentDuplicates}}}), &file_spec);
    store = std::make_unique<ServerStore>(conninfo, root);
    if (store->ProbeCreate(path, true) != 0 || store->Create(path, file_spec, true) != 0 ||
        store->Open(path, false) != 0) {
      store.reset();
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    uint32_t n = 0;
    const int16_t loaded = store->Load([&n](std::string* record) {
      if (n == kRecords) return int16_t{kStatusEndOfFile};
      *record = Record(n++);
      return int16_t{kStatusSuccess};
    });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "server load of %u records: status %d, %.2f s\n", kRecords, loaded, seconds);
  }
  ~Fixture() {
    store.reset();
    if (!folder.empty()) {
      std::system((std::string(TEXLISTA_SOURCE_ROOT) + "/scripts/record-server.sh stop " + folder).c_str());
    }
  }
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

std::string Bound(uint32_t n) { return {char(n >> 24), char(n >> 16), char(n >> 8), char(n)}; }

void BM_Server_GetEqual(benchmark::State& state) {
  Fixture& f = TheFixture();
  if (f.store == nullptr) return state.SkipWithError("no record server");
  std::mt19937 random(1);
  StoredRecord row;
  for (auto _ : state) {
    if (f.store->Find(0, Seek::kAtOrAfter, Bound(random() % kRecords), 0, &row) != 0) {
      state.SkipWithError("not found");
    }
  }
}

// The yardstick of Get Equal: the same seek as a prepared statement of libpq's, sent by hand on a
// connection of its own, results in binary.
void BM_Server_RawPreparedSeek(benchmark::State& state) {
  Fixture& f = TheFixture();
  if (f.store == nullptr) return state.SkipWithError("no record server");
  PGconn* conn = PQconnectdb(f.conninfo.c_str());
  const std::string sql = "SELECT position, data, k0 FROM " + RecordsTable(f.store->file_id()) +
                          " WHERE k0 >= $1 ORDER BY k0 LIMIT 1";
  const Oid bytea = 17;
  PGresult* prepared = PQprepare(conn, "seek", sql.c_str(), 1, &bytea);
  const bool ready = PQresultStatus(prepared) == PGRES_COMMAND_OK;
  PQclear(prepared);
  if (!ready) {
    PQfinish(conn);
    return state.SkipWithError("cannot prepare");
  }
  std::mt19937 random(1);
  const int length = 4, format = 1;
  for (auto _ : state) {
    const std::string bound = Bound(random() % kRecords);
    const char* value = bound.data();
    PGresult* result = PQexecPrepared(conn, "seek", 1, &value, &length, &format, 1);
    if (PQntuples(result) != 1) state.SkipWithError("not found");
    PQclear(result);
  }
  PQfinish(conn);
}

void GetNext(benchmark::State& state, bool read_ahead) {
  Fixture& f = TheFixture();
  if (f.store == nullptr) return state.SkipWithError("no record server");
  StoredRecord row;
  f.store->Find(0, Seek::kFirst, {}, 0, &row);
  for (auto _ : state) {
    if (!read_ahead) f.store->DropReadAhead();
    const std::string bound = row.Cursor;
    if (f.store->Find(0, Seek::kNext, bound, 0, &row) != 0) f.store->Find(0, Seek::kFirst, {}, 0, &row);
  }
}
void BM_Server_GetNext_OnePerCall(benchmark::State& state) { GetNext(state, false); }
void BM_Server_GetNext_ReadAhead(benchmark::State& state) { GetNext(state, true); }

// A pick list's page: a seek and 16 steps along the duplicates key.
void BM_Server_PickListPage(benchmark::State& state) {
  Fixture& f = TheFixture();
  if (f.store == nullptr) return state.SkipWithError("no record server");
  std::mt19937 random(1);
  StoredRecord row;
  const uint64_t before = f.store->session()->round_trips();
  for (auto _ : state) {
    const std::string group = std::to_string(100000000 + random() % (kRecords / 1000)).substr(1);
    if (f.store->Find(1, Seek::kAtOrAfter, group, 0, &row) != 0) state.SkipWithError("not found");
    for (int i = 0; i < 16; ++i) {
      const std::string bound = row.Cursor;
      f.store->Find(1, Seek::kNext, bound, 0, &row);
    }
  }
  state.counters["round_trips_per_page"] =
      double(f.store->session()->round_trips() - before) / double(state.iterations());
}

// What an Open costs: a connection of its own, the file looked up, the gate, the file specification.
void BM_Server_Open(benchmark::State& state) {
  Fixture& f = TheFixture();
  if (f.store == nullptr) return state.SkipWithError("no record server");
  for (auto _ : state) {
    ServerStore store(f.conninfo, f.root);
    ServerLocks locks(store);
    if (store.Probe(f.path) != 0 || !locks.Open(f.path) || !locks.LockGate(false) ||
        store.Open(f.path, false) != 0) {
      state.SkipWithError("open failed");
    }
  }
}

BENCHMARK(BM_Server_GetEqual)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Server_RawPreparedSeek)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Server_GetNext_OnePerCall)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Server_GetNext_ReadAhead)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Server_PickListPage)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Server_Open)->Repetitions(3)->ReportAggregatesOnly(true);

// ---- both engines through the call ----

enum class Kind { kLocal, kServer };

// A block open on the 1,000,000 records of one engine; null `Block()` when there is none.
struct CallSide {
  texlista::testing::TempDir Dir;  // the local file
  std::unique_ptr<Engine> ServerEngine;  // the server's; the local one is the process's
  std::string Path;
  recordmanager::testing::Block Block;
  bool Ready = false;
};

CallSide& LocalSide() {
  static auto* side = [] {
    auto* made = new CallSide;
    made->Path = made->Dir.Prefix() + "Bench.dat";
    recordmanager::testing::Block loader;
    loader.Create(made->Path, recordmanager::testing::Specification(
                                  32, {{{1, 4, kSegmentBinary}}, {{5, 8, kSegmentDuplicates}}}));
    loader.Open(made->Path, kOpenExclusive);
    std::string none;
    loader.Call(kOpBeginTransaction, none);
    for (uint32_t n = 0; n < kRecords; ++n) loader.Insert(Record(n));
    loader.Call(kOpEndTransaction, none);
    loader.Close();
    made->Ready = made->Block.Open(made->Path) == 0;
    return made;
  }();
  return *side;
}

CallSide& ServerSide() {
  static auto* side = [] {
    auto* made = new CallSide;
    Fixture& f = TheFixture();
    if (f.store == nullptr) return made;
    made->ServerEngine = choice::MakeRoutedEngine(f.conninfo, f.root);
    made->Path = f.path;
    made->Block.manager = made->ServerEngine.get();
    made->Ready = made->Block.Open(made->Path) == 0;
    return made;
  }();
  return *side;
}

CallSide* Side(benchmark::State& state, Kind kind) {
  CallSide& side = kind == Kind::kLocal ? LocalSide() : ServerSide();
  if (side.Ready) return &side;
  state.SkipWithError(kind == Kind::kServer ? "no record server" : "the local file is not there");
  return nullptr;
}

void BM_Call_GetEqual(benchmark::State& state, Kind kind) {
  CallSide* side = Side(state, kind);
  if (side == nullptr) return;
  std::mt19937 random(1);
  std::string data(1536, '\0');
  for (auto _ : state) {
    Store32(side->Block.key.data(), random() % kRecords);
    if (side->Block.Call(kOpGetEqual, data, 0, 4) != 0) state.SkipWithError("not found");
  }
}

// Plain steps: the server answers most of them from rows read ahead. Locked steps (the no-wait
// lock bias) read each row as it stands and lock it: one row per call on both engines.
void CallGetNext(benchmark::State& state, Kind kind, bool locked) {
  CallSide* side = Side(state, kind);
  if (side == nullptr) return;
  std::string data(1536, '\0');
  const int16_t step = locked ? int16_t{kOpGetNext + kLockBias} : int16_t{kOpGetNext};
  side->Block.Call(kOpGetFirst, data, 0);
  for (auto _ : state) {
    if (side->Block.Call(step, data, 0) != 0) side->Block.Call(kOpGetFirst, data, 0);
  }
  std::string none;
  side->Block.Call(kOpUnlock, none, -1);
}
void BM_Call_GetNext_ReadAhead(benchmark::State& state, Kind kind) { CallGetNext(state, kind, false); }
void BM_Call_GetNext_OnePerCall(benchmark::State& state, Kind kind) { CallGetNext(state, kind, true); }

// A pick list's page as the program reads it: a seek along the duplicates key, then 16 steps,
// each row's position asked for.
void BM_Call_PickListPage(benchmark::State& state, Kind kind) {
  CallSide* side = Side(state, kind);
  if (side == nullptr) return;
  std::mt19937 random(1);
  std::string data(1536, '\0');
  std::string position(4, '\0');
  const uint64_t before = ServerRoundTrips();
  for (auto _ : state) {
    const std::string group = std::to_string(100000000 + random() % (kRecords / 1000)).substr(1);
    side->Block.key.replace(0, 8, group);
    if (side->Block.Call(kOpGetGreaterOrEqual, data, 1, 8) != 0) state.SkipWithError("not found");
    for (int i = 0; i < 16; ++i) {
      side->Block.Call(kOpGetNext, data, 1);
      side->Block.Call(kOpGetPosition, position, 1);
    }
  }
  if (kind == Kind::kServer) {
    state.counters["round_trips_per_page"] =
        double(ServerRoundTrips() - before) / double(state.iterations());
  }
}

// Open and Close of the file by a block of its own.
void BM_Call_Open(benchmark::State& state, Kind kind) {
  CallSide* side = Side(state, kind);
  if (side == nullptr) return;
  const uint64_t before = ServerRoundTrips();
  for (auto _ : state) {
    recordmanager::testing::Block block;
    block.manager = side->Block.manager;
    if (block.Open(side->Path) != 0) state.SkipWithError("open failed");
    block.Close();
  }
  if (kind == Kind::kServer) {
    // Open and Close of a block that takes a kept session: with the kept session's check and the
    // give-back at Close.
    state.counters["round_trips_per_open_and_close"] =
        double(ServerRoundTrips() - before) / double(state.iterations());
  }
}

BENCHMARK_CAPTURE(BM_Call_GetEqual, local, Kind::kLocal)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Call_GetEqual, server, Kind::kServer)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Call_GetNext_ReadAhead, local, Kind::kLocal)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Call_GetNext_ReadAhead, server, Kind::kServer)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Call_GetNext_OnePerCall, local, Kind::kLocal)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Call_GetNext_OnePerCall, server, Kind::kServer)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Call_PickListPage, local, Kind::kLocal)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Call_PickListPage, server, Kind::kServer)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Call_Open, local, Kind::kLocal)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Call_Open, server, Kind::kServer)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace texlista::recordmanager::postgres
