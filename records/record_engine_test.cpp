// The record layer over the real engine: a texts file created from its definition, filled, and
// read by key, by steps and by position.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "recordmanager/sqlite/engine_record_manager.h"
#include "recordmanager/protocol.h"
#include "records/record_files.h"
#include "records/record_files_test_rig.h"

namespace texlista::records {
namespace {

namespace rm = recordmanager;

// The file number the fixture opens the texts file under; every call below addresses the file by
// it.
constexpr int16_t kTexts = 60;

// Builds a 56-byte record as inserted: the name padded with blanks to 8 bytes, which is key 0's
// one segment, then a description padded to the record length. For example, "BETA" gives "BETA
// description of BETA" followed by blanks to byte 56.
std::string Record(std::string_view name) {
  std::string record(name);
  record.resize(8, ' ');
  record += "description of " + std::string(name);
  record.resize(56, ' ');
  return record;
}

// Each test starts with a real engine file in a temporary directory, created through
// OpenRecordFile from its definition, and three records ALFA, BETA and GAMMA already inserted.
class RecordEngineTest : public ::testing::Test {
 protected:
  RecordEngineTest() : settings_(RigSettings(dir_, "CAT")) {
    // 56-byte records with one key: a single 8-byte segment at position 1, with no flags.
    const std::string layout = testing::FileSpecificationBytes(56, {{{1, 8, 0}}});
    // The definition is the specification preceded by its length as a little-endian word, the form
    // CreateFromDefinition reads from ddf.
    dir_.Write("ddf/Textos.xdf",
               std::string{static_cast<char>(layout.size()), static_cast<char>(layout.size() >> 8)} +
                   layout);
    std::filesystem::create_directories(dir_.Path() / "DADES");
    // Dots mark the area as untouched, so a test can tell a read that copied a record from one
    // that left the area alone.
    area_.fill('.');
    // The .dat file does not exist yet, so this open goes through Create from the definition
    // written above and then opens the file again.
    EXPECT_EQ(files_.OpenRecordFile(kTexts, settings_.RootDir + "DADES\\Textos", area_), 0);
    Insert({"ALFA", "BETA", "GAMMA"});
  }
  ~RecordEngineTest() override { files_.CloseAllRecordFiles(); }

  // Inserts records through the engine directly, with a position block of its own, so RecordFiles,
  // which only reads, sees them as another program's data.
  void Insert(std::initializer_list<std::string_view> names) {
    std::array<char, 128> block{};
    std::string path = settings_.RootDir + "DADES\\Textos.dat";
    std::array<char, 256> key{};
    // The key area starts zeroed, so the copied path ends with a zero byte, as the open expects.
    path.copy(key.data(), path.size());
    uint32_t length = 0;
    char owner = 0;
    ASSERT_EQ(engine_.Call(rm::kOpOpen, block.data(), &owner, &length, key.data(),
                           static_cast<uint8_t>(path.size()), 0),
              0);
    for (std::string_view name : names) {
      std::string record = Record(name);
      length = static_cast<uint32_t>(record.size());
      ASSERT_EQ(engine_.Call(rm::kOpInsert, block.data(), record.data(), &length, key.data(),
                             255, 0),
                0);
    }
    length = 0;
    // The close status is not checked; the records are already in the file.
    engine_.Call(rm::kOpClose, block.data(), &owner, &length, key.data(), 0, 0);
  }

  std::string Area() const { return std::string(area_.data(), area_.size()); }

  testing::TempDir dir_;
  session::SessionSettings settings_;
  console::MemoryConsole console_;
  console::Screen screen_{console_, settings_};
  rm::sqlite::EngineRecordManager engine_;
  RecordFiles files_{engine_, screen_, settings_};
  std::array<char, 56> area_;
};

// Mode 0 wants the whole 8-byte key, mode 1 the first key greater or equal, and mode -1 the last
// key less or equal. "C" padded with zeros sorts after BETA and before GAMMA, so the mode -1
// search finds BETA. No key is at least "Z", so that search ends the file and copies nothing.
TEST_F(RecordEngineTest, FindRecordByKeyModes) {
  struct Case {
    std::string_view Text;
    int16_t Mode;
    int16_t Status;
    std::string_view Found;  // empty: the area keeps what it held
  };
  const Case cases[] = {
      {"BETA    ", 0, 0, "BETA"},
      {"BETA", 0, rm::kStatusKeyNotFound, ""},  // completed with zero bytes: no exact match
      {"BET", 1, 0, "BETA"},
      {"C", -1, 0, "BETA"},
      {"ALFA    ", -1, 0, "ALFA"},
      {"Z", 1, rm::kStatusEndOfFile, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    // The area is reset to dots for each case, so an empty Found checks that a failed read copied
    // nothing.
    area_.fill('.');
    EXPECT_EQ(files_.FindRecordByKey(kTexts, 0, c.Text, c.Mode), c.Status);
    EXPECT_EQ(Area(), c.Found.empty() ? std::string(56, '.') : Record(c.Found));
  }
}

TEST_F(RecordEngineTest, APositionReadBackPutsTheFileOnItsRecordAgain) {
  // "BET" with mode 1 lands on BETA, the first key at or after it; its physical position is then
  // kept to come back to.
  ASSERT_EQ(files_.FindRecordByKey(kTexts, 0, "BET", 1), 0);
  const int32_t beta = files_.RecordPosition(kTexts, 0);
  ASSERT_NE(beta, 0);
  EXPECT_EQ(files_.MoveRecords(kTexts, -1), 0);
  EXPECT_EQ(Area(), Record("ALFA"));
  EXPECT_EQ(files_.MoveRecords(kTexts, 2), 0);
  EXPECT_EQ(Area(), Record("GAMMA"));

  // Reading by position must also restore the current key value, or the next step would continue
  // from GAMMA rather than from BETA.
  EXPECT_EQ(files_.RecordPosition(kTexts, beta), 0);
  EXPECT_EQ(Area(), Record("BETA"));
  // Slot 40 is the only slot in use, because files take the free slots from 40 downward.
  EXPECT_EQ(files_.Slot(40).KeyValue, "BETA    ");
  EXPECT_EQ(files_.MoveRecords(kTexts, 1), 0);  // the key goes on from there
  EXPECT_EQ(Area(), Record("GAMMA"));
  EXPECT_EQ(files_.MoveRecords(kTexts, 1), rm::kStatusEndOfFile);
}

// Each case positions on From, looks Count records away and compares that record's key with Bound.
// After every case the area and the key value must be those of From, not of the record it looked
// at.
TEST_F(RecordEngineTest, RangeLookAheadLooksWithoutMoving) {
  struct Case {
    std::string_view From;
    int16_t Count;
    std::string_view Bound;
    int16_t Expected;
  };
  const Case cases[] = {
      {"GAMMA", 1, "ZZZZZZZZ", 0},  // nothing after the last record
      {"GAMMA", -1, "ALFA", -1},    // BETA is at least ALFA
      {"GAMMA", -2, "BETA", 0},     // ALFA is before BETA
      {"ALFA", 1, "BETA    ", -1},
      {"ALFA", 2, "BETA    ", 0},
      {"ALFA", 1, "BET", -1},       // compared as far as the bound goes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.From << " " << c.Count << " " << c.Bound);
    // The key value is saved after positioning, so the check below can show that the look-ahead
    // left it as it was.
    ASSERT_EQ(files_.FindRecordByKey(kTexts, 0, c.From, 1), 0);
    const std::string key = files_.Slot(40).KeyValue;
    EXPECT_EQ(files_.RangeLookAhead(kTexts, c.Count, c.Bound), c.Expected);
    EXPECT_EQ(Area(), Record(c.From));
    EXPECT_EQ(files_.Slot(40).KeyValue, key);
  }
}

}  // namespace
}  // namespace texlista::records
