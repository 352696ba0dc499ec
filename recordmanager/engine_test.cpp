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

using testing::four_keys::FileSpec;
using testing::four_keys::Record;

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.Prefix() + "Finques.dat";
    ASSERT_EQ(block_.Create(path_, FileSpec()), 0);
    ASSERT_EQ(block_.Open(path_), 0);
    // Positions 1..6 in this order.
    for (const std::string& r : records_) ASSERT_EQ(block_.Insert(r), 0);
  }

  texlista::testing::TempDir dir_;
  std::string path_;
  Block block_;
  std::vector<std::string> records_ = testing::four_keys::Records();
};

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
