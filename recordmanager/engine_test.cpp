#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "recordmanager/sqlite/sqlite_store.h"
#include "recordmanager/engine_test_util.h"
#include "recordmanager/protocol.h"
#include "recordmanager/sqlite/verify.h"
#include "testing/temp_dir.h"

namespace texlista::recordmanager {
namespace {

using sqlite::VerifyRecordFile;

using testing::Block;
using testing::Specification;

// Records of 12 bytes: 0-1 a little-endian number (binary key 0, unique), 2-5 a name
// (case-insensitive, duplicates: key 1), 6 a grade (descending, duplicates: key 2), 7-8 a code
// under the alternate table, which ranks '9' first (duplicates: key 3), 9-11 padding.
std::string AlternateTable() {
  std::string table(256, '\0');
  for (int i = 0; i < 256; ++i) table[i] = char(i);
  table['9'] = 1;
  return table;
}

std::string FileSpec() {
  return Specification(12, {{{1, 2, kSegmentBinary}},
                            {{3, 4, kSegmentDuplicates | kSegmentCaseInsensitive | kSegmentModifiable}},
                            {{7, 1, kSegmentDuplicates | kSegmentDescending}},
                            {{8, 2, kSegmentDuplicates | kSegmentAlternate}}},
                       AlternateTable());
}

std::string Record(uint16_t number, const std::string& name, char grade, const std::string& code) {
  std::string r;
  r.push_back(char(number & 0xFF));
  r.push_back(char(number >> 8));
  r += name + grade + code + "...";
  return r;
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.Prefix() + "Finques.dat";
    ASSERT_EQ(block_.Create(path_, FileSpec()), 0);
    ASSERT_EQ(block_.Open(path_), 0);
    // Positions 1..6 in this order.
    for (const std::string& r : records_) ASSERT_EQ(block_.Insert(r), 0);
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
  std::string path_;
  Block block_;
  std::vector<std::string> records_ = {
      Record(300, "pere", 'B', "12"), Record(2, "ANNA", 'A', "90"), Record(256, "Pere", 'C', "12"),
      Record(1, "\x82mil", 'B', "99"),  // 0x82 is é; it upper-cases to 0x90, after the letters
      Record(7, "anna", 'B', "12"), Record(9, "PERE", 'A', "55")};
};

TEST_F(EngineTest, KeysOrderByTheirCollationAndDuplicatesByPosition) {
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

TEST_F(EngineTest, KeyedReadsFindTheirRecords) {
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

TEST_F(EngineTest, NextAndPreviousFollowTheLastReadKey) {
  std::string record;
  Block other;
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

TEST_F(EngineTest, ShortDataBufferTruncates) {
  std::string record;
  EXPECT_EQ(block_.Get(kOpGetFirst, 0, &record, {}, 5), kStatusDataBufferTooShort);
  EXPECT_EQ(record, records_[3].substr(0, 5));
  EXPECT_EQ(block_.Get(kOpGetNext, 0, &record), 0);  // and it did become the current record
  EXPECT_EQ(PositionOf(record), 2u);
}

TEST_F(EngineTest, StatGivesTheSpecificationWithCounts) {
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

TEST_F(EngineTest, WritesKeepKeysAndCounts) {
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

TEST_F(EngineTest, AbortedTransactionLeavesTheFileAsItWas) {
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
TEST_F(EngineTest, CountsInsideATransaction) {
  auto counts = [](Block& b) {
    std::string stat(1536, ' ');
    EXPECT_EQ(b.Call(kOpStat, stat), 0);
    return std::vector<uint32_t>{Load32(stat.data() + 6), Load32(stat.data() + 16 + 16 + 6)};
  };
  Block other;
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

  // Deleting the highest position hands it out again, as outside a transaction.
  ASSERT_EQ(block_.Get(kOpGetEqual, 0, &record, std::string("\x51\0", 2)), 0);
  ASSERT_EQ(block_.Call(kOpDelete, none, 0), 0);
  ASSERT_EQ(block_.Insert(Record(83, "nou2", 'A', "00")), 0);
  record.assign(4, '\0');
  ASSERT_EQ(block_.Call(kOpGetPosition, record), 0);
  EXPECT_EQ(Load32(record.data()), 8u);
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

TEST_F(EngineTest, StatusesOfMisuse) {
  Block closed;
  std::string data(1536, '\0');
  EXPECT_EQ(closed.Call(kOpGetFirst, data), kStatusFileNotOpen);
  EXPECT_EQ(block_.Call(99, data), kStatusInvalidOperation);
  EXPECT_EQ(block_.Call(kOpGetPosition + kLockBias, data), kStatusInvalidOperation);
  EXPECT_EQ(block_.Get(kOpGetFirst, 4, nullptr), kStatusInvalidKeyNumber);
  EXPECT_EQ(block_.Get(kOpGetFirst, -1, nullptr), kStatusInvalidKeyNumber);

  Block reader;
  ASSERT_EQ(reader.Open(path_, kOpenReadOnly), 0);
  EXPECT_EQ(reader.Insert(Record(40, "abcd", 'A', "00")), kStatusAccessDenied);
  EXPECT_EQ(reader.Get(kOpGetFirst, 0, nullptr), 0);
  EXPECT_EQ(reader.Call(kOpDelete, data), kStatusAccessDenied);
  EXPECT_EQ(reader.Close(), 0);
  EXPECT_EQ(reader.Call(kOpGetFirst, data), kStatusFileNotOpen);

  Block missing;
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

// The check, after a write through the engine, of a file changed behind its back: a key column,
// a record byte outside the keys (the padding at 10), and the same in a file made before record
// checksums were kept, which the check can only pass and say so.
TEST_F(EngineTest, VerifyFindsChangedKeysAndChangedRecords) {
  std::string record;
  ASSERT_EQ(block_.Get(kOpGetEqual, 1, &record, "ANNA"), 0);
  std::string changed = Record(2, "ZOE ", 'A', "90");
  ASSERT_EQ(block_.Call(kOpUpdate, changed, 1), 0);
  ASSERT_EQ(block_.Close(), 0);
  const struct {
    const char* Sql;
    int16_t Status;
    const char* Report;
  } cases[] = {
      {"", kStatusSuccess, "6 records, 4 keys: sound\n"},
      {"UPDATE records SET k1 = x'41414141' WHERE position = 3", kStatusIoError,
       "record 3: key 1 does not match the record"},
      {"UPDATE records SET data = CAST(substr(data, 1, 9) || x'2D' || substr(data, 11) AS BLOB) "
       "WHERE position = 2", kStatusIoError, "record 2: its bytes do not match its checksum"},
      {"ALTER TABLE records DROP COLUMN checksum;"
       "UPDATE records SET data = CAST(substr(data, 1, 9) || x'2D' || substr(data, 11) AS BLOB) "
       "WHERE position = 2", kStatusSuccess,
       "6 records, 4 keys: sound\nthe file keeps no record checksums"},
  };
  const std::string pristine = dir_.Prefix() + "pristine.dat";
  std::filesystem::copy_file(path_, pristine);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sql);
    std::filesystem::copy_file(pristine, path_, std::filesystem::copy_options::overwrite_existing);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, c.Sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    std::string report;
    EXPECT_EQ(VerifyRecordFile(path_, &report), c.Status);
    EXPECT_NE(report.find(c.Report), std::string::npos) << report;
  }
  // A file without checksums is still written as it is.
  ASSERT_EQ(block_.Open(path_), 0);
  EXPECT_EQ(block_.Insert(Record(11, "nou ", 'A', "00")), 0);
  ASSERT_EQ(block_.Get(kOpGetEqual, 1, &record, "NOU "), 0);
  changed = Record(11, "NOUS", 'A', "00");
  EXPECT_EQ(block_.Call(kOpUpdate, changed, 1), 0);
}

// Files whose key index was damaged (kept with the fuzzing inputs): a walk along the key stops
// at the third record without an error from the storage. It must end with the damaged-file
// status, in either direction, and never as a file of three records.
TEST(EngineDamageTest, AWalkAlongADamagedIndexEndsWithTheDamagedStatus) {
  texlista::testing::TempDir dir;
  const std::filesystem::path corpus =
      std::filesystem::path(TEXLISTA_SOURCE_ROOT) / "fuzz/corpus/record_file_fuzz";
  const struct {
    const char* File;
    int16_t End;
  } cases[] = {{"DepartaV.dat", kStatusEndOfFile},
               {"index-lost-rows.dat", kStatusIoError},
               {"rows-out-of-order.dat", kStatusIoError}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    const std::string path = dir.Prefix() + c.File;
    std::filesystem::copy_file(corpus / c.File, path);
    Block b;
    ASSERT_EQ(b.Open(path, kOpenReadOnly), 0);
    for (const bool backward : {false, true}) {
      std::string record;
      int read = 0;
      int16_t status = b.Get(backward ? kOpGetLast : kOpGetFirst, 0, &record);
      for (; status == 0 && read <= 6; ++read) {
        status = b.Get(backward ? kOpGetPrevious : kOpGetNext, 0, &record);
      }
      EXPECT_EQ(status, c.End) << "backward " << backward << ", read " << read;
      if (c.End == kStatusEndOfFile) {
        EXPECT_EQ(read, 6);
      }
    }
  }
}

TEST(EngineCreateTest, SpecificationIsChecked) {
  using S = testing::SegmentSpec;
  const struct {
    std::string FileSpec;
    int16_t Status;
  } cases[] = {
      {Specification(3, {{S{1, 2, 0}}}), kStatusInvalidRecordLength},
      {Specification(4097, {{S{1, 2, 0}}}), kStatusInvalidRecordLength},
      {Specification(10, {{S{1, 2, 0}}}, {}, 1000), kStatusInvalidPageSize},
      {Specification(10, {{S{1, 2, 0}}}, {}, 4608), kStatusInvalidPageSize},
      {Specification(10, {}), kStatusInvalidKeyLength},
      {Specification(10, std::vector<std::vector<S>>(25, {S{1, 2, 0}})), kStatusInvalidKeyLength},
      {Specification(10, {{S{0, 2, 0}}}), kStatusInvalidKeyPosition},
      {Specification(10, {{S{9, 3, 0}}}), kStatusInvalidKeyPosition},
      {Specification(10, {{S{1, 0, 0}}}), kStatusInvalidKeyLength},
      {Specification(400, {{S{1, 200, 0}, S{201, 100, 0}}}), kStatusInvalidKeyLength},
      {Specification(10, {{S{1, 2, kSegmentAlternate}}}), kStatusCreateFailed},  // table missing
      {Specification(10, {{S{1, 2, 0}}, {S{3, 2, 1}}}), 0},
  };
  texlista::testing::TempDir dir;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    std::string file_spec = cases[i].FileSpec;
    Block b;
    b.key = dir.Prefix() + "F" + std::to_string(i) + ".dat";
    const uint8_t length = uint8_t(b.key.size());
    b.key.resize(255, '\0');
    // Exactly the bytes announced: a missing collating table must not be read from padding.
    EXPECT_EQ(b.Call(kOpCreate, file_spec, -1, length), cases[i].Status);
  }
  std::string flags = Specification(10, {{S{1, 2, 0}}});
  flags[10] = 1;
  Block b;
  EXPECT_EQ(b.Create(dir.Prefix() + "G.dat", flags), kStatusInvalidPageSize);
}

TEST(EngineOwnerTest, OwnerNameIsCheckedWhenTheFileHasOne) {
  texlista::testing::TempDir dir;
  const std::string path = dir.Prefix() + "Textos.dat";
  Block b;
  ASSERT_EQ(b.Create(path, Specification(10, {{{1, 8, 0}}})), 0);
  EXPECT_EQ(b.Open(path, 0, "ABCD"), 0);  // no owner: any name
  std::string owner = std::string("KIV1") + '\0';
  ASSERT_EQ(b.Call(kOpSetOwner, owner), 0);
  Block other;
  EXPECT_EQ(other.Open(path, 0, "ABCD"), kStatusWrongOwner);
  EXPECT_EQ(other.Open(path, 0, ""), kStatusWrongOwner);
  EXPECT_EQ(other.Open(path, 0, "KIV1"), 0);
}

}  // namespace
}  // namespace texlista::recordmanager
