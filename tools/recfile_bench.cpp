// `recfile load` of the stored texts (64-byte records: a unique name key and a group-then-name key
// with duplicates), beside what a plain SQLite program takes to insert the same rows: one prepared
// statement in one transaction, WAL, the same table, keys and indexes. The load must stay within
// 1.5 times the plain insert; both run in the same process on the same records, so the ratio holds
// across machines.
//
// 200,000 records by default, to keep routine runs short; TEXLISTA_LOAD_RECORDS=1000000 gives the
// size of the largest files the system is fed with.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "tools/recfile.h"

namespace texlista::tools {
namespace {

int RecordCount() {
  const char* given = std::getenv("TEXLISTA_LOAD_RECORDS");
  const int count = given == nullptr ? 0 : std::atoi(given);
  return count > 0 ? count : 200000;
}

// The texts file: 1-8 name (unique, case-insensitive), 49-56 group; key 1 is group then name,
// with duplicates, so its column carries the position.
std::string Definition() {
  const unsigned char bytes[] = {
      64, 0,                                                 // length
      64, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,         // header: 64 bytes, 512, 2 keys
      1, 0, 8, 0, 0x00, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    // key 0: name
      49, 0, 8, 0, 0x13, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // key 1: group, then
      1, 0, 8, 0, 0x03, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};   //        name
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Names in no particular order, as a file fed from another system holds them; 500 groups.
std::vector<std::string> Texts(int count) {
  std::vector<std::string> texts;
  texts.reserve(count);
  char record[80];
  for (int i = 0; i < count; ++i) {
    const long name = (static_cast<long>(i) * 7919 + 13) % count;
    // Built with snprintf alone: g++ 12 warns wrongly (-Wrestrict) on "G" + std::to_string here.
    char description[41];
    char group[9];
    std::snprintf(description, sizeof description, "description of text %ld", name);
    std::snprintf(group, sizeof group, "G%ld", name % 500);
    std::snprintf(record, sizeof record, "T%07ld%-40s%-8s%8s", name, description, group, "");
    texts.emplace_back(record, 64);
  }
  return texts;
}

class LoadFixture {
 public:
  LoadFixture() : count_(RecordCount()), texts_(Texts(count_)) {
    dir_.Write("texts.xdf", Definition());
    std::ofstream input(dir_.Path() / "texts.seq", std::ios::binary);
    for (const std::string& text : texts_) input << "64," << text << "\r\n";
  }
  int count() const { return count_; }
  const std::vector<std::string>& texts() const { return texts_; }
  const testing::TempDir& dir() const { return dir_; }

 private:
  testing::TempDir dir_;
  int count_;
  std::vector<std::string> texts_;
};

LoadFixture& Fixture() {
  static LoadFixture fixture;
  return fixture;
}

void BM_LoadTexts(benchmark::State& state) {
  const LoadFixture& fixture = Fixture();
  const std::string file = fixture.dir().Prefix() + "texts.dat";
  std::ostringstream out;
  std::ostringstream err;
  RecfileIo io{out, err};
  for (auto _ : state) {
    state.PauseTiming();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix);
    RunRecfile({"create", file, fixture.dir().Prefix() + "texts.xdf"}, io);
    state.ResumeTiming();
    if (RunRecfile({"load", file, fixture.dir().Prefix() + "texts.seq"}, io) != 0) {
      state.SkipWithError(err.str().c_str());
    }
  }
  state.counters["records"] = fixture.count();
  state.SetItemsProcessed(state.iterations() * fixture.count());
}
BENCHMARK(BM_LoadTexts)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same rows by hand: what SQLite itself needs, the yardstick of the load.
void BM_PlainSqliteInsert(benchmark::State& state) {
  const LoadFixture& fixture = Fixture();
  const std::string file = fixture.dir().Prefix() + "plain.db";
  for (auto _ : state) {
    state.PauseTiming();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix);
    state.ResumeTiming();
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    int rc = sqlite3_exec(db,
                          "PRAGMA journal_mode=WAL;"
                          "CREATE TABLE records(position INTEGER PRIMARY KEY, data BLOB NOT NULL,"
                          " k0 BLOB NOT NULL, k1 BLOB NOT NULL);"
                          "CREATE UNIQUE INDEX records_k0 ON records(k0);"
                          "CREATE UNIQUE INDEX records_k1 ON records(k1);"
                          "BEGIN",
                          nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    if (rc == SQLITE_OK) {
      rc = sqlite3_prepare_v2(db, "INSERT INTO records VALUES(?1, ?2, ?3, ?4)", -1, &insert,
                              nullptr);
    }
    int64_t position = 0;
    for (const std::string& text : fixture.texts()) {
      if (rc != SQLITE_OK) break;
      ++position;
      std::string k1 = text.substr(48, 8) + text.substr(0, 8);
      for (int shift = 24; shift >= 0; shift -= 8) k1.push_back(char((position >> shift) & 0xFF));
      sqlite3_bind_int64(insert, 1, position);
      sqlite3_bind_blob(insert, 2, text.data(), 64, SQLITE_STATIC);
      sqlite3_bind_blob(insert, 3, text.data(), 8, SQLITE_STATIC);
      sqlite3_bind_blob(insert, 4, k1.data(), int(k1.size()), SQLITE_STATIC);
      rc = sqlite3_step(insert) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_close(db);
  }
  state.counters["records"] = fixture.count();
  state.SetItemsProcessed(state.iterations() * fixture.count());
}
BENCHMARK(BM_PlainSqliteInsert)->Iterations(1)->Unit(benchmark::kMillisecond);

// `recfile copy` of 1,000,000 stored texts from a local file into a throwaway record server on a
// unix socket (TEXLISTA_TEST_RECORD_SERVER when set): the records go in by one COPY, the key
// indexes are built once at the end. Target: under 15 s.
void BM_Server_RecfileCopyIntoServer(benchmark::State& state) {
  constexpr int kCopied = 1000000;
  testing::TempDir dir;
  std::string conninfo;
  std::string folder;
  if (const char* given = std::getenv("TEXLISTA_TEST_RECORD_SERVER"); given != nullptr && *given) {
    conninfo = given;
  } else {
    // Under /tmp itself: run as root, the server runs as another user, who must reach its folder.
    char made[] = "/tmp/texlista-copy-bench-XXXXXX";
    if (mkdtemp(made) == nullptr) return state.SkipWithError("no temporary folder");
    folder = made;
    FILE* out = popen((std::string(TEXLISTA_SOURCE_ROOT) + "/scripts/record-server.sh start " +
                       folder + " 2>/dev/null").c_str(), "r");
    char line[1024];
    while (out != nullptr && std::fgets(line, sizeof line, out) != nullptr) conninfo += line;
    if (out != nullptr) pclose(out);
    while (!conninfo.empty() && conninfo.back() == '\n') conninfo.pop_back();
  }
  if (conninfo.empty()) return state.SkipWithError("no record server");
  setenv("TEXLISTA_RECORD_SERVER", conninfo.c_str(), 1);
  setenv("KIVROOT", (dir.Prefix() + "root/").c_str(), 1);

  std::ostringstream out;
  std::ostringstream err;
  RecfileIo io{out, err};
  const std::string local = dir.Prefix() + "texts.dat";
  dir.Write("texts.xdf", Definition());
  {
    std::ofstream input(dir.Path() / "texts.seq", std::ios::binary);
    for (const std::string& text : Texts(kCopied)) input << "64," << text << "\r\n";
  }
  if (RunRecfile({"create", local, dir.Prefix() + "texts.xdf"}, io) != 0 ||
      RunRecfile({"load", local, dir.Prefix() + "texts.seq"}, io) != 0) {
    state.SkipWithError(err.str().c_str());
  }
  int copy = 0;
  for (auto _ : state) {
    const std::string name = "TEXTOS" + std::to_string(getpid()) + "_" + std::to_string(copy++);
    const auto start = std::chrono::steady_clock::now();
    if (RunRecfile({"copy", local, "server:DADES/" + name}, io) != 0) state.SkipWithError(err.str().c_str());
    // `recfile load` of the same records into the server, in the same run: the load inserts them
    // one by one in one transaction, the copy sends them by one COPY. Target: within 2x.
    state.PauseTiming();
    const auto copied = std::chrono::steady_clock::now();
    const std::string loaded = dir.Prefix() + "root/DADES/L" + name;
    if (RunRecfile({"create", loaded, dir.Prefix() + "texts.xdf"}, io) != 0) state.SkipWithError(err.str().c_str());
    const auto load_start = std::chrono::steady_clock::now();
    if (RunRecfile({"load", loaded, dir.Prefix() + "texts.seq"}, io) != 0) state.SkipWithError(err.str().c_str());
    const std::chrono::duration<double> copy_s = copied - start;
    const std::chrono::duration<double> load_s = std::chrono::steady_clock::now() - load_start;
    state.counters["copy_s"] = copy_s.count();
    state.counters["load_s"] = load_s.count();
    state.counters["load_per_copy"] = load_s.count() / copy_s.count();
    state.ResumeTiming();
  }
  state.counters["records"] = kCopied;
  state.SetItemsProcessed(state.iterations() * kCopied);
  if (!folder.empty()) {
    std::system((std::string(TEXLISTA_SOURCE_ROOT) + "/scripts/record-server.sh stop " + folder).c_str());
  }
}
BENCHMARK(BM_Server_RecfileCopyIntoServer)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace texlista::tools
