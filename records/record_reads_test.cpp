/*
 * Drives RecordFiles' reads through the test rig and checks what the recording record manager was
 * sent. Each test queues replies per operation code, makes one read, then compares the operations,
 * key bytes and data lengths sent, the 56-byte caller area, the slot's key value, sleeps and
 * screens. The fixture opens file 60 against a default Stat reply giving its layout, then clears
 * the call log. Replies are used in the order queued.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "recordmanager/protocol.h"
#include "records/record_files.h"
#include "records/record_files_test_rig.h"

namespace texlista::records {
namespace {

namespace rm = recordmanager;
using testing::FileSpecificationBytes;
using testing::RecordCall;
using testing::RecordReply;

constexpr int16_t kTexts = 60;
// The texts file: 56-byte records, key 0 the 8-byte name, key 1 a 2-byte binary number.
const std::string kLayout =
    FileSpecificationBytes(56, {{{1, 8, 0}}, {{49, 2, rm::kSegmentBinary}}});

class RecordReadsTest : public ::testing::Test {
 protected:
  // The area is filled with dots before opening, so any byte a read leaves alone shows as '.'.
  explicit RecordReadsTest(std::string language = "CAT") : rig_(std::move(language)) {
    rig_.manager.SetDefault(rm::kOpStat, {0, kLayout, {}});
    area_.fill('.');
    EXPECT_EQ(rig_.files.OpenRecordFile(kTexts, "DADES\\Textos", area_), 0);
    rig_.manager.ClearCalls();
  }

  std::string Area() const { return std::string(area_.data(), area_.size()); }
  // The fixture's file is expected in slot 40; a second file opened later takes 39.
  const FileSlot& Slot() const { return rig_.files.Slot(40); }
  std::vector<int16_t> Reads() const {
    std::vector<int16_t> reads;
    for (int16_t op : rig_.manager.Operations()) {
      if (op != rm::kOpStat) reads.push_back(op);
    }
    return reads;
  }

  RecordFilesRig rig_;
  std::array<char, 56> area_;
};

TEST_F(RecordReadsTest, FindRecordByKeyFitsTheKeyTextAndPicksTheOperationByMode) {
  struct Case {
    std::string Text;
    int16_t Mode;
    int16_t Operation;
    std::string Key;
  };
  // The cases cover zero-padding a short text, cutting a long one to the 8-byte key, and each mode
  // sign. The reply's key TEXT0200 replaces the slot's key in every case.
  const Case cases[] = {
      {"TEXT01", 0, rm::kOpGetEqual, std::string("TEXT01\0\0", 8)},
      {"TEXT0123456", 1, rm::kOpGetGreaterOrEqual, "TEXT0123"},
      {"T", -3, rm::kOpGetLessOrEqual, std::string("T\0\0\0\0\0\0\0", 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    rig_.manager.ClearCalls();
    rig_.manager.Queue(c.Operation, {0, std::string(56, 'r'), std::string("TEXT0200")});
    EXPECT_EQ(rig_.files.FindRecordByKey(kTexts, 0, c.Text, c.Mode), 0);
    ASSERT_EQ(Reads(), (std::vector<int16_t>{c.Operation}));
    const RecordCall& read = rig_.manager.Calls().back();
    EXPECT_EQ(read.Key, c.Key);
    EXPECT_EQ(read.KeyNumber, 0);
    // The record length, not the buffer size, is sent on a read through the lock wait.
    EXPECT_EQ(read.DataLength, 56u);
    EXPECT_EQ(Area(), std::string(56, 'r'));
    EXPECT_EQ(Slot().KeyValue, "TEXT0200");
  }
}

TEST_F(RecordReadsTest, AShortReadIsTakenAsReadAndAMissingKeyChangesNothing) {
  // The short reply carries five bytes, so the rest of the area keeps its dots.
  rig_.manager.Queue(rm::kOpGetEqual, {rm::kStatusDataBufferTooShort, "SHORT", {}});
  EXPECT_EQ(rig_.files.FindRecordByKey(kTexts, 0, "X", 0), 0);
  EXPECT_EQ(Area(), "SHORT" + std::string(51, '.'));

  rig_.manager.ClearCalls();
  // Key 2 is not in the layout, so nothing is sent, and the earlier find's key number and value
  // stay.
  EXPECT_EQ(rig_.files.FindRecordByKey(kTexts, 2, "X", 0), kStatusNoSuchKey);
  EXPECT_TRUE(Reads().empty());
  EXPECT_EQ(Slot().KeyNumber, 0);
  EXPECT_EQ(Slot().KeyValue, std::string("X\0\0\0\0\0\0\0", 8));
  EXPECT_EQ(rig_.files.FindRecordByKey(506, 0, "X", 0), kStatusNotOpen);
}

TEST_F(RecordReadsTest, ARecordLongerThanTheCallersAreaStopsAtItsEnd) {
  std::array<char, 20> buffer;
  buffer.fill('-');
  // The area is only the buffer's first ten bytes; the dashes after it show nothing is written
  // past it.
  ASSERT_EQ(rig_.files.OpenRecordFile(506, "DADES\\FinquesV", std::span(buffer).first(10)), 0);
  rig_.manager.Queue(rm::kOpGetEqual, {0, std::string(56, 'r'), {}});
  EXPECT_EQ(rig_.files.FindRecordByKey(506, 0, "X", 0), 0);
  EXPECT_EQ(std::string(buffer.data(), buffer.size()), std::string(10, 'r') + std::string(10, '-'));
}

TEST_F(RecordReadsTest, MoveRecordsCopiesAndLocksOnlyTheRecordArrivedAt) {
  struct Case {
    int16_t Count;
    std::vector<RecordReply> Steps;  // replies to the plain steps, in order
    int16_t Status;
    std::vector<int16_t> Reads;
    std::vector<uint32_t> DataLengths;
  };
  const int16_t next = rm::kOpGetNext;
  const int16_t previous = rm::kOpGetPrevious;
  const RecordReply passed{0, std::string(56, 'p'), std::string("PASSED01")};
  // In mode A, plain steps are expected with length 1536 and unbiased, and only the final read
  // carries the 200 bias. A short step still counts as a step. An end-of-file step stops the move
  // with no final read, and count 0 sends nothing.
  const Case cases[] = {
      {3, {passed, passed}, 0, {next, next, next + 200}, {1536, 1536, 56}},
      {1, {}, 0, {next + 200}, {56}},
      {-1, {}, 0, {previous + 200}, {56}},
      {-2, {{rm::kStatusDataBufferTooShort, {}, {}}}, 0, {previous, previous + 200}, {1536, 56}},
      {3, {{rm::kStatusEndOfFile, {}, {}}}, rm::kStatusEndOfFile, {next}, {1536}},
      {0, {}, 0, {}, {}},
  };
  ASSERT_EQ(rig_.files.SetLockMode(kTexts, "A"), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Count);
    rig_.manager.ClearCalls();
    area_.fill('.');
    const int16_t step = c.Count < 0 ? previous : next;
    for (const RecordReply& reply : c.Steps) rig_.manager.Queue(step, reply);
    rig_.manager.Queue(static_cast<int16_t>(step + 200), {0, std::string(56, 'r'), "ARRIVED1"});

    EXPECT_EQ(rig_.files.MoveRecords(kTexts, c.Count), c.Status);
    EXPECT_EQ(Reads(), c.Reads);
    std::vector<uint32_t> lengths;
    for (const RecordCall& call : rig_.manager.Calls()) lengths.push_back(call.DataLength);
    EXPECT_EQ(lengths, c.DataLengths);
    // The area fills with r only when the biased final read was reached.
    const bool arrived = !c.Reads.empty() && c.Reads.back() >= 200;
    EXPECT_EQ(Area(), std::string(56, arrived ? 'r' : '.'));
  }
  EXPECT_EQ(rig_.files.MoveRecords(506, 1), kStatusNotOpen);
}

TEST_F(RecordReadsTest, ALockedRecordIsWaitedForUnderOneMessageInModeA) {
  ASSERT_EQ(rig_.files.SetLockMode(kTexts, "a"), 0);
  // Three locked replies then a good one give four attempts and three pauses.
  for (int i = 0; i < 3; ++i) rig_.manager.Queue(205, {rm::kStatusRecordLocked, {}, {}});
  rig_.manager.Queue(205, {0, std::string(56, 'r'), {}});
  rig_.randoms = {0.0, 0.25, 0.99999999};
  std::vector<std::string> screens;
  std::vector<int> depths;
  rig_.manager.OnCall([&](const RecordCall&) {
    screens.push_back(rig_.Screen());
    depths.push_back(rig_.screen.Windows.Depth());
  });

  EXPECT_EQ(rig_.files.FindRecordByKey(kTexts, 0, "X", 0), 0);
  EXPECT_EQ(Reads(), (std::vector<int16_t>{205, 205, 205, 205}));
  EXPECT_EQ(rig_.console.Sleeps(), (std::vector<int>{1, 2501, 10001}));
  // The four attempts, and nothing else: the key length comes from the file specification kept at
  // Open.
  ASSERT_EQ(screens.size(), 4u);
  const std::string box = BoxScreen(24, "FITXER BLOQUEJAT. ESPEREU UN MOMENT.");
  // The first attempt sees a blank screen; from the second on, the box is up one window deep, and
  // it is gone after the read.
  EXPECT_EQ(screens[0], std::string(24, '\n'));
  EXPECT_EQ(screens[1], box);
  EXPECT_EQ(screens[3], box);
  EXPECT_EQ(depths, (std::vector<int>{0, 1, 1, 1}));
  EXPECT_EQ(rig_.console.ScreenText(), std::string(24, '\n'));
  EXPECT_EQ(rig_.screen.Windows.Depth(), 0);
  EXPECT_EQ(Area(), std::string(56, 'r'));
}

TEST_F(RecordReadsTest, WithoutWaitingALockGoesBackToTheCaller) {
  struct Case {
    const char* Letters;
    int16_t Operation;
  };
  // B does not wait, so the biased 205 is sent once; D sends the plain 5. Neither one sleeps or
  // shows a box.
  for (const Case c : {Case{"B", 205}, Case{"D", 5}}) {
    SCOPED_TRACE(c.Letters);
    rig_.manager.ClearCalls();
    ASSERT_EQ(rig_.files.SetLockMode(kTexts, c.Letters), 0);
    rig_.manager.Queue(c.Operation, {rm::kStatusRecordLocked, {}, {}});
    EXPECT_EQ(rig_.files.FindRecordByKey(kTexts, 0, "X", 0), rm::kStatusRecordLocked);
    EXPECT_EQ(Reads(), (std::vector<int16_t>{c.Operation}));
    EXPECT_TRUE(rig_.console.Sleeps().empty());
    EXPECT_EQ(rig_.console.ScreenText(), std::string(24, '\n'));
  }
}

class LockMessageTest : public RecordReadsTest,
                        public ::testing::WithParamInterface<std::pair<const char*, const char*>> {
 protected:
  // The language code reaches the rig before the fixture opens the file.
  LockMessageTest() : RecordReadsTest(GetParam().first) {}
};

TEST_P(LockMessageTest, IsInTheOperatorsLanguage) {
  rig_.files.SetLockMode(kTexts, "A");
  rig_.manager.Queue(205, {rm::kStatusFileInUse, {}, {}});
  std::string shown;
  rig_.manager.OnCall([&](const RecordCall&) { shown = rig_.Screen(); });
  rig_.files.FindRecordByKey(kTexts, 0, "X", 0);
  EXPECT_EQ(shown, BoxScreen(24, GetParam().second));
}

// An unknown code is expected to fall back to the Catalan text.
INSTANTIATE_TEST_SUITE_P(
    Languages, LockMessageTest,
    ::testing::Values(std::pair{"CAT", "FITXER BLOQUEJAT. ESPEREU UN MOMENT."},
                      std::pair{"SPA", "FICHERO BLOQUEADO. ESPERE UN MOMENTO."},
                      std::pair{"GLG", "FICHEIRO BLOQUEADO. ESPERE UM MOMENTO."},
                      std::pair{"OCI", "FICHÈR BLOQUEJAT. ESPERATZ UN MOMENT."},
                      std::pair{"xx", "FITXER BLOQUEJAT. ESPEREU UN MOMENT."}));

TEST_F(RecordReadsTest, SetLockModeSavesAndRestoresPerFile) {
  std::array<char, 56> other{};
  ASSERT_EQ(rig_.files.OpenRecordFile(506, "DADES\\FinquesV", other), 0);  // slot 39
  const auto mode = [&](int16_t slot) { return rig_.files.Slot(slot).LockMode; };

  // "+d" saves lock-and-wait for file 60 and then sets no locking; the later "-" brings
  // lock-and-wait back.
  rig_.files.SetLockMode(kTexts, "a");
  rig_.files.SetLockMode(kTexts, "+d");
  EXPECT_EQ(mode(40), kLockNone);
  rig_.files.SetLockMode(506, "B+");
  rig_.files.SetLockMode(kTexts, "-");
  EXPECT_EQ(mode(40), kLockAndWait);
  // Only file 506's pair is left, slot 39 and its mode, once file 60's pair is removed.
  EXPECT_EQ(rig_.files.LockModeStack(), std::string("\x27\x02", 2));  // 506's pair stays
  // With nothing saved for file 60, "-" leaves the B just set, and x and ? are ignored.
  rig_.files.SetLockMode(kTexts, "b-x?");  // nothing saved for it any more
  EXPECT_EQ(mode(40), kLockNoWait);
  rig_.files.SetLockMode(506, "d-");
  EXPECT_EQ(mode(39), kLockNoWait);
  EXPECT_EQ(rig_.files.LockModeStack(), "");
  EXPECT_EQ(rig_.files.SetLockMode(507, "A"), kStatusNotOpen);
}

TEST_F(RecordReadsTest, RecordPositionReadsAndRestoresThePhysicalPosition) {
  rig_.manager.Queue(rm::kOpGetPosition, {0, std::string("\x78\x56\x34\x12", 4), {}});
  // The four reply bytes are read low byte first.
  EXPECT_EQ(rig_.files.RecordPosition(kTexts, 0), 0x12345678);
  rig_.manager.Queue(rm::kOpGetPosition, {rm::kStatusNoCurrentRecord, {}, {}});
  EXPECT_EQ(rig_.files.RecordPosition(kTexts, 0), 0);

  rig_.manager.ClearCalls();
  rig_.manager.Queue(rm::kOpGetDirect, {0, std::string(56, 'd'), std::string("DIRECT01")});
  EXPECT_EQ(rig_.files.RecordPosition(kTexts, 0x01020304), 0);
  const RecordCall& direct = rig_.manager.Calls().back();
  EXPECT_EQ(direct.Operation, rm::kOpGetDirect);  // never lock-biased
  EXPECT_EQ(direct.Data.substr(0, 4), "\x04\x03\x02\x01");
  EXPECT_EQ(Area(), std::string(56, 'd'));
  EXPECT_EQ(Slot().KeyValue, "DIRECT01");

  // A failed direct read returns its status and leaves the earlier d record in place.
  rig_.manager.Queue(rm::kOpGetDirect, {rm::kStatusNoRecordAtPosition, std::string(56, 'x'), {}});
  EXPECT_EQ(rig_.files.RecordPosition(kTexts, 7), rm::kStatusNoRecordAtPosition);
  EXPECT_EQ(Area(), std::string(56, 'd'));
  EXPECT_EQ(rig_.files.RecordPosition(506, 0), 0);
}

TEST_F(RecordReadsTest, CollationFormFollowsTheFilesCurrentKey) {
  EXPECT_EQ(rig_.files.CollationForm("\x01\x02", kTexts), "\x01\x02");  // key 0: plain
  rig_.manager.Queue(rm::kOpGetEqual, {0, {}, std::string("\x01\x02")});
  ASSERT_EQ(rig_.files.FindRecordByKey(kTexts, 1, "", 0), 0);
  // Once the find switches to key 1, a 2-byte binary key, the form reverses the bytes. The current
  // form uses the key value taken from the reply.
  EXPECT_EQ(rig_.files.CollationForm("\x05\x06", kTexts), "\x06\x05");  // key 1: binary
  EXPECT_EQ(rig_.files.CurrentCollationForm(kTexts), "\x02\x01");
  EXPECT_EQ(rig_.files.CollationForm("ab", 506), "ab");
  EXPECT_EQ(rig_.files.CurrentCollationForm(506), "");
}

TEST_F(RecordReadsTest, RangeLookAheadWithoutACurrentRecordRestoresNothing) {
  // With no position known there is no restoring read. B is not past bound C going forwards, so
  // the result is -1.
  rig_.manager.Queue(rm::kOpGetPosition, {rm::kStatusNoCurrentRecord, {}, {}});
  rig_.manager.Queue(rm::kOpGetNext, {0, {}, std::string("B")});
  EXPECT_EQ(rig_.files.RangeLookAhead(kTexts, 1, "C"), -1);
  // The collation form of the key reached comes from the file specification kept at Open.
  EXPECT_EQ(rig_.manager.Operations(),
            (std::vector<int16_t>{rm::kOpGetPosition, rm::kOpGetNext}));
  EXPECT_EQ(rig_.files.RangeLookAhead(506, 1, "C"), 0);
}

}  // namespace
}  // namespace texlista::records
