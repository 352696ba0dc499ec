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

#include "recordmanager/engine.h"
#include "recordmanager/engine_test_util.h"
#include "recordmanager/postgres/both_engines_test_util.h"
#include "recordmanager/postgres/server_engine.h"
#include "recordmanager/postgres/server_locks.h"
#include "recordmanager/postgres/server_store.h"
#include "recordmanager/postgres/server_test_util.h"
#include "recordmanager/sqlite/engine_record_manager.h"
#include "recordmanager/sqlite/sqlite_locks.h"
#include "recordmanager/sqlite/sqlite_store.h"
#include "testing/temp_dir.h"

namespace texlista::recordmanager::postgres {
namespace {

using recordmanager::testing::Block;
using recordmanager::testing::Specification;

using testing::Kind;

// Records of 8 bytes: key 0 unique on byte 1, key 1 allowing duplicates on bytes 2-3.
std::string Record(char unique, const std::string& group) { return std::string(1, unique) + group + "-----"; }

// Locks that stop once, before the first record lock is taken, and run `pause` there: another
// process can change the record between a locked read's seek and its lock.
class PausingLocks final : public RecordLocks {
 public:
  PausingLocks(std::unique_ptr<RecordLocks> inner, std::function<void()> pause)
      : inner_(std::move(inner)), pause_(std::move(pause)) {}

  bool Open(const std::filesystem::path& path) override { return inner_->Open(path); }
  bool Writable() const override { return inner_->Writable(); }
  void Abandon() override { inner_->Abandon(); }
  bool LockGate(bool exclusive) override { return inner_->LockGate(exclusive); }
  bool LockRecord(uint32_t position) override {
    if (pause_) std::exchange(pause_, nullptr)();
    return inner_->LockRecord(position);
  }
  void UnlockRecord() override { inner_->UnlockRecord(); }
  uint32_t LockedRecord() const override { return inner_->LockedRecord(); }
  bool LockedElsewhere(uint32_t position) const override { return inner_->LockedElsewhere(position); }

 private:
  std::unique_ptr<RecordLocks> inner_;
  std::function<void()> pause_;
};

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

  // An engine of this kind whose locks pause as PausingLocks do.
  std::unique_ptr<Engine> PausingEngine(std::function<void()> pause) {
    if (GetParam() == Kind::kServer) {
      return std::make_unique<Engine>(
          [] { return std::make_unique<ServerStore>(testing::ServerConninfo(), testing::kServerRoot); },
          [pause](RecordStore& store) {
            return std::make_unique<PausingLocks>(
                std::make_unique<ServerLocks>(static_cast<ServerStore&>(store)), pause);
          });
    }
    return std::make_unique<Engine>([] { return std::make_unique<sqlite::SqliteStore>(); },
                                    [pause](RecordStore&) {
                                      return std::make_unique<PausingLocks>(
                                          std::make_unique<sqlite::LockFile>(), pause);
                                    });
  }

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
  // Its block locked B and then C: the lock moved, B is free for everyone else.
  const std::string path = path_;
  const pid_t pid = Child([this, path] {
    auto* manager = ChildManager().release();  // kept until the kill
    auto* holder = new Block(NewBlock(manager));
    auto* gate = new Block(NewBlock(manager));
    std::string r;
    return holder->Open(path) == 0 && holder->Get(kOpGetEqual + kLockBias, 0, &r, "B") == 0 &&
           holder->Get(kOpGetEqual + kLockBias, 0, &r, "C") == 0 &&
           gate->Open(path + "-other", kOpenExclusive) == kStatusFileNotFound;
  });
  ASSERT_EQ(a.Open(path_), 0);
  EXPECT_EQ(a.Get(kOpGetEqual + kLockBias, 0, &record, "B"), 0);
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

// Another workstation changes the record between a locked read's seek and its lock: the read
// gives the record as it stands under the lock, never the bytes the seek saw (whoever locked it
// to change it would write over the other's change).
TEST_P(EngineContractTest, ALockedReadGivesTheRecordAsItStandsUnderItsLock) {
  int sought[2], changed[2], given[2];
  ASSERT_EQ(pipe(sought), 0);
  ASSERT_EQ(pipe(changed), 0);
  ASSERT_EQ(pipe(given), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(sought[0]);
    close(changed[1]);
    close(given[0]);
    char c = 's';
    std::unique_ptr<Engine> engine = PausingEngine([&] {
      (void)!write(sought[1], &c, 1);
      (void)!read(changed[0], &c, 1);
    });
    Block b = NewBlock(engine.get());
    std::string record;
    const int16_t status = b.Open(path_) == 0 ? b.Get(kOpGetEqual + kLockBias, 0, &record, "B") : -1;
    const std::string report = std::to_string(status) + " " + record.substr(0, 8);
    (void)!write(given[1], report.data(), report.size());
    close(given[1]);
    (void)!read(changed[0], &c, 1);  // holding the lock until the parent has looked
    _exit(0);
  }
  close(sought[1]);
  close(given[1]);
  // However this test ends, the child is let go and waited for.
  struct Release {
    int fd;
    pid_t pid;
    ~Release() {
      close(fd);
      waitpid(pid, nullptr, 0);
    }
  } release{changed[1], pid};
  char c = 0;
  ASSERT_EQ(read(sought[0], &c, 1), 1);
  Block a = NewBlock();
  std::string record;
  ASSERT_EQ(a.Open(path_), 0);
  ASSERT_EQ(a.Get(kOpGetEqual, 0, &record, "B"), 0);
  std::string update = Record('B', "aa");
  update[5] = '!';  // outside the keys: the record stays where the seek found it
  ASSERT_EQ(a.Call(kOpUpdate, update), 0);
  ASSERT_EQ(write(changed[1], "c", 1), 1);
  std::string report(64, '\0');
  const ssize_t n = read(given[0], report.data(), report.size());
  report.resize(n > 0 ? static_cast<size_t>(n) : 0);
  EXPECT_EQ(report, "0 " + update);
  EXPECT_EQ(a.Get(kOpGetEqual + kLockBias, 0, &record, "B"), kStatusRecordLocked);
  close(sought[0]);
  close(given[0]);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, EngineContractTest,
                         ::testing::Values(Kind::kLocal, Kind::kServer), testing::KindName);

}  // namespace
}  // namespace texlista::recordmanager::postgres
