// The contract of the call, run on both engines: the local one (SQLite files in a scratch folder)
// and the server one (the run's record server, files under a root that exists only as names).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "recordmanager/engine_test_util.h"
#include "recordmanager/postgres/both_engines_test_util.h"
#include "testing/temp_dir.h"

namespace texlista::recordmanager::postgres {
namespace {

using recordmanager::testing::Block;
using recordmanager::testing::Specification;

using testing::Kind;

// Records of 8 bytes: key 0 unique on byte 1, key 1 allowing duplicates on bytes 2-3.
std::string Record(char unique, const std::string& group) { return std::string(1, unique) + group + "-----"; }

class EngineContractTest : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    if (GetParam() == Kind::kServer) TEXLISTA_REQUIRE_RECORD_SERVER();
    manager_ = testing::ManagerOf(GetParam());
    path_ = testing::PathOn(GetParam(), dir_, "Departa.dat");
    Block b = NewBlock();
    ASSERT_EQ(b.Create(path_, Specification(8, {{{1, 1, 0}}, {{2, 2, kSegmentDuplicates}}})), 0);
    ASSERT_EQ(b.Open(path_), 0);
    for (const auto& [c, group] : std::vector<std::pair<char, std::string>>{
             {'C', "bb"}, {'B', "aa"}, {'D', "bb"}, {'A', "aa"}, {'E', "cc"}}) {
      ASSERT_EQ(b.Insert(Record(c, group)), 0);
    }
    ASSERT_EQ(b.Close(), 0);
  }

  Block NewBlock(RecordManager* manager = nullptr) {
    Block b;
    b.manager = manager != nullptr ? manager : manager_.get();
    return b;
  }
  // A manager of its own, as another process has: for the server, another engine; the local
  // engine is one per process, so a child process gets it fresh.
  std::unique_ptr<RecordManager> ChildManager() { return testing::ManagerOf(GetParam()); }

  // Walks key `key` with Get First/Next (or Last/Previous) and gives the first byte of each.
  std::string Walk(Block& b, int8_t key, bool backwards = false) {
    std::string record, seen;
    int16_t status = b.Get(backwards ? kOpGetLast : kOpGetFirst, key, &record);
    while (status == 0) {
      seen += record[0];
      status = b.Get(backwards ? kOpGetPrevious : kOpGetNext, key, &record);
    }
    EXPECT_EQ(status, kStatusEndOfFile);
    return seen;
  }

  // Runs `body` in a child that reports through a pipe and then waits to be killed.
  pid_t Child(const std::function<bool()>& body) {
    bool ready = false;
    const pid_t pid = recordmanager::testing::StartHoldingChild(body, &ready);
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(ready);
    return pid;
  }

  texlista::testing::TempDir dir_;
  std::unique_ptr<RecordManager> manager_;
  std::string path_;
};

TEST_P(EngineContractTest, KeysPositionsAndCounts) {
  Block b = NewBlock();
  ASSERT_EQ(b.Open(path_), 0);
  EXPECT_EQ(Walk(b, 0), "ABCDE");
  // Duplicates stand in position order; a pick-list page's worth of steps in both directions.
  EXPECT_EQ(Walk(b, 1), "BACDE");
  EXPECT_EQ(Walk(b, 1, true), "EDCAB");
  std::string record;
  EXPECT_EQ(b.Get(kOpGetEqual, 0, &record, "Z"), kStatusKeyNotFound);
  EXPECT_EQ(b.Get(kOpGetGreater, 0, &record, "E"), kStatusEndOfFile);
  ASSERT_EQ(b.Get(kOpGetEqual, 1, &record, "bb"), 0);
  EXPECT_EQ(record, Record('C', "bb"));
  ASSERT_EQ(b.Get(kOpGetGreater, 1, &record, "aa"), 0);  // past every duplicate of aa
  EXPECT_EQ(record[0], 'C');
  ASSERT_EQ(b.Get(kOpGetLessOrEqual, 1, &record, "bb"), 0);
  EXPECT_EQ(record[0], 'D');
  EXPECT_EQ(b.Get(kOpGetNext, 0, &record), kStatusDifferentKeyNumber);

  std::string position(4, '\0');
  ASSERT_EQ(b.Call(kOpGetPosition, position, 1), 0);
  EXPECT_EQ(Load32(position.data()), 3u);  // D, the third inserted
  Store32(position.data(), 2);
  position.resize(1536);
  ASSERT_EQ(b.Call(kOpGetDirect, position, 0), 0);
  EXPECT_EQ(position.substr(0, 8), Record('B', "aa"));
  ASSERT_EQ(b.Get(kOpGetNext, 0, &record), 0);  // along key 0 from B
  EXPECT_EQ(record[0], 'C');
  std::string nowhere(1536, '\0');
  Store32(nowhere.data(), 77);
  EXPECT_EQ(b.Call(kOpGetDirect, nowhere, 0), kStatusNoRecordAtPosition);

  std::string stat(1536, '\0');
  ASSERT_EQ(b.Call(kOpStat, stat), 0);
  EXPECT_EQ(Load32(stat.data() + 6), 5u);
  EXPECT_EQ(Load32(stat.data() + 16 + 6), 5u);
  EXPECT_EQ(Load32(stat.data() + 32 + 6), 3u);
}

TEST_P(EngineContractTest, OpenModesAndOwner) {
  Block a = NewBlock(), b = NewBlock();
  EXPECT_EQ(a.Open(path_ + "x"), kStatusFileNotFound);
  EXPECT_EQ(a.Open(path_, 5), kStatusInvalidKeyNumber);
  ASSERT_EQ(a.Open(path_, kOpenReadOnly), 0);
  EXPECT_EQ(a.Insert(Record('F', "aa")), kStatusAccessDenied);
  // An exclusive open is refused while another holds the file, and refuses every other.
  EXPECT_EQ(b.Open(path_, kOpenExclusive), kStatusFileInUse);
  ASSERT_EQ(a.Close(), 0);
  ASSERT_EQ(b.Open(path_, kOpenExclusive), 0);
  EXPECT_EQ(a.Open(path_), kStatusFileInUse);
  EXPECT_EQ(a.Create(path_, Specification(8, {{{1, 1, 0}}}), 0), kStatusFileInUse);
  EXPECT_EQ(a.Create(path_, Specification(8, {{{1, 1, 0}}}), -1), kStatusFileExists);
  std::string owner = "clau";
  owner.push_back('\0');
  ASSERT_EQ(b.Call(kOpSetOwner, owner), 0);
  ASSERT_EQ(b.Close(), 0);
  EXPECT_EQ(a.Open(path_, 0, "altra"), kStatusWrongOwner);
  ASSERT_EQ(a.Open(path_, 0, "clau"), 0);
}

TEST_P(EngineContractTest, LocksBetweenBlocksAndProcesses) {
  Block a = NewBlock(), b = NewBlock();
  ASSERT_EQ(a.Open(path_), 0);
  ASSERT_EQ(b.Open(path_), 0);
  std::string record;
  ASSERT_EQ(a.Get(kOpGetEqual + kLockBias, 0, &record, "B"), 0);
  ASSERT_EQ(b.Get(kOpGetFirst, 0, &record), 0);
  EXPECT_EQ(b.Get(kOpGetNext + kLockBias, 0, &record), kStatusRecordLocked);
  // Nothing read, nothing moved: the next plain step still lands on B.
  ASSERT_EQ(b.Get(kOpGetNext, 0, &record), 0);
  EXPECT_EQ(record[0], 'B');
  std::string changed = Record('B', "zz");
  EXPECT_EQ(b.Call(kOpUpdate, changed), kStatusRecordLocked);
  std::string none;
  ASSERT_EQ(a.Call(kOpUnlock, none), 0);
  EXPECT_EQ(b.Get(kOpGetEqual + kLockBias, 0, &record, "B"), 0);
  ASSERT_EQ(b.Close(), 0);
  ASSERT_EQ(a.Close(), 0);

  // Another process: its lock gives 84 here, its exclusive open 85; killed, it leaves neither.
  const std::string path = path_;
  const pid_t pid = Child([this, path] {
    auto* manager = ChildManager().release();  // kept until the kill
    auto* holder = new Block(NewBlock(manager));
    auto* gate = new Block(NewBlock(manager));
    std::string r;
    return holder->Open(path) == 0 && holder->Get(kOpGetEqual + kLockBias, 0, &r, "C") == 0 &&
           gate->Open(path + "-other", kOpenExclusive) == kStatusFileNotFound;
  });
  ASSERT_EQ(a.Open(path_), 0);
  EXPECT_EQ(a.Get(kOpGetEqual + kLockBias, 0, &record, "C"), kStatusRecordLocked);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  // The server ends the session of a vanished client at once; allow it a moment.
  int16_t status = kStatusRecordLocked;
  for (int i = 0; i < 50 && status == kStatusRecordLocked; ++i) {
    status = a.Get(kOpGetEqual + kLockBias, 0, &record, "C");
    if (status == kStatusRecordLocked) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(status, 0);
}

TEST_P(EngineContractTest, AnExclusiveOpenElsewhereGives85AndAKilledHolderReleasesIt) {
  const std::string path = path_;
  const pid_t pid = Child([this, path] {
    auto* manager = ChildManager().release();
    auto* holder = new Block(NewBlock(manager));
    return holder->Open(path, kOpenExclusive) == 0;
  });
  Block a = NewBlock();
  EXPECT_EQ(a.Open(path_), kStatusFileInUse);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  int16_t status = kStatusFileInUse;
  for (int i = 0; i < 50 && status == kStatusFileInUse; ++i) {
    status = a.Open(path_);
    if (status == kStatusFileInUse) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, EngineContractTest,
                         ::testing::Values(Kind::kLocal, Kind::kServer), testing::KindName);

}  // namespace
}  // namespace texlista::recordmanager::postgres
