// The reads, writes, transactions and statuses of the call on a file of four keys (binary,
// case-insensitive with duplicates, descending, an alternate collating table), run on both
// engines: the local one (SQLite files in a scratch folder) and the server one (the run's record
// server, files under a root that exists only as names). The local engine's own cases (its check,
// damaged files) are in recordmanager/engine_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "recordmanager/engine_test_util.h"
#include "recordmanager/postgres/both_engines_test_util.h"
#include "recordmanager/postgres/server_verify.h"
#include "recordmanager/protocol.h"
#include "recordmanager/sqlite/verify.h"
#include "testing/temp_dir.h"

namespace texlista::recordmanager::postgres {
namespace {

using recordmanager::testing::Block;
using recordmanager::testing::Specification;

using testing::Kind;
using testing::kServerRoot;

using recordmanager::testing::four_keys::FileSpec;
using recordmanager::testing::four_keys::Record;

class EngineSuiteTest : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    if (GetParam() == Kind::kServer) TEXLISTA_REQUIRE_RECORD_SERVER();
    manager_ = testing::ManagerOf(GetParam());
    path_ = testing::PathOn(GetParam(), dir_, "Finques.dat");
    block_ = NewBlock();
    ASSERT_EQ(block_.Create(path_, FileSpec()), 0);
    ASSERT_EQ(block_.Open(path_), 0);
    // Positions 1..6 in this order.
    for (const std::string& r : records_) ASSERT_EQ(block_.Insert(r), 0);
  }

  Block NewBlock() {
    Block b;
    b.manager = manager_.get();
    return b;
  }

  // The data utility's check of the test's file, on its engine.
  int16_t VerifyRecordFile(const std::string& path, std::string* report) {
    if (GetParam() == Kind::kLocal) return sqlite::VerifyRecordFile(path, report);
    return VerifyServerFile(testing::ServerConninfo(), kServerRoot, path, report);
  }

  // The positions read along `key` with Get First / Get Next, or Get Last / Get Previous.
  std::vector<uint32_t> Walk(Block& b, int8_t key, bool backward = false) {
    std::vector<uint32_t> positions;
    std::string record;
    int16_t status = b.Get(backward ? kOpGetLast : kOpGetFirst, key, &record);
    while (status == 0) {
      positions.push_back(PositionOf(record));
      status = b.Get(backward ? kOpGetPrevious : kOpGetNext, key, &record);
    }
    EXPECT_EQ(status, kStatusEndOfFile);
    return positions;
  }
  uint32_t PositionOf(const std::string& record) {
    return uint32_t(std::find(records_.begin(), records_.end(), record) - records_.begin()) + 1;
  }

  texlista::testing::TempDir dir_;
  std::unique_ptr<RecordManager> manager_;
  std::string path_;
  Block block_;
  std::vector<std::string> records_ = recordmanager::testing::four_keys::Records();
};

TEST_P(EngineSuiteTest, KeysOrderByTheirCollationAndDuplicatesByPosition) {
  const struct {
    int8_t Key;
    std::vector<uint32_t> Order;
  } cases[] = {
      {0, {4, 2, 5, 6, 3, 1}},  // numbers 1, 2, 7, 9, 256, 300: little-endian compared as numbers
      {1, {2, 5, 1, 3, 6, 4}},  // ANNA=anna, PERE=Pere=pere, then ÉMIL; duplicates by position
      {2, {3, 1, 4, 5, 2, 6}},  // C, B, B, B, A, A
      {3, {4, 2, 1, 3, 5, 6}},  // '9' ranks first under the table: 99 < 90 < 12 < 55
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Key));
    EXPECT_EQ(Walk(block_, c.Key), c.Order);
    std::vector<uint32_t> reversed(c.Order.rbegin(), c.Order.rend());
    EXPECT_EQ(Walk(block_, c.Key, true), reversed);
  }
}

TEST_P(EngineSuiteTest, KeyedReadsFindTheirRecords) {
  const struct {
    int16_t Op;
    int8_t Key;
    std::string Value;
    int16_t Status;
    uint32_t Position;
  } cases[] = {
      {kOpGetEqual, 1, "Pere", 0, 1},  // first duplicate in position order
      {kOpGetEqual, 1, "PERF", kStatusKeyNotFound, 0},
      {kOpGetEqual, 0, std::string("\x07\x00", 2), 0, 5},
      {kOpGetGreater, 1, "anna", 0, 1},  // past every ANNA
      {kOpGetGreaterOrEqual, 1, "ANN", 0, 2},  // completed with zero bytes
      {kOpGetLess, 1, "pere", 0, 5},
      {kOpGetLessOrEqual, 1, "pere", 0, 6},  // the last of the PEREs
      {kOpGetGreater, 1, "\x90MIL", kStatusEndOfFile, 0},
      {kOpGetLess, 1, "ANNA", kStatusEndOfFile, 0},
      // Get Equal finds no key, whether or not any key lies beyond the value.
      {kOpGetEqual, 1, "\xFE\xFE\xFE\xFE", kStatusKeyNotFound, 0},
      {kOpGetEqual, 0, "\xFF\xFF", kStatusKeyNotFound, 0},
      {kOpGetEqual, 1, std::string("\0\0\0\0", 4), kStatusKeyNotFound, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    std::string record;
    EXPECT_EQ(block_.Get(c.Op, c.Key, &record, c.Value), c.Status);
    if (c.Status == 0) {
      EXPECT_EQ(PositionOf(record), c.Position);
      // The key buffer holds the record's key in its raw form.
      EXPECT_EQ(block_.key.substr(0, c.Key == 0 ? 2 : 4), records_[c.Position - 1].substr(c.Key == 0 ? 0 : 2, c.Key == 0 ? 2 : 4));
    }
  }
}

TEST_P(EngineSuiteTest, NextAndPreviousFollowTheLastReadKey) {
  std::string record;
  Block other = NewBlock();
  ASSERT_EQ(other.Open(path_), 0);
  EXPECT_EQ(other.Get(kOpGetNext, 0, &record), kStatusNoCurrentRecord);
  EXPECT_EQ(other.Get(kOpGetPosition, 0, &record), kStatusNoCurrentRecord);
  ASSERT_EQ(other.Get(kOpGetEqual, 1, &record, "pere"), 0);
  EXPECT_EQ(other.Get(kOpGetNext, 0, &record), kStatusDifferentKeyNumber);
  // A short key length on Get Next is fine: the block knows where it stands.
  other.key.assign(255, '\0');
  EXPECT_EQ(other.Get(kOpGetNext, 1, &record), 0);
  EXPECT_EQ(PositionOf(record), 3u);
  EXPECT_EQ(other.Get(kOpGetPosition, 0, &record), 0);
  EXPECT_EQ(Load32(record.data()), 3u);
  // A failed read leaves the current record where it was.
  EXPECT_EQ(other.Get(kOpGetEqual, 1, &record, "ZZZZ"), kStatusKeyNotFound);
  EXPECT_EQ(other.Get(kOpGetPrevious, 1, &record), 0);
  EXPECT_EQ(PositionOf(record), 1u);

  // Get Direct continues along the key it names.
  std::string direct(1536, '\0');
  Store32(direct.data(), 6);
  EXPECT_EQ(other.Call(kOpGetDirect, direct, 2), 0);
  EXPECT_EQ(direct.substr(0, other.length), records_[5]);
  EXPECT_EQ(other.Get(kOpGetPrevious, 2, &record), 0);
  EXPECT_EQ(PositionOf(record), 2u);
  Store32(direct.data(), 99);
  EXPECT_EQ(other.Call(kOpGetDirect, direct, 2), kStatusNoRecordAtPosition);
}

TEST_P(EngineSuiteTest, ShortDataBufferTruncates) {
  std::string record;
  EXPECT_EQ(block_.Get(kOpGetFirst, 0, &record, {}, 5), kStatusDataBufferTooShort);
  EXPECT_EQ(record, records_[3].substr(0, 5));
  EXPECT_EQ(block_.Get(kOpGetNext, 0, &record), 0);  // and it did become the current record
  EXPECT_EQ(PositionOf(record), 2u);
}

TEST_P(EngineSuiteTest, StatGivesTheSpecificationWithCounts) {
  std::string stat(1536, ' ');
  ASSERT_EQ(block_.Call(kOpStat, stat), 0);
  const std::string file_spec = FileSpec();
  ASSERT_EQ(block_.length, file_spec.size());
  EXPECT_EQ(Load16(stat.data()), 12);
  EXPECT_EQ(Load32(stat.data() + 6), 6u);
  const uint32_t unique[] = {6, 3, 3, 4};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(Load32(stat.data() + 16 + 16 * k + 6), unique[k]) << k;
  EXPECT_EQ(stat.substr(16 + 64, file_spec.size() - 80), file_spec.substr(16 + 64));  // the collating table
  std::string short_buffer(10, ' ');
  EXPECT_EQ(block_.Call(kOpStat, short_buffer), kStatusDataBufferTooShort);
}

TEST_P(EngineSuiteTest, WritesKeepKeysAndCounts) {
  std::string record;
  EXPECT_EQ(block_.Insert(Record(2, "zoe ", 'A', "00")), kStatusDuplicateKey);
  EXPECT_EQ(block_.Insert(Record(2, "zoe ", 'A', "00") + "x"), kStatusInvalidRecordLength);
  EXPECT_EQ(block_.Insert("short"), kStatusDataBufferTooShort);

  // Update: the name may change, the number (not modifiable) may not.
  ASSERT_EQ(block_.Get(kOpGetEqual, 1, &record, "ANNA"), 0);
  std::string changed = Record(2, "ZOE ", 'A', "90");
  EXPECT_EQ(block_.Call(kOpUpdate, changed, 1), 0);
  std::string renumbered = Record(3, "ZOE ", 'A', "90");
  EXPECT_EQ(block_.Call(kOpUpdate, renumbered, 1), kStatusKeyNotModifiable);
  ASSERT_EQ(block_.Get(kOpGetNext, 1, &record), 0);  // moved: only ÉMIL comes after ZOE
  EXPECT_EQ(PositionOf(record), 4u);

  // Delete keeps the place: Get Next goes on from where the record stood.
  ASSERT_EQ(block_.Get(kOpGetEqual, 1, &record, "PERE"), 0);
  std::string none;
  EXPECT_EQ(block_.Call(kOpDelete, none, 1), 0);
  EXPECT_EQ(block_.Get(kOpGetPosition, 1, &record), kStatusNoCurrentRecord);
  EXPECT_EQ(block_.Get(kOpGetNext, 1, &record), 0);
  EXPECT_EQ(PositionOf(record), 3u);

  std::string report;
  EXPECT_EQ(VerifyRecordFile(path_, &report), 0) << report;
  std::string stat(1536, ' ');
  ASSERT_EQ(block_.Call(kOpStat, stat), 0);
  EXPECT_EQ(Load32(stat.data() + 6), 5u);
  EXPECT_EQ(Load32(stat.data() + 16 + 16 + 6), 4u);  // anna, pere, zoe, émil
}

TEST_P(EngineSuiteTest, AbortedTransactionLeavesTheFileAsItWas) {
  std::string none;
  ASSERT_EQ(block_.Call(kOpBeginTransaction, none), 0);
  EXPECT_EQ(block_.Call(kOpBeginTransaction, none), kStatusInvalidOperation);
  ASSERT_EQ(block_.Insert(Record(77, "nou ", 'A', "00")), 0);
  std::string record;
  EXPECT_EQ(block_.Get(kOpGetEqual, 1, &record, "NOU "), 0);  // seen inside
  EXPECT_EQ(block_.Insert(Record(77, "nou ", 'A', "00")), kStatusDuplicateKey);
  ASSERT_EQ(block_.Call(kOpAbortTransaction, none), 0);
  EXPECT_EQ(block_.Get(kOpGetEqual, 1, &record, "NOU "), kStatusKeyNotFound);
  EXPECT_EQ(Walk(block_, 0).size(), 6u);
  EXPECT_EQ(block_.Call(kOpEndTransaction, none), kStatusInvalidOperation);

  ASSERT_EQ(block_.Call(kOpBeginTransaction, none), 0);
  ASSERT_EQ(block_.Insert(Record(78, "nou ", 'A', "00")), 0);
  ASSERT_EQ(block_.Call(kOpEndTransaction, none), 0);
  EXPECT_EQ(Walk(block_, 0).size(), 7u);
  std::string report;
  EXPECT_EQ(VerifyRecordFile(path_, &report), 0) << report;
}

// Inside a transaction the counts are written only at its end: Stat on the block must see its
// own writes, other blocks only what is committed, and failed or aborted writes move nothing.
TEST_P(EngineSuiteTest, CountsInsideATransaction) {
  auto counts = [](Block& b) {
    std::string stat(1536, ' ');
    EXPECT_EQ(b.Call(kOpStat, stat), 0);
    return std::vector<uint32_t>{Load32(stat.data() + 6), Load32(stat.data() + 16 + 16 + 6)};
  };
  Block other = NewBlock();
  ASSERT_EQ(other.Open(path_), 0);
  std::string none;
  std::string record;
  ASSERT_EQ(block_.Call(kOpBeginTransaction, none), 0);
  ASSERT_EQ(block_.Insert(Record(80, "nou ", 'A', "00")), 0);   // a new name
  ASSERT_EQ(block_.Insert(Record(81, "ANNA", 'A', "00")), 0);   // a name already there
  EXPECT_EQ(block_.Insert(Record(81, "zoe ", 'A', "00")), kStatusDuplicateKey);
  ASSERT_EQ(block_.Get(kOpGetEqual, 1, &record, "NOU "), 0);
  std::string renumbered = Record(82, "ZOE ", 'A', "00");
  EXPECT_EQ(block_.Call(kOpUpdate, renumbered, 1), kStatusKeyNotModifiable);
  EXPECT_EQ(counts(block_), (std::vector<uint32_t>{8, 4}));
  EXPECT_EQ(counts(other), (std::vector<uint32_t>{6, 3}));

  // A new record's position lies above every one in use, and inside a transaction each engine
  // hands it out as it does outside one: the local engine takes the deleted highest again (8),
  // the server never hands out a position twice (9).
  ASSERT_EQ(block_.Get(kOpGetEqual, 0, &record, std::string("\x51\0", 2)), 0);
  ASSERT_EQ(block_.Call(kOpDelete, none, 0), 0);
  ASSERT_EQ(block_.Insert(Record(83, "nou2", 'A', "00")), 0);
  record.assign(4, '\0');
  ASSERT_EQ(block_.Call(kOpGetPosition, record), 0);
  EXPECT_EQ(Load32(record.data()), GetParam() == Kind::kLocal ? 8u : 9u);
  ASSERT_EQ(block_.Call(kOpAbortTransaction, none), 0);
  EXPECT_EQ(counts(block_), (std::vector<uint32_t>{6, 3}));

  ASSERT_EQ(block_.Call(kOpBeginTransaction, none), 0);
  ASSERT_EQ(block_.Insert(Record(80, "nou ", 'A', "00")), 0);
  ASSERT_EQ(block_.Call(kOpEndTransaction, none), 0);
  EXPECT_EQ(counts(other), (std::vector<uint32_t>{7, 4}));
  ASSERT_EQ(block_.Insert(Record(84, "nou3", 'A', "00")), 0);  // a write of its own
  EXPECT_EQ(counts(other), (std::vector<uint32_t>{8, 5}));
  std::string report;
  EXPECT_EQ(VerifyRecordFile(path_, &report), 0) << report;
}

TEST_P(EngineSuiteTest, StatusesOfMisuse) {
  Block closed = NewBlock();
  std::string data(1536, '\0');
  EXPECT_EQ(closed.Call(kOpGetFirst, data), kStatusFileNotOpen);
  EXPECT_EQ(block_.Call(99, data), kStatusInvalidOperation);
  EXPECT_EQ(block_.Call(kOpGetPosition + kLockBias, data), kStatusInvalidOperation);
  EXPECT_EQ(block_.Get(kOpGetFirst, 4, nullptr), kStatusInvalidKeyNumber);
  EXPECT_EQ(block_.Get(kOpGetFirst, -1, nullptr), kStatusInvalidKeyNumber);

  Block reader = NewBlock();
  ASSERT_EQ(reader.Open(path_, kOpenReadOnly), 0);
  EXPECT_EQ(reader.Insert(Record(40, "abcd", 'A', "00")), kStatusAccessDenied);
  EXPECT_EQ(reader.Get(kOpGetFirst, 0, nullptr), 0);
  EXPECT_EQ(reader.Call(kOpDelete, data), kStatusAccessDenied);
  EXPECT_EQ(reader.Close(), 0);
  EXPECT_EQ(reader.Call(kOpGetFirst, data), kStatusFileNotOpen);

  Block missing = NewBlock();
  EXPECT_EQ(missing.Open(dir_.Prefix() + "Cap.dat"), kStatusFileNotFound);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "Cap.dat"));
  EXPECT_EQ(missing.Open(dir_.Prefix()), kStatusNotARecordFile);
  EXPECT_EQ(missing.Create(path_, FileSpec()), kStatusFileExists);
  EXPECT_EQ(missing.Create(path_, FileSpec(), 0), kStatusFileInUse);  // open elsewhere

  // Reset closes every file of the process.
  EXPECT_EQ(missing.Call(kOpReset, data), 0);
  EXPECT_EQ(block_.Call(kOpGetFirst, data), kStatusFileNotOpen);
  ASSERT_EQ(missing.Create(path_, FileSpec(), 0), 0);  // now it may be replaced
  ASSERT_EQ(missing.Open(path_), 0);
  EXPECT_EQ(missing.Get(kOpGetFirst, 0, nullptr), kStatusEndOfFile);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, EngineSuiteTest,
                         ::testing::Values(Kind::kLocal, Kind::kServer), testing::KindName);

}  // namespace
}  // namespace texlista::recordmanager::postgres
