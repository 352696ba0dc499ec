// Reads through RecordManagerCall on a 1,000,000-record file, beside the same index seek made
// directly with SQLite, so the engine's own cost shows as the difference. Loads and updates into
// a file that keeps record checksums, beside the same into one made before they were kept, so
// their cost shows as the difference in the same run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <random>
#include <string>

#include "recordmanager/engine_test_util.h"
#include "recordmanager/protocol.h"
#include "testing/temp_dir.h"

namespace texlista::recordmanager {
namespace {

using testing::Block;

constexpr uint32_t kRecords = 1000000;
constexpr uint32_t kDuplicates = 1000;  // records per value of key 1

// Record of 32 bytes: 0-3 the record number, binary (key 0, unique); 4-11 its group, number /
// 1000 as text (key 1, duplicates); the rest filler.
std::string Record(uint32_t n) {
  std::string r(32, '.');
  Store32(r.data(), n);
  const std::string group = std::to_string(100000000 + n / kDuplicates);
  r.replace(4, 8, group.substr(1));
  return r;
}

struct Fixture {
  texlista::testing::TempDir dir;
  std::string path;
  Block block;
  sqlite3* db = nullptr;

  Fixture() {
    path = dir.Prefix() + "Bench.dat";
    Block loader;
    loader.Create(path, testing::Specification(32, {{{1, 4, kSegmentBinary}}, {{5, 8, kSegmentDuplicates}}}));
    loader.Open(path, kOpenExclusive);
    std::string none;
    loader.Call(kOpBeginTransaction, none);
    for (uint32_t n = 0; n < kRecords; ++n) loader.Insert(Record(n));
    loader.Call(kOpEndTransaction, none);
    loader.Close();
    block.Open(path);
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_exec(db, "PRAGMA mmap_size=268435456", nullptr, nullptr, nullptr);
  }
  ~Fixture() { sqlite3_close(db); }
};

Fixture& TheFixture() {
  static auto* fixture = new Fixture;
  return *fixture;
}

void BM_GetEqual_Engine(benchmark::State& state) {
  Fixture& f = TheFixture();
  std::mt19937 random(1);
  std::string data(1536, '\0');
  for (auto _ : state) {
    Store32(f.block.key.data(), random() % kRecords);
    if (f.block.Call(kOpGetEqual, data, 0, 4) != 0) state.SkipWithError("not found");
  }
}

// The same seek as the engine's Get Equal: collation form bound, record and key column copied.
void BM_GetEqual_Sqlite(benchmark::State& state) {
  Fixture& f = TheFixture();
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(f.db, "SELECT position, data, k0 FROM records WHERE k0 >= ?1 ORDER BY k0 LIMIT 1",
                     -1, &statement, nullptr);
  std::mt19937 random(1);
  std::string data, key;
  for (auto _ : state) {
    uint32_t n = random() % kRecords;
    char bound[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    sqlite3_bind_blob(statement, 1, bound, 4, SQLITE_STATIC);
    if (sqlite3_step(statement) != SQLITE_ROW) state.SkipWithError("not found");
    data.assign(static_cast<const char*>(sqlite3_column_blob(statement, 1)), sqlite3_column_bytes(statement, 1));
    key.assign(static_cast<const char*>(sqlite3_column_blob(statement, 2)), sqlite3_column_bytes(statement, 2));
    benchmark::DoNotOptimize(sqlite3_column_int64(statement, 0));
    sqlite3_reset(statement);
  }
  sqlite3_finalize(statement);
}

void GetNextEngine(benchmark::State& state, int8_t key) {
  Fixture& f = TheFixture();
  std::string data(1536, '\0');
  f.block.Call(kOpGetFirst, data, key);
  for (auto _ : state) {
    if (f.block.Call(kOpGetNext, data, key, 0) != 0) f.block.Call(kOpGetFirst, data, key);
  }
}

void BM_GetNext_Engine(benchmark::State& state) { GetNextEngine(state, 0); }
void BM_GetNext_Engine_Duplicates(benchmark::State& state) { GetNextEngine(state, 1); }

void BM_GetNext_Sqlite(benchmark::State& state) {
  Fixture& f = TheFixture();
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(f.db, "SELECT position, data, k0 FROM records WHERE k0 > ?1 ORDER BY k0 LIMIT 1",
                     -1, &statement, nullptr);
  std::string data, key(4, '\0');
  for (auto _ : state) {
    sqlite3_bind_blob(statement, 1, key.data(), int(key.size()), SQLITE_STATIC);
    if (sqlite3_step(statement) != SQLITE_ROW) {
      key.assign(4, '\0');
    } else {
      data.assign(static_cast<const char*>(sqlite3_column_blob(statement, 1)), sqlite3_column_bytes(statement, 1));
      benchmark::DoNotOptimize(sqlite3_column_int64(statement, 0));
      std::string next(static_cast<const char*>(sqlite3_column_blob(statement, 2)), sqlite3_column_bytes(statement, 2));
      sqlite3_reset(statement);
      key.swap(next);
      continue;
    }
    sqlite3_reset(statement);
  }
  sqlite3_finalize(statement);
}

// A fresh file of 20,000 records loaded in one transaction, as `recfile load` does; the argument
// says whether the file keeps record checksums.
constexpr uint32_t kLoaded = 20000;

std::string FreshFile(texlista::testing::TempDir& dir, bool checksums) {
  static int made = 0;
  const std::string path = dir.Prefix() + "F" + std::to_string(++made) + ".dat";
  Block creator;
  creator.Create(path, testing::Specification(32, {{{1, 4, kSegmentBinary}}, {{5, 8, kSegmentDuplicates}}}));
  if (!checksums) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "ALTER TABLE records DROP COLUMN checksum", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  return path;
}

void BM_Load(benchmark::State& state) {
  texlista::testing::TempDir dir;
  std::string none;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string path = FreshFile(dir, state.range(0) != 0);
    Block loader;
    loader.Open(path, kOpenExclusive);
    state.ResumeTiming();
    loader.Call(kOpBeginTransaction, none);
    for (uint32_t n = 0; n < kLoaded; ++n) loader.Insert(Record(n));
    loader.Call(kOpEndTransaction, none);
    loader.Close();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kLoaded);
}

// One record read and written back changed, each in its own transaction as the program does.
void BM_Update(benchmark::State& state) {
  texlista::testing::TempDir dir;
  const std::string path = FreshFile(dir, state.range(0) != 0);
  Block block;
  block.Open(path);
  for (uint32_t n = 0; n < 1000; ++n) block.Insert(Record(n));
  std::mt19937 random(1);
  std::string data(32, '\0');
  for (auto _ : state) {
    Store32(block.key.data(), random() % 1000);
    block.Call(kOpGetEqual, data, 0, 4);
    data[31] = char(data[31] + 1);
    if (block.Call(kOpUpdate, data, 0) != 0) state.SkipWithError("not updated");
  }
}

BENCHMARK(BM_Load)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Update)->Arg(0)->Arg(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_GetEqual_Engine)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_GetEqual_Sqlite)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_GetNext_Engine)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_GetNext_Sqlite)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_GetNext_Engine_Duplicates)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace texlista::recordmanager
