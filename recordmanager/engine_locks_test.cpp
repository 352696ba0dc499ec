// Locks between position blocks and between processes, and files that are not sound.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "recordmanager/engine_test_util.h"
#include "recordmanager/sqlite/verify.h"
#include "testing/temp_dir.h"

namespace texlista::recordmanager {
namespace {

using sqlite::VerifyRecordFile;

using testing::Block;
using testing::Specification;

// Each record starts with its one-character key, the only key: one byte at position 1. So
// Record('B') is found by key "B", and byte 7 lies outside the key.
std::string Record(char c) { return std::string(1, c) + "-record"; }

class EngineLockTest : public ::testing::Test {
 protected:
  // Every test starts from a closed file holding A, B and C, so no block holds a gate or record
  // lock when the test opens its own.
  void SetUp() override {
    path_ = dir_.Prefix() + "Departa.dat";
    Block b;
    ASSERT_EQ(b.Create(path_, Specification(8, {{{1, 1, 0}}})), 0);
    ASSERT_EQ(b.Open(path_), 0);
    for (char c : std::string("ABC")) ASSERT_EQ(b.Insert(Record(c)), 0);
    ASSERT_EQ(b.Close(), 0);
  }

  // Runs `body` in a child that reports "ready" through a pipe and then waits to be killed.
  pid_t Child(const std::function<bool()>& body) {
    // A child whose body failed is still started and waiting, so the caller must still Kill it.
    bool ready = false;
    const pid_t pid = recordmanager::testing::StartHoldingChild(body, &ready);
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(ready);
    return pid;
  }
  // SIGKILL ends the child without any Close. waitpid returns only once it has exited, so the
  // kernel has dropped its locks before the test checks again.
  static void Kill(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }

  texlista::testing::TempDir dir_;
  std::string path_;
};

TEST_F(EngineLockTest, TwoBlocksOfOneProcessConflict) {
  Block a, b;
  ASSERT_EQ(a.Open(path_), 0);
  ASSERT_EQ(b.Open(path_), 0);
  std::string record;
  // a holds B. b's plain GetFirst lands on A, and its locking GetNext onto B is refused.
  ASSERT_EQ(a.Get(kOpGetEqual + kLockBias, 0, &record, "B"), 0);
  ASSERT_EQ(b.Get(kOpGetFirst, 0, &record), 0);
  EXPECT_EQ(b.Get(kOpGetNext + kLockBias, 0, &record), kStatusRecordLocked);
  // Nothing read, nothing moved: the next plain step still lands on B, readable without a lock.
  EXPECT_EQ(b.Get(kOpGetNext, 0, &record), 0);
  EXPECT_EQ(record, Record('B'));
  std::string changed = Record('B');
  changed[7] = 'X';
  // An Update acts on b's current record, B, which a still holds.
  EXPECT_EQ(b.Call(kOpUpdate, changed), kStatusRecordLocked);
  // A block's next lock replaces its earlier one.
  ASSERT_EQ(a.Get(kOpGetNext + kLockBias, 0, &record), 0);
  EXPECT_EQ(b.Get(kOpGetEqual + kLockBias, 0, &record, "B"), 0);
  EXPECT_EQ(a.Get(kOpGetEqual + kLockBias, 0, &record, "B"), kStatusRecordLocked);
  std::string none;
  EXPECT_EQ(b.Call(kOpUnlock, none), 0);
  EXPECT_EQ(a.Get(kOpGetEqual + kLockBias, 0, &record, "B"), 0);
  // Closing a drops its locks along with its descriptor.
  EXPECT_EQ(a.Close(), 0);
  EXPECT_EQ(b.Get(kOpGetEqual + kLockBias, 0, &record, "B"), 0);

  Block exclusive;
  // An exclusive open needs the gate to itself and is refused while b shares it. Once held, it
  // turns away every other open, read-only included.
  EXPECT_EQ(exclusive.Open(path_, kOpenExclusive), kStatusFileInUse);
  ASSERT_EQ(b.Close(), 0);
  ASSERT_EQ(exclusive.Open(path_, kOpenExclusive), 0);
  EXPECT_EQ(a.Open(path_), kStatusFileInUse);
  EXPECT_EQ(a.Open(path_, kOpenReadOnly), kStatusFileInUse);
}

TEST_F(EngineLockTest, LocksOfAKilledProcessAreGone) {
  // The child locks C, the last record, and holds it until killed.
  const pid_t holder = Child([&] {
    Block b;
    std::string record;
    return b.Open(path_) == 0 && b.Get(kOpGetLast + kLockBias, 0, &record) == 0;
  });
  Block a;
  ASSERT_EQ(a.Open(path_), 0);
  std::string record;
  EXPECT_EQ(a.Get(kOpGetEqual + kLockBias, 0, &record, "C"), kStatusRecordLocked);
  EXPECT_EQ(a.Get(kOpGetEqual + kLockBias, 0, &record, "A"), 0);
  Kill(holder);
  // The child's descriptors ended with it, so C is free.
  EXPECT_EQ(a.Get(kOpGetEqual + kLockBias, 0, &record, "C"), 0);
  ASSERT_EQ(a.Close(), 0);

  const pid_t exclusive = Child([&] {
    Block b;
    return b.Open(path_, kOpenExclusive) == 0;
  });
  EXPECT_EQ(a.Open(path_), kStatusFileInUse);
  // The check is refused while another process holds the gate exclusively, just as an open is.
  EXPECT_EQ(VerifyRecordFile(path_, nullptr), kStatusFileInUse);
  Kill(exclusive);
  EXPECT_EQ(a.Open(path_), 0);
}

TEST_F(EngineLockTest, AKilledTransactionLeavesNoTrace) {
  // The child begins a transaction, inserts D and E, and is killed before ending it. The file must
  // still end at C and pass the check.
  const pid_t loader = Child([&] {
    Block b;
    std::string none;
    return b.Open(path_, kOpenExclusive) == 0 && b.Call(kOpBeginTransaction, none) == 0 &&
           b.Insert(Record('D')) == 0 && b.Insert(Record('E')) == 0;
  });
  Kill(loader);
  Block a;
  ASSERT_EQ(a.Open(path_), 0);
  std::string record;
  EXPECT_EQ(a.Get(kOpGetLast, 0, &record), 0);
  EXPECT_EQ(record, Record('C'));
  std::string report;
  EXPECT_EQ(VerifyRecordFile(path_, &report), 0) << report;
}

TEST_F(EngineLockTest, FilesThatAreNotSoundGiveAStatus) {
  std::string original;
  {
    std::ifstream in(path_, std::ios::binary);
    original.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(original.size(), 4096u);
  std::string garbage = original;
  // Keeps the first 4096 bytes and overwrites every later byte with a repeating pattern.
  for (size_t i = 4096; i < garbage.size(); ++i) garbage[i] = char(i * 7);
  const struct {
    const char* Name;
    std::string Content;
  } cases[] = {
      {"text", "this is not a record file\n"},
      {"empty", ""},
      {"header only", original.substr(0, 100)},
      {"truncated", original.substr(0, 1024 + 512)},
      {"garbage pages", garbage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = dir_.Write(std::string(c.Name) + ".dat", c.Content).string();
    Block b;
    const int16_t opened = b.Open(path);
    // A damaged file may still open when its start is intact.
    if (opened == 0) {
      // Damage that only shows when read must show as a status too.
      std::string record;
      const int16_t read = b.Get(kOpGetFirst, 0, &record);
      EXPECT_TRUE(read == kStatusIoError || read == kStatusEndOfFile) << read;
    } else {
      EXPECT_TRUE(opened == kStatusNotARecordFile || opened == kStatusIoError) << opened;
    }
    // The check must refuse every case, whether or not Open accepted the file.
    const int16_t verified = VerifyRecordFile(path, nullptr);
    EXPECT_TRUE(verified == kStatusNotARecordFile || verified == kStatusIoError) << verified;
  }
}

// Writes go through the current record of the block that makes them; another block's lock on that
// record, in this process or another, must turn them away and leave the record as it was.
TEST_F(EngineLockTest, ALockedRecordIsNeitherUpdatedNorDeletedThroughAnotherBlock) {
  // Walks key 0 with plain gets, which take no lock, joining each record with ';'.
  auto contents = [&](Block& reader) {
    std::string all, record;
    for (int16_t status = reader.Get(kOpGetFirst, 0, &record); status == 0;
         status = reader.Get(kOpGetNext, 0, &record)) {
      all += record + ";";
    }
    return all;
  };
  const std::string original = Record('A') + ";" + Record('B') + ";" + Record('C') + ";";
  const struct {
    int16_t Op;
    char Target;
  } cases[] = {{kOpUpdate, 'A'}, {kOpDelete, 'B'}, {kOpUpdate, 'C'}, {kOpDelete, 'C'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "operation " << c.Op << " on " << c.Target);
    // Each case uses fresh blocks, so holder's Close releases its lock before the next case.
    Block holder, writer;
    ASSERT_EQ(holder.Open(path_), 0);
    ASSERT_EQ(writer.Open(path_), 0);
    std::string record;
    ASSERT_EQ(holder.Get(kOpGetEqual + kLockBias, 0, &record, std::string(1, c.Target)), 0);
    // writer reads the same record without a lock. This succeeds and makes it the current record
    // that the write acts on.
    ASSERT_EQ(writer.Get(kOpGetEqual, 0, &record, std::string(1, c.Target)), 0);
    std::string changed = Record(c.Target);
    changed[7] = 'X';
    EXPECT_EQ(writer.Call(c.Op, changed), kStatusRecordLocked);
    // The refused write left every record unchanged, not only the target.
    EXPECT_EQ(contents(writer), original);
    ASSERT_EQ(holder.Close(), 0);
    ASSERT_EQ(writer.Close(), 0);
  }

  // The same against a lock held by another process.
  const pid_t other = Child([&] {
    Block b;
    std::string record;
    return b.Open(path_) == 0 && b.Get(kOpGetEqual + kLockBias, 0, &record, "B") == 0;
  });
  Block writer;
  ASSERT_EQ(writer.Open(path_), 0);
  std::string record;
  ASSERT_EQ(writer.Get(kOpGetEqual, 0, &record, "B"), 0);
  EXPECT_EQ(writer.Call(kOpDelete, record), kStatusRecordLocked);
  EXPECT_EQ(contents(writer), original);
  Kill(other);
  // Once the lock is gone the same delete goes through: the refusal was the lock's.
  ASSERT_EQ(writer.Get(kOpGetEqual, 0, &record, "B"), 0);
  EXPECT_EQ(writer.Call(kOpDelete, record), 0);
  EXPECT_EQ(contents(writer), Record('A') + ";" + Record('C') + ";");
}

}  // namespace
}  // namespace texlista::recordmanager
