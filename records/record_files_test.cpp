/*
 * Tests RecordFiles over the recording record manager and memory console of RecordFilesRig. It
 * covers name splitting, slot allocation, the open with its retries, creation from the ddf
 * definition and the race with another workstation, the fatal open failure, StatRecordFile and
 * CloseAllRecordFiles. Tests queue replies per operation or set a default one, then check the
 * operations the manager saw and the data it was passed. Fatal cases press a key from the
 * console's idle handler so that the wait for a key ends. rig.exit_codes holds the codes
 * end_program was called with, so the test process keeps running.
 */
#include "records/record_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/exit_message.h"
#include "recordmanager/protocol.h"
#include "records/record_files_test_rig.h"

namespace texlista::records {
namespace {

namespace rm = recordmanager;
using testing::FileSpecificationBytes;
using testing::RecordReply;

// Two keys: key 0 of two 2-byte segments, key 1 of 8 bytes.
const std::string kLayout = FileSpecificationBytes(56, {{{1, 2, 0}, {3, 2, 0}}, {{9, 8, 0}}});

// The two-byte little-endian length that starts a definition; 300 (0x12C) gives the bytes 0x2C and
// 0x01.
std::string LengthWord(std::size_t length) {
  return {static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)};
}

// The name is scanned from its end: each dot met before a separator moves the split point, so the
// first dot of the last part wins, and "X.old.dat" keeps ".old.dat". A dot in a directory, as in
// "DIR.V", is never seen, because the scan stops at the separator. A bare trailing dot keeps "."
// and does not get ".dat".
TEST(SplitRecordFileNameTest, TheExtensionStartsAtTheFirstDotOfTheLastPart) {
  struct Case {
    std::string_view Name;
    RecordFileName Expected;
  };
  const Case cases[] = {
      {"DADES\\FinquesV", {"DADES\\", "FinquesV", ".dat"}},
      {"C:\\APP\\DADES\\FinquesV", {"C:\\APP\\DADES\\", "FinquesV", ".dat"}},
      {"X.old.dat", {"", "X", ".old.dat"}},
      {"DIR.V\\FILE", {"DIR.V\\", "FILE", ".dat"}},
      {"a.b/c.d\\e.f.g", {"a.b/c.d\\", "e", ".f.g"}},
      {"C:FILE", {"C:", "FILE", ".dat"}},
      {"NAME.", {"", "NAME", "."}},
      {"DIR\\", {"DIR\\", "", ".dat"}},
      {"", {"", "", ".dat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const RecordFileName parts = SplitRecordFileName(c.Name);
    EXPECT_EQ(parts.Directory, c.Expected.Directory);
    EXPECT_EQ(parts.Base, c.Expected.Base);
    EXPECT_EQ(parts.Extension, c.Expected.Extension);
  }
}

class RecordFilesTest : public ::testing::Test {
 protected:
  // Every Stat returns kLayout unless a test queues something else, so opens succeed with 56-byte
  // records and a 4-byte key 0.
  RecordFilesTest() { rig_.manager.SetDefault(rm::kOpStat, {0, kLayout, {}}); }

  int16_t Open(int16_t file_number, std::string_view name = "DADES\\FinquesV") {
    return rig_.files.OpenRecordFile(file_number, name, area_);
  }

  RecordFilesRig rig_;
  std::array<char, 56> area_{};
};

// The owner name is copied into a 5-byte buffer: four bytes and a terminating zero, with byte 0x80
// passed as is. The path gets ".dat" added. Stat is sent with 1536 blanks as data and a key area
// of 255 blanks.
TEST_F(RecordFilesTest, OpenPassesThePathAndOwnerAndTakesTheLengthsFromStat) {
  rig_.settings.OwnerName = "K\x80V9";  // the installation's, as the session read it
  ASSERT_EQ(Open(506, "C:\\APP\\DADES\\FinquesV"), 0);

  ASSERT_EQ(rig_.manager.Operations(), (std::vector<int16_t>{rm::kOpOpen, rm::kOpStat}));
  const testing::RecordCall& open = rig_.manager.Calls()[0];
  EXPECT_EQ(open.Key, "C:\\APP\\DADES\\FinquesV.dat");
  EXPECT_EQ(open.KeyNumber, 0);
  EXPECT_EQ(open.Data, std::string("K\x80V9\0", 5));
  const testing::RecordCall& stat = rig_.manager.Calls()[1];
  EXPECT_EQ(stat.Data, std::string(1536, ' '));
  EXPECT_EQ(stat.Key, std::string(255, ' '));

  const FileSlot& slot = rig_.files.Slot(40);
  EXPECT_EQ(slot.FileNumber, 506);
  EXPECT_EQ(slot.RecordLength, 56);
  EXPECT_EQ(slot.KeyValue, std::string(4, '\0'));  // two 2-byte segments
  EXPECT_EQ(slot.KeyNumber, 0);
  EXPECT_EQ(slot.LockMode, kLockNone);
  EXPECT_EQ(slot.RecordArea.data(), area_.data());
  // No sleep means the open was never retried.
  EXPECT_TRUE(rig_.console.Sleeps().empty());
}

// On an empty table FindFileSlot returns minus the highest free slot, -40. Files 1 to 40 then fill
// slots 40 down to 1, and a number that is not open finds no free slot, so the result is 0.
TEST_F(RecordFilesTest, FilesFillTheTableFromTheTopUntilItIsFull) {
  EXPECT_EQ(rig_.files.FindFileSlot(506), -40);
  for (int16_t n = 1; n <= 40; ++n) ASSERT_EQ(Open(n), 0);
  EXPECT_EQ(rig_.files.FindFileSlot(1), 40);
  EXPECT_EQ(rig_.files.FindFileSlot(2), 39);
  EXPECT_EQ(rig_.files.FindFileSlot(40), 1);
  EXPECT_EQ(rig_.files.FindFileSlot(41), 0);

  rig_.manager.ClearCalls();
  std::array<char, 8> other{};
  // Both refusals come before any manager call and are not fatal: no operation is recorded and
  // nothing ends the program.
  EXPECT_EQ(rig_.files.OpenRecordFile(41, "X", other), kStatusTableFull);
  EXPECT_EQ(rig_.files.OpenRecordFile(2, "X", other), kStatusAlreadyOpen);
  EXPECT_EQ(rig_.files.Slot(39).RecordArea.data(), area_.data());  // the open slot untouched
  EXPECT_TRUE(rig_.manager.Calls().empty());
  EXPECT_TRUE(rig_.exit_codes.empty());

  // After a successful close all, slot 40 is free again and the next open takes it.
  ASSERT_EQ(rig_.files.CloseAllRecordFiles(), 0);
  EXPECT_EQ(rig_.files.FindFileSlot(1), -40);
  ASSERT_EQ(Open(7), 0);
  EXPECT_EQ(rig_.files.FindFileSlot(7), 40);
}

// Two in-use replies, then the default success: three opens, two sleeps of 3000 ms each, and a
// screen left blank, 24 empty lines.
TEST_F(RecordFilesTest, AFileInUseIsRetriedEvery3000MsWithoutAMessage) {
  rig_.manager.Queue(rm::kOpOpen, {rm::kStatusFileInUse, {}, {}});
  rig_.manager.Queue(rm::kOpOpen, {rm::kStatusFileInUse, {}, {}});
  ASSERT_EQ(Open(506), 0);
  EXPECT_EQ(rig_.manager.Operations(),
            (std::vector<int16_t>{rm::kOpOpen, rm::kOpOpen, rm::kOpOpen, rm::kOpStat}));
  EXPECT_EQ(rig_.console.Sleeps(), (std::vector<int>{3000, 3000}));
  EXPECT_EQ(rig_.console.ScreenText(), std::string(24, '\n'));
}

// Create gets the min(length, 1536) bytes after the length word, padded with blanks to 1536. The
// 300-byte definition sends 300 letters and 1236 blanks; the 2000-byte one is cut to 1536. The
// bytes after the stated length never reach Create.
TEST_F(RecordFilesTest, AMissingFileIsCreatedFromItsDefinitionAndOpenedAgain) {
  struct Case {
    std::size_t Length;  // of the file specification
    std::size_t Passed;  // bytes of it that reach Create
  };
  for (const Case c : {Case{300, 300}, Case{2000, 1536}}) {
    SCOPED_TRACE(c.Length);
    RecordFilesRig rig;
    rig.manager.SetDefault(rm::kOpStat, {0, kLayout, {}});
    std::string layout;
    // The letters cycle A to Z, so a shift or a cut in the bytes passed would show in the
    // comparison.
    for (std::size_t i = 0; i < c.Length; ++i) layout += static_cast<char>('A' + i % 26);
    rig.dir.Write("ddf/FinquesV.xdf", LengthWord(c.Length) + layout + "trailing bytes");
    rig.manager.Queue(rm::kOpOpen, {rm::kStatusFileNotFound, {}, {}});

    ASSERT_EQ(rig.files.OpenRecordFile(506, rig.settings.RootDir + "DADES\\FinquesV", area_), 0);
    ASSERT_EQ(rig.manager.Operations(),
              (std::vector<int16_t>{rm::kOpOpen, rm::kOpCreate, rm::kOpOpen, rm::kOpStat}));
    const testing::RecordCall& create = rig.manager.Calls()[1];
    EXPECT_EQ(create.Data, layout.substr(0, c.Passed) + std::string(1536 - c.Passed, ' '));
    EXPECT_EQ(create.Key, rig.settings.RootDir + "DADES\\FinquesV.dat");
    EXPECT_EQ(create.KeyNumber, -1);  // never replace a file that exists
  }
}

// Two workstations find the file missing at once; the one whose create comes second opens the
// file the other made. A record manager that keeps contradicting itself still ends the program.
TEST_F(RecordFilesTest, AFileCreatedMeanwhileByAnotherWorkstationIsOpened) {
  // Trace: the open finds no file; the create finds the file there (one lost creation, below the
  // limit of 3). The open is retried, meets in-use, sleeps and opens, and then Stat follows.
  RecordFilesRig rig;
  rig.manager.SetDefault(rm::kOpStat, {0, kLayout, {}});
  rig.dir.Write("ddf/FinquesV.xdf", LengthWord(2) + "xx");
  rig.manager.Queue(rm::kOpOpen, {rm::kStatusFileNotFound, {}, {}});
  rig.manager.Queue(rm::kOpCreate, {rm::kStatusFileExists, {}, {}});
  rig.manager.Queue(rm::kOpOpen, {rm::kStatusFileInUse, {}, {}});  // still being created

  ASSERT_EQ(rig.files.OpenRecordFile(506, rig.settings.RootDir + "DADES\\FinquesV", area_), 0);
  EXPECT_EQ(rig.manager.Operations(), (std::vector<int16_t>{rm::kOpOpen, rm::kOpCreate,
                                                            rm::kOpOpen, rm::kOpOpen, rm::kOpStat}));
  EXPECT_TRUE(rig.exit_codes.empty());
  EXPECT_EQ(rig.files.FindFileSlot(506), 40);
  EXPECT_EQ(rig.console.ScreenText(), std::string(24, '\n'));

  // Every open finds no file and every create finds one there. The third lost creation reaches
  // kMaxLostCreations, so the exists status becomes the fatal open failure.
  RecordFilesRig stuck;
  stuck.dir.Write("ddf/FinquesV.xdf", LengthWord(2) + "xx");
  stuck.manager.SetDefault(rm::kOpOpen, {rm::kStatusFileNotFound, {}, {}});
  stuck.manager.SetDefault(rm::kOpCreate, {rm::kStatusFileExists, {}, {}});
  stuck.console.SetIdleHandler([&] { stuck.console.QueueKey(' '); });
  EXPECT_EQ(stuck.files.OpenRecordFile(506, stuck.settings.RootDir + "DADES\\FinquesV", area_),
            rm::kStatusFileExists);
  const std::vector<int16_t> operations = stuck.manager.Operations();
  EXPECT_EQ(std::count(operations.begin(), operations.end(), rm::kOpCreate), 3);
  EXPECT_EQ(stuck.exit_codes, (std::vector<int>{kFatalExitCode}));
}

// Every failed open ends the program after the operator has read why and pressed a key.
struct FatalCase {
  std::string_view What;
  std::vector<testing::RecordReply> Opens;
  std::vector<testing::RecordReply> Creates;
  std::vector<testing::RecordReply> Stats;
  std::string Definition;  // ddf/FinquesV.xdf; not written when empty
  int16_t Status;
  std::vector<int16_t> Operations;
};

// In the cases whose open replies 12, the definition decides the path. When it is written, a
// Create follows. When it is missing, lacks its length word or is shorter than its length, no
// Create is issued and 12 itself is reported. Reset is the last operation in every case, because
// the fatal path closes all files.
TEST_F(RecordFilesTest, AFailedOpenTellsTheOperatorClosesEverythingAndEnds) {
  const FatalCase cases[] = {
      {"open refused", {{46, {}, {}}}, {}, {}, "", 46, {rm::kOpOpen, rm::kOpReset}},
      {"create refused",
       {{12, {}, {}}},
       {{46, {}, {}}},
       {},
       LengthWord(2) + "xx",
       46,
       {rm::kOpOpen, rm::kOpCreate, rm::kOpReset}},
      {"stat refused", {}, {}, {{2, {}, {}}}, "", 2, {rm::kOpOpen, rm::kOpStat, rm::kOpReset}},
      // Blanks would read as a record length of 8224; a layout cut short as missing keys.
      {"stat not a specification", {}, {}, {{0, std::string(40, ' '), {}}}, "", 2,
       {rm::kOpOpen, rm::kOpStat, rm::kOpReset}},
      {"stat cut short", {}, {}, {{0, kLayout.substr(0, 40), {}}}, "", 2,
       {rm::kOpOpen, rm::kOpStat, rm::kOpReset}},
      {"no definition", {{12, {}, {}}}, {}, {}, "", 12, {rm::kOpOpen, rm::kOpReset}},
      {"definition without its length", {{12, {}, {}}}, {}, {}, "\x01", 12,
       {rm::kOpOpen, rm::kOpReset}},
      {"definition shorter than its length", {{12, {}, {}}}, {}, {},
       LengthWord(300) + std::string(100, 'x'), 12, {rm::kOpOpen, rm::kOpReset}},
  };
  for (const FatalCase& c : cases) {
    SCOPED_TRACE(c.What);
    RecordFilesRig rig;
    for (const auto& reply : c.Opens) rig.manager.Queue(rm::kOpOpen, reply);
    for (const auto& reply : c.Creates) rig.manager.Queue(rm::kOpCreate, reply);
    for (const auto& reply : c.Stats) rig.manager.Queue(rm::kOpStat, reply);
    if (!c.Definition.empty()) rig.dir.Write("ddf/FinquesV.xdf", c.Definition);
    // Typed-ahead input must be flushed before the box waits, so that a key pressed earlier cannot
    // dismiss the message unread.
    rig.console.QueueText("typed ahead");
    std::string shown;
    // The idle handler runs once the console has no input: it keeps the screen as the box left it
    // and supplies the key that ends the wait.
    rig.console.SetIdleHandler([&] {
      shown = rig.Screen();
      rig.console.QueueKey(' ');
    });

    EXPECT_EQ(rig.files.OpenRecordFile(506, "DADES\\FinquesV", area_), c.Status);
    // The box stands at row 12, the fatal message row, and shows the name as the caller gave it,
    // without ".dat".
    EXPECT_EQ(shown, BoxScreen(12, "NO ES POT ACCEDIR AL FITXER DADES\\FinquesV (" +
                                       std::to_string(c.Status) + ")"));
    EXPECT_EQ(rig.console.Beeps(), 1);
    EXPECT_EQ(rig.console.PendingInput(), 0u);
    EXPECT_EQ(rig.console.ScreenText(), std::string(24, '\n'));  // the box is gone
    EXPECT_EQ(rig.manager.Operations(), c.Operations);
    EXPECT_EQ(rig.exit_codes, (std::vector<int>{kFatalExitCode}));
    // The same words go to standard error once the screen is given back.
    EXPECT_EQ(platform::PendingExitMessage(), "texlista: NO ES POT ACCEDIR AL FITXER DADES\\FinquesV (" +
                                                  std::to_string(c.Status) + ")");
    // The exit message is process-wide, so it is cleared for the next case.
    platform::SetExitMessage("");
    // The failed slot was handed back, so file 506 reads as not open and slot 40 as free.
    EXPECT_EQ(rig.files.FindFileSlot(506), -40);
  }
}

// A record server's reason follows the status, on the screen (code page 850) and on standard
// error (UTF-8); a manager with nothing to add leaves the message as it was (the cases above).
TEST_F(RecordFilesTest, TheFatalMessageCarriesTheRecordManagersReason) {
  RecordFilesRig rig;
  rig.manager.Queue(rm::kOpOpen, {rm::kStatusAccessDenied, {}, {}});
  // The reason is UTF-8 text from the record server: converted for the screen and appended after
  // the status as ": " plus the text.
  rig.manager.SetLastError("permís denegat a la taula r7");
  std::string shown;
  rig.console.SetIdleHandler([&] {
    shown = rig.Screen();
    rig.console.QueueKey(' ');
  });
  EXPECT_EQ(rig.files.OpenRecordFile(506, "DADES\\FinquesV", area_), rm::kStatusAccessDenied);
  // Longer than a line of the box: wrapped there, but whole on standard error.
  EXPECT_NE(shown.find("DADES\\FinquesV (46): permís denegat a la taula"), std::string::npos) << shown;
  EXPECT_NE(shown.find("r7"), std::string::npos) << shown;
  EXPECT_EQ(platform::PendingExitMessage(),
            "texlista: NO ES POT ACCEDIR AL FITXER DADES\\FinquesV (46): permís denegat a la taula r7");
  platform::SetExitMessage("");
}

// Each language gets its own text, and "ENG", which has no text of its own, expects the Catalan
// one.
TEST_F(RecordFilesTest, TheFatalMessageIsInTheOperatorsLanguage) {
  const std::pair<std::string, std::string> cases[] = {
      {"CAT", "NO ES POT ACCEDIR AL FITXER "},
      {"SPA", "NO SE PUEDE ACCEDER AL FICHERO "},
      {"GLG", "NOM SE PODE ACEDER AO FICHEIRO "},
      {"OCI", "NON SE PÒT ACCEDIR ATH FICHÈR "},
      {"ENG", "NO ES POT ACCEDIR AL FITXER "},
  };
  for (const auto& [language, text] : cases) {
    SCOPED_TRACE(language);
    RecordFilesRig rig(language);
    // The box shows 30, the status of the second reply, so the first reply did not end the open.
    rig.manager.Queue(rm::kOpOpen, {85, {}, {}});
    rig.manager.Queue(rm::kOpOpen, {30, {}, {}});
    std::string shown;
    rig.console.SetIdleHandler([&] {
      shown = rig.Screen();
      rig.console.QueueKey('\r');
    });
    rig.files.OpenRecordFile(60, "DADES\\Textos", area_);
    EXPECT_EQ(shown, BoxScreen(12, text + "DADES\\Textos (30)"));
  }
}

// Key 0 is 4 bytes and key 1 is 8 bytes. Key 2 and key -1 give a key length of 0 but keep the
// record length of 56, and file 507, which is not open, gives 0 for both.
TEST_F(RecordFilesTest, StatGivesTheKeyLengthOfAnyKeyAndZeroForAKeyTheFileLacks) {
  ASSERT_EQ(Open(506), 0);
  struct Case {
    int16_t File;
    int16_t Key;
    FileStatistics Expected;
  };
  for (const Case c : {Case{506, 0, {4, 56}}, Case{506, 1, {8, 56}}, Case{506, 2, {0, 56}},
                       Case{506, -1, {0, 56}}, Case{507, 0, {0, 0}}}) {
    SCOPED_TRACE(::testing::Message() << c.File << " key " << c.Key);
    const FileStatistics stats = rig_.files.StatRecordFile(c.File, c.Key);
    EXPECT_EQ(stats.KeyLength, c.Expected.KeyLength);
    EXPECT_EQ(stats.RecordLength, c.Expected.RecordLength);
  }
}

// A failed Reset leaves file 506 in slot 40; the second close, with the default reply, then
// empties the table.
TEST_F(RecordFilesTest, AFailedResetKeepsTheTable) {
  ASSERT_EQ(Open(506), 0);
  rig_.manager.ClearCalls();
  rig_.manager.Queue(rm::kOpReset, {rm::kStatusIoError, {}, {}});
  EXPECT_EQ(rig_.files.CloseAllRecordFiles(), rm::kStatusIoError);
  EXPECT_EQ(rig_.files.FindFileSlot(506), 40);

  EXPECT_EQ(rig_.files.CloseAllRecordFiles(), 0);
  EXPECT_EQ(rig_.files.FindFileSlot(506), -40);
  // The first call is the failed Reset: slot 0's block was filled with blanks for it and sent with
  // no data or key, then zeroed again after it.
  const testing::RecordCall& reset = rig_.manager.Calls()[0];
  EXPECT_EQ(reset.PositionBlock, std::string(128, ' '));
  EXPECT_EQ(reset.DataLength, 0u);
  EXPECT_EQ(reset.KeyLength, 0);
  EXPECT_EQ(rig_.files.Slot(0).PositionBlock, (std::array<char, 128>{}));
}

}  // namespace
}  // namespace texlista::records
