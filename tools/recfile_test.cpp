/*
 * Tests the recfile utility end to end through its commands: create, load, save, stat, check,
 * define, copy and hold. Each test builds files in a temporary folder and checks exit codes, the
 * exact stdout and stderr text, and the bytes left on disk. Definition and Sequential write the
 * two input formats by hand, so the expected bytes do not come from the code under test.
 * RecfileTest writes Textos.xdf in its constructor, so any test can create Textos.dat from it;
 * Run, Path, Saved and dir_ come from the rig. The later tests start the executable as a child,
 * through a pipe or a terminal, to hold a file, to run without write rights, or to kill or stop a
 * load partway.
 */
#include "tools/recfile.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "recordmanager/protocol.h"
#include "testing/temp_dir.h"
#include "tools/recfile_test_rig.h"
#include "tools/record_file.h"

namespace texlista::tools {
namespace {

namespace rm = recordmanager;

// One key segment as Definition writes it. Position counts from 1, and length is in bytes. The
// stat and define tests name the flag bits: 0x0001 duplicates, 0x0002 modifiable, 0x0020
// alternate, 0x0400 case-insensitive, and 0x0004 with 0x0040 together binary, descending.
struct SegmentDef {
  uint16_t Position;
  uint16_t Length;
  uint16_t Flags;
};

// Appends the low byte first, which is how every 16-bit field of the definition is stored; for
// example, 512 gives the bytes 0x00 then 0x02.
void Put16(std::string& out, uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

// A definition file: the file specification's length, then the file specification.
std::string Definition(uint16_t record_length, const std::vector<std::vector<SegmentDef>>& keys,
                       const std::string& collating_name = "") {
  // The header holds the record length, the page size (always 512 here), the number of keys, then
  // ten zero bytes: 16 bytes in all.
  std::string file_spec;
  Put16(file_spec, record_length);
  Put16(file_spec, 512);
  Put16(file_spec, static_cast<uint16_t>(keys.size()));
  file_spec.append(10, '\0');
  for (const auto& key : keys) {
    for (std::size_t i = 0; i < key.size(); ++i) {
      Put16(file_spec, key[i].Position);
      Put16(file_spec, key[i].Length);
      // 0x0010 goes on every segment but a key's last. For key 1 of the fixture, {5, 2, 0x0001} is
      // written with flags 0x0011, and {7, 2, 0x0044} is written as given.
      Put16(file_spec, static_cast<uint16_t>(key[i].Flags | (i + 1 < key.size() ? 0x0010 : 0)));
      // The ten zero bytes make each segment 16 bytes, the same size as the header.
      file_spec.append(10, '\0');
    }
  }
  // A collating name adds the byte 0xAC, then the name padded or cut to 8 bytes ("UPPER" becomes
  // "UPPER" and three spaces), then 256 bytes that map a-z to A-Z and every other byte to itself.
  if (!collating_name.empty()) {
    file_spec += '\xAC';
    file_spec += (collating_name + std::string(8, ' ')).substr(0, 8);
    for (int b = 0; b < 256; ++b) file_spec += static_cast<char>(b >= 'a' && b <= 'z' ? b - 32 : b);
  }
  std::string definition;
  // The 16-bit size of the specification comes first. With one key of one segment and no name,
  // that is 2 + 16 + 16 = 34 bytes.
  Put16(definition, static_cast<uint16_t>(file_spec.size()));
  return definition + file_spec;
}

// Each record is its length in decimal, a comma, its raw bytes, then CR LF; kR3 becomes "12,"
// followed by its 12 bytes and CR LF.
std::string Sequential(const std::vector<std::string>& records) {
  std::string out;
  for (const auto& r : records) out += std::to_string(r.size()) + "," + r + "\r\n";
  return out;
}

// 12-byte records. Key 0: bytes 1-4, unique. Key 1: bytes 5-6 with duplicates, then bytes 7-8 as
// a binary number, descending. Key 2: bytes 9-12 through an upper-casing table. The tails hold
// the bytes the sequential format must carry through: CR, LF, comma, 0x1A.
const std::string kR1 = std::string("0001AA\x01\x00x\r\n,", 12);
// The (pointer, 12) constructor keeps the embedded zero bytes, where a plain C string would stop
// at the first one.
const std::string kR2 = std::string("0002AA\x02\x00\x1A\x1A\r\n", 12);
// The literal is split so that the hex escape "\x01" cannot take in the digits that follow it.
const std::string kR3 = std::string("0003BB\x00\x01" "1234", 12);
const std::string kR4 = std::string("0004BB\x00\x02" "abcd", 12);

// A fixture whose file_ names Textos.dat in the rig's folder; the file is not created until a test
// runs create.
class RecfileTest : public testing::RecfileRig {
 protected:
  // The key layout is the one described above kR1: key 0 unique on bytes 1-4, key 1 in two
  // segments, and key 2 through the "UPPER" table.
  RecfileTest() {
    file_ = dir_.Prefix() + "Textos.dat";
    dir_.Write("Textos.xdf",
               Definition(12, {{{1, 4, 0}},
                               {{5, 2, 0x0001}, {7, 2, 0x0004 | 0x0040}},
                               {{9, 4, 0x0001 | 0x0002 | 0x0020}}},
                          "UPPER"));
  }

  // Creates the file and loads `records`; the test stops on failure.
  void CreateWith(const std::vector<std::string>& records) {
    // An ASSERT in a helper returns from the helper only; the failure is still recorded against
    // the test.
    ASSERT_EQ(Run({"create", file_, Path("Textos.xdf")}).Code, kExitOk);
    dir_.Write("initial.seq", Sequential(records));
    const Result load = Run({"load", file_, Path("initial.seq")});
    ASSERT_EQ(load.Code, kExitOk) << load.Err;
  }

  std::string file_;
};

TEST_F(RecfileTest, LoadThenSaveGivesTheSameBytesInKeyOrder) {
  ASSERT_EQ(Run({"create", file_, Path("Textos.xdf")}).Code, kExitOk);
  // Loaded out of key order, in two loads that add to each other.
  dir_.Write("a.seq", Sequential({kR3, kR1}));
  dir_.Write("b.seq", Sequential({kR4, kR2}));
  // The first load reports exactly the two records it read.
  EXPECT_EQ(Run({"load", file_, Path("a.seq")}).Out, "loaded 2 records into " + file_ + "\n");
  // The second load adds to the first, so each save below finds all four records.
  EXPECT_EQ(Run({"load", file_, Path("b.seq")}).Code, kExitOk);

  struct Case {
    std::string Key;
    std::vector<std::string> Order;
  } cases[] = {
      {"0", {kR1, kR2, kR3, kR4}},
      {"1", {kR2, kR1, kR4, kR3}},  // AA before BB; then the binary number, descending
      // The upper-cased tails as unsigned bytes: 0x1A.. < "1234" < "ABCD" < "X\r\n,".
      {"2", {kR2, kR3, kR4, kR1}},
  };
  // The same four records come out in a different order for each key, and each save replaces
  // out.seq.
  for (const auto& c : cases) {
    SCOPED_TRACE("key " + c.Key);
    const Result save = Run({"save", file_, Path("out.seq"), "--key", c.Key});
    ASSERT_EQ(save.Code, kExitOk) << save.Err;
    EXPECT_EQ(save.Out, "saved 4 records of " + file_ + " to " + Path("out.seq") + "\n");
    EXPECT_EQ(dir_.Read("out.seq"), Sequential(c.Order));
  }

  // What save writes, load takes back byte for byte.
  const std::string copy = Path("Copia.dat");
  // out.seq still holds the key 2 order. Loading it into a fresh file and reading it back in key 0
  // order shows that every byte survived the round trip, CR, LF, comma and 0x1A included.
  ASSERT_EQ(Run({"create", copy, Path("Textos.xdf")}).Code, kExitOk);
  ASSERT_EQ(Run({"load", copy, Path("out.seq")}).Code, kExitOk);
  EXPECT_EQ(Saved(copy), Sequential({kR1, kR2, kR3, kR4}));
}

TEST_F(RecfileTest, EndOfFileMarkEndsTheInput) {
  const std::string cases[] = {
      "",
      "\x1A",
      Sequential({kR2}) + "\x1A",
      Sequential({kR2}) + std::string(40, '\x1A'),  // padded to a whole sector
  };
  // The empty input and a lone mark load nothing. The other two inputs load kR2 and stop at the
  // first 0x1A, so the padding is never read as records.
  for (const auto& input : cases) {
    SCOPED_TRACE(::testing::PrintToString(input));
    // create never replaces an existing file, so each case removes the previous one first.
    std::filesystem::remove(file_);
    CreateWith({kR1});
    dir_.Write("in.seq", input);
    const Result load = Run({"load", file_, Path("in.seq")});
    EXPECT_EQ(load.Code, kExitOk) << load.Err;
    // A size above 1 picks the two cases that carry kR2.
    EXPECT_EQ(Saved(file_), Sequential(input.size() > 1 ? std::vector{kR1, kR2}
                                                        : std::vector{kR1}));
  }
}

TEST_F(RecfileTest, BadRecordOrDuplicateKeyLoadsNothingAndNamesTheRecord) {
  CreateWith({kR1});
  const std::string good = Sequential({kR2});
  const std::string r3 = kR3;
  struct Case {
    std::string Input;
    std::string Message;
  } cases[] = {
      {good + "x12," + r3 + "\r\n", "record 2: the line does not start with the record's length"},
      {good + "12;" + r3 + "\r\n", "record 2: no comma after the record's length"},
      {good + "11," + r3.substr(0, 11) + "\r\n", "record 2: its length, 11, is not the record"},
      {good + "13," + r3 + "Z\r\n", "record 2: its length, 13, is more than the record length"},
      {good + "12," + r3 + "\n", "record 2: the record's 12 bytes are not followed by CR LF"},
      {good + "12," + r3.substr(0, 5), "record 2: the file ends inside the record (5 of 12"},
      {good + "\x1A" + Sequential({kR3}), "record 2: data after the end-of-file mark"},
      {Sequential({kR2, kR3, kR1}), "record 3: its key duplicates"},  // already in the file
      {Sequential({kR2, kR3, kR4, kR3}), "record 4: its key duplicates"},  // earlier in the input
  };
  // Every input starts with a good kR2 line, so each bad record is record 2 or later. kR2 must not
  // be in the file afterwards, because a load goes in whole or not at all.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    dir_.Write("bad.seq", c.Input);
    const Result load = Run({"load", file_, Path("bad.seq")});
    EXPECT_EQ(load.Code, kExitFailed);
    EXPECT_NE(load.Err.find(c.Message), std::string::npos) << load.Err;
    EXPECT_NE(load.Err.find("nothing was loaded\n"), std::string::npos) << load.Err;
    // The record's reason and "nothing was loaded" come on one line of stderr.
    EXPECT_EQ(std::count(load.Err.begin(), load.Err.end(), '\n'), 1) << load.Err;
    EXPECT_EQ(load.Out, "");
    // Only kR1 from CreateWith remains.
    EXPECT_EQ(Saved(file_), Sequential({kR1}));
  }
}

TEST_F(RecfileTest, StatShowsTheSpecificationAndCounts) {
  CreateWith({kR1, kR2, kR3});
  const Result stat = Run({"stat", file_});
  EXPECT_EQ(stat.Code, kExitOk) << stat.Err;
  // Each key has 3 distinct values among kR1 to kR3. Key 1 is 2 + 2 = 4 bytes, and its values AA
  // 01 00, AA 02 00 and BB 00 01 all differ.
  EXPECT_EQ(stat.Out,
            "file: " + file_ + "\n"
            "record length: 12\n"
            "page size: 512\n"
            "records: 3\n"
            "key 0: 4 bytes, 1 segment, 3 unique values\n"
            "  position 1, length 4, flags: none\n"
            "key 1: 4 bytes, 2 segments, 3 unique values\n"
            "  position 5, length 2, flags: duplicates\n"
            "  position 7, length 2, flags: binary, descending\n"
            "key 2: 4 bytes, 1 segment, 3 unique values\n"
            "  position 9, length 4, flags: duplicates, modifiable, alternate\n"
            "alternate collating sequence: UPPER\n");
}

TEST_F(RecfileTest, ReadingCommandsLeaveNoJournalBesideTheFile) {
  CreateWith({kR1, kR2, kR3});
  const std::vector<std::vector<std::string>> commands = {
      {"stat", file_}, {"check", file_}, {"save", file_, Path("out.seq")}};
  for (const auto& command : commands) {
    EXPECT_EQ(Run(command).Code, kExitOk) << command[0];
    // -wal and -shm are the suffixes of SQLite's write-ahead log and shared-memory files; a
    // command that only reads must leave neither.
    for (const char* suffix : {"-wal", "-shm"}) {
      EXPECT_FALSE(std::filesystem::exists(file_ + suffix)) << command[0] << " left " << suffix;
    }
  }
}

// Files whose index lost rows, kept with the fuzz seeds where they were found: the walk along the
// key stops at the damage with the damaged-file status, and nothing is written.
TEST_F(RecfileTest, SaveRefusesAFileWhoseKeyReachesFewerRecordsThanItHolds) {
  // Each damaged file is copied from the fuzz corpus in the source tree into the test folder, so
  // the test works on its own copy.
  for (const char* damaged : {"index-lost-rows.dat", "rows-out-of-order.dat"}) {
    std::filesystem::copy_file(
        std::filesystem::path(TEXLISTA_SOURCE_ROOT) / "fuzz/corpus/record_file_fuzz" / damaged,
        Path(damaged));
    const Result save = Run({"save", Path(damaged), Path("out.seq")});
    EXPECT_EQ(save.Code, kExitFailed) << damaged;
    // In both files the walk fails at record 4 with the damaged-file status, and out.seq is never
    // created, not even in part.
    EXPECT_NE(save.Err.find(Path(damaged) + ": reading record 4: I/O error, or the file is damaged"),
              std::string::npos)
        << save.Err;
    EXPECT_FALSE(std::filesystem::exists(Path("out.seq"))) << damaged;
    // check finds the same damage.
    EXPECT_EQ(Run({"check", Path(damaged)}).Code, kExitFailed) << damaged;
  }
}

TEST_F(RecfileTest, DefineWritesTheDefinitionThatCreateTakes) {
  // Key 1 of two segments, as the texts file has it: the group, then the name.
  dir_.Write("Textos.def",
             "# the texts\n"
             "record-length 64\n"
             "page-size 1024   # informative\n"
             "key 0 1 8 case-insensitive\n"
             "key 1 49 8 modifiable case-insensitive\n"
             "key 1 1 8 modifiable case-insensitive\n");
  // In define's text form, # starts a comment, and key 1's segments keep the order in which they
  // are written: position 49 first, then 1.
  const Result define = Run({"define", Path("T.xdf"), Path("Textos.def")});
  ASSERT_EQ(define.Code, kExitOk) << define.Err;
  // Definition always writes a page size of 512. The bytes at offset 4 (after the 2-byte size and
  // the record length) are therefore replaced with 1024, stored low byte first as 0x00 0x04.
  EXPECT_EQ(dir_.Read("T.xdf"),
            Definition(64, {{{1, 8, 0x0400}}, {{49, 8, 0x0402}, {1, 8, 0x0402}}})
                .replace(4, 2, std::string("\x00\x04", 2)));

  ASSERT_EQ(Run({"create", Path("T.dat"), Path("T.xdf")}).Code, kExitOk);
  // Key 1 reports 16 bytes, the sum of its two 8-byte segments.
  const Result stat = Run({"stat", Path("T.dat")});
  EXPECT_EQ(stat.Out,
            "file: " + Path("T.dat") + "\n"
            "record length: 64\n"
            "page size: 1024\n"
            "records: 0\n"
            "key 0: 8 bytes, 1 segment, 0 unique values\n"
            "  position 1, length 8, flags: case-insensitive\n"
            "key 1: 16 bytes, 2 segments, 0 unique values\n"
            "  position 49, length 8, flags: modifiable, case-insensitive\n"
            "  position 1, length 8, flags: modifiable, case-insensitive\n");
}

TEST_F(RecfileTest, DefineRefusesAMistakeAndNamesItsLine) {
  const std::string head = "record-length 16\npage-size 512\n";
  struct Case {
    std::string Text;
    std::string Message;
  } cases[] = {
      {head + "key 0 1 4 upper\n", "line 3: unknown flag upper"},
      {head + "key 0 1 4 alternate\n", "line 3: alternate collating sequences"},
      {head + "key 0 1\n", "line 3: key takes a key number"},
      {head + "key 0 1 4\nkey 2 5 4\n", "line 4: key 2 follows key 0"},
      {head + "key 1 1 4\n", "line 3: key 1 comes first"},
      {head + "# keys\n\nkey 1 1 4\nkey 2 5 4\n", "line 5: key 1 comes first"},
      {head + "key 0 1 4\nkey 1 5 4\nkey 0 9 4\n", "line 5: key 0 follows key 1"},
      {head + "key 0 13 5\n", "line 3: the segment does not lie inside the record"},
      {head + "kye 0 1 4\n", "line 3: unknown statement kye"},
      {"record-length 16\npage-size 700\nkey 0 1 4\n", "page-size must be a multiple of 512"},
      {"record-length 2\npage-size 512\nkey 0 1 1\n", "record-length must be 4 to 4096"},
      {head, "no key"},
  };
  // old.xdf holds "kept" through every case, because a failed define must not replace an existing
  // output.
  dir_.Write("old.xdf", "kept");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    dir_.Write("bad.def", c.Text);
    const Result result = Run({"define", Path("old.xdf"), Path("bad.def")});
    EXPECT_EQ(result.Code, kExitFailed);
    EXPECT_NE(result.Err.find(c.Message), std::string::npos) << result.Err;
    EXPECT_EQ(dir_.Read("old.xdf"), "kept");
  }
}

TEST_F(RecfileTest, WhatDefineAcceptsAtItsLimitsCreateTakes) {
  // Twenty-four keys, the last of 255 bytes in two segments: the most define lets through.
  std::string text = "record-length 300\npage-size 4096\n";
  // Keys 0 to 22 are one byte each, at positions 1 to 23, which fit inside a 300-byte record.
  for (int k = 0; k < 23; ++k) {
    text += "key " + std::to_string(k) + " " + std::to_string(k + 1) + " 1\n";
  }
  // Key 23 reaches 200 + 55 = 255 bytes across two segments.
  text += "key 23 1 200\nkey 23 201 55\n";
  dir_.Write("wide.def", text);
  const Result define = Run({"define", Path("wide.xdf"), Path("wide.def")});
  ASSERT_EQ(define.Code, kExitOk) << define.Err;
  const Result create = Run({"create", Path("wide.dat"), Path("wide.xdf")});
  // Whatever define accepted, create must accept too.
  EXPECT_EQ(create.Code, kExitOk) << create.Err;
}

TEST_F(RecfileTest, CreateNeverReplacesAndRefusesWhatItCannotDo) {
  CreateWith({kR1});
  // Twenty bytes is less than the whole definition's 34, so the definition is cut short.
  dir_.Write("short.xdf", Definition(12, {{{1, 4, 0}}}).substr(0, 20));
  // A record length of 2 is too small for create to accept.
  dir_.Write("tiny.xdf", Definition(2, {{{1, 2, 0}}}));
  // Bytes beyond the definition's stated size are ignored, so this case succeeds.
  dir_.Write("trailing.xdf", Definition(12, {{{1, 4, 0}}}) + "ignored");
  struct Case {
    std::vector<std::string> Args;
    int Code;
    std::string Message;
  } cases[] = {
      {{"create", file_, Path("Textos.xdf")}, kExitFailed, "exists already"},
      {{"create", Path("a.dat"), Path("short.xdf")}, kExitFailed, "cut short"},
      {{"create", Path("b.dat"), Path("tiny.xdf")}, kExitFailed, "invalid record length (28)"},
      {{"create", Path("c.dat"), Path("missing.xdf")}, kExitFailed, "missing.xdf: cannot read"},
      {{"create", Path("\xD1\x84.dat"), Path("Textos.xdf")}, kExitFailed, "code page 850"},
      {{"create", Path("e.dat"), Path("trailing.xdf")}, kExitOk, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args[1]);
    const Result result = Run(c.Args);
    EXPECT_EQ(result.Code, c.Code) << result.Err;
    // The case that succeeds has an empty Message, and find("") returns 0, so this check passes
    // whatever stderr holds.
    EXPECT_NE(result.Err.find(c.Message), std::string::npos) << result.Err;
  }
  // The existing file_ was not replaced.
  EXPECT_EQ(Saved(file_), Sequential({kR1}));
  // The refused creates left no file behind.
  for (const char* name : {"a.dat", "b.dat", "c.dat"}) {
    EXPECT_FALSE(std::filesystem::exists(Path(name))) << name;
  }
}

TEST_F(RecfileTest, OwnerGivenAtCreateGuardsEveryOpen) {
  // The owner given at create must be given again at every later open; opening with none or with
  // another name fails with status 51.
  ASSERT_EQ(Run({"create", file_, Path("Textos.xdf"), "--owner", "ABCD"}).Code, kExitOk);
  dir_.Write("in.seq", Sequential({kR1}));
  for (const auto& command : std::vector<std::vector<std::string>>{
           {"load", file_, Path("in.seq")},
           {"load", file_, Path("in.seq"), "--owner", "ABCE"},
           {"save", file_, Path("out.seq")},
           {"stat", file_}}) {
    SCOPED_TRACE(::testing::PrintToString(command));
    const Result refused = Run(command);
    EXPECT_EQ(refused.Code, kExitFailed);
    EXPECT_NE(refused.Err.find("wrong owner name (51)"), std::string::npos) << refused.Err;
  }
  EXPECT_EQ(Run({"load", file_, Path("in.seq"), "--owner", "ABCD"}).Code, kExitOk);
  EXPECT_EQ(Run({"save", file_, Path("out.seq"), "--owner", "ABCD"}).Code, kExitOk);
  EXPECT_EQ(dir_.Read("out.seq"), Sequential({kR1}));
}

TEST_F(RecfileTest, CreateTakesOnlyAnOwnerNameTheProgramCanGive) {
  // The program gives the four characters of its settings, or none.
  for (std::string owner : {"ABC", "ABCDE", "AB;D", "AB\tD"}) {
    SCOPED_TRACE(owner);
    const Result refused = Run({"create", Path("o.dat"), Path("Textos.xdf"), "--owner", owner});
    EXPECT_EQ(refused.Code, kExitFailed);
    EXPECT_NE(refused.Err.find("the owner name must be four characters"), std::string::npos)
        << refused.Err;
    EXPECT_FALSE(std::filesystem::exists(Path("o.dat")));
  }
  // Four characters of code page 850, given as UTF-8: four bytes to the record manager.
  ASSERT_EQ(Run({"create", Path("o.dat"), Path("Textos.xdf"), "--owner", "\xC3\x87$ 9"}).Code,
            kExitOk);
  EXPECT_EQ(Run({"stat", Path("o.dat"), "--owner", "\xC3\x87$ 9"}).Code, kExitOk);
  // Without the owner, the same file refuses to open.
  EXPECT_EQ(Run({"stat", Path("o.dat")}).Code, kExitFailed);
}

TEST_F(RecfileTest, FailedSaveLeavesTheOldOutput) {
  CreateWith({kR1});
  dir_.Write("out.seq", "earlier");
  // The file has keys 0 to 2 only, so asking for key 3 fails and out.seq is left untouched.
  const Result save = Run({"save", file_, Path("out.seq"), "--key", "3"});
  EXPECT_EQ(save.Code, kExitFailed);
  EXPECT_NE(save.Err.find("has no key 3"), std::string::npos) << save.Err;
  EXPECT_EQ(dir_.Read("out.seq"), "earlier");
  // Saving onto the record file itself is refused, and its records stay.
  const Result over_itself = Run({"save", file_, file_});
  EXPECT_EQ(over_itself.Code, kExitFailed);
  EXPECT_NE(over_itself.Err.find("record file itself"), std::string::npos) << over_itself.Err;
  EXPECT_EQ(Saved(file_), Sequential({kR1}));
  // Neither failure leaves a temporary ".recfile-" file in the folder.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    EXPECT_EQ(entry.path().string().find(".recfile-"), std::string::npos) << entry.path();
  }
}

TEST_F(RecfileTest, CommandLineMistakesExitWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate", file_},
      {"load", file_},
      {"save", file_, Path("o"), "--key", "x"},
      {"save", file_, Path("o"), "--key"},
      {"hold", file_},
      {"check", file_, "--owner", "ABCD"},
      {"load", file_, Path("in.seq"), "--exclusive=yes"},  // a switch takes no value
      {"hold", file_, "--seconds", "1", "--exclusive"},    // only load has it
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const Result result = Run(args);
    EXPECT_EQ(result.Code, kExitUsage);
    // A usage error is a single line that begins "recfile: "; rfind with a start of 0 tests for
    // that prefix.
    EXPECT_EQ(result.Err.rfind("recfile: ", 0), 0u) << result.Err;
    EXPECT_EQ(std::count(result.Err.begin(), result.Err.end(), '\n'), 1) << result.Err;
  }
}

TEST_F(RecfileTest, CheckPassesASoundFileAndFailsADamagedOne) {
  // Enough records for the file to span many pages, so damage in the middle hits them.
  ASSERT_EQ(Run({"create", file_, Path("Textos.xdf")}).Code, kExitOk);
  std::string input;
  for (int i = 0; i < 3000; ++i) {
    char record[13];
    // Each record is the number in four digits, "AA", the number mod 100 in two digits, then the
    // number again. For i = 7 that gives "0007AA070007", and key 0 stays unique across all 3000
    // records.
    std::snprintf(record, sizeof record, "%04dAA%02d%04d", i, i % 100, i);
    input += Sequential({std::string(record, 12)});
  }
  dir_.Write("in.seq", input);
  ASSERT_EQ(Run({"load", file_, Path("in.seq")}).Code, kExitOk);

  const Result sound = Run({"check", file_});
  EXPECT_EQ(sound.Code, kExitOk) << sound.Out << sound.Err;
  // check writes a report to stdout even when the file is sound.
  EXPECT_NE(sound.Out, "");

  // The intact bytes are the starting point for each kind of damage.
  const std::string intact = dir_.Read("Textos.dat");
  struct Case {
    const char* Name;
    std::string Bytes;
  } cases[] = {
      {"cut in half", intact.substr(0, intact.size() / 2)},
      {"overwritten in the middle", intact.substr(0, intact.size() / 2) + std::string(8192, 'U') +
                                        intact.substr(intact.size() / 2 + 8192)},
      {"not a record file", "12,some text\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    dir_.Write("Textos.dat", c.Bytes);
    const Result check = Run({"check", file_});
    EXPECT_EQ(check.Code, kExitFailed);
    // Each damaged form fails check with a single-line error.
    EXPECT_EQ(std::count(check.Err.begin(), check.Err.end(), '\n'), 1) << check.Err;
  }
}

TEST_F(RecfileTest, ProgressBarIsDrawnAtMostTenTimesASecond) {
  // With an empty list, CreateWith creates the file and loads an empty input.
  CreateWith({});
  std::vector<std::string> records;
  for (int i = 0; i < 500; ++i) {
    char record[13];
    std::snprintf(record, sizeof record, "%04dAA%02d%04d", i, i % 100, i);
    records.emplace_back(record, 12);
  }
  dir_.Write("in.seq", Sequential(records));
  // Every reading of the clock moves it on by 4 ms: the load takes 2 s of this clock.
  auto now = std::chrono::steady_clock::time_point{};
  std::ostringstream unused;
  // The injected clock moves on 4 ms at each reading, so the number of draws depends on how many
  // readings the load makes, not on how fast the machine is.
  RecfileIo io{unused, unused, true, [&now] { return now += std::chrono::milliseconds(4); }};
  const Result load = Run({"load", file_, Path("in.seq")}, &io);
  ASSERT_EQ(load.Code, kExitOk) << load.Err;
  // Each '\r' in stderr is counted as one draw.
  const auto draws = std::count(load.Err.begin(), load.Err.end(), '\r');
  EXPECT_GE(draws, 10);
  // 2000 ms of clock time at no more than one draw per 100 ms gives 20 draws; two more are
  // allowed.
  EXPECT_LE(draws, 2000 / 100 + 2);
  EXPECT_TRUE(load.Err.ends_with("100%  500 records\n")) << load.Err;
}

// ---- the executable, run as a child ----

// Reads what `fd` gives until `done` holds for it, the child ends, or a minute has passed.
std::string ReadUntil(int fd, const std::function<bool(const std::string&)>& done) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // done is tested before each wait, so text that already satisfies it is returned at once.
  while (!done(text) && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    // The 100 ms poll timeout lets the deadline be checked even when nothing arrives.
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    // A read of 0 means end of file, once every writer has closed its end; an error also ends the
    // wait.
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// Starts the recfile executable with `out_fd` as its stdout and `err_fd` as its stderr.
pid_t StartRecfile(const std::vector<std::string>& args, int out_fd, int err_fd) {
  // execv takes non-const char pointers; the argument strings are only read.
  std::vector<char*> argv{const_cast<char*>("recfile")};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // This runs in the child only: stdout and stderr are redirected before the executable replaces
    // the process.
    dup2(out_fd, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    execv(TEXLISTA_RECFILE, argv.data());
    // If execv fails, _exit ends the child without running the test process's exit handlers; 127
    // is the usual code for a command that could not be run.
    _exit(127);
  }
  // The parent receives the child's pid, or -1 if fork failed.
  return pid;
}

TEST_F(RecfileTest, HeldFileGivesFileInUseToEveryOtherOpen) {
  CreateWith({kR1});
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const int null = open("/dev/null", O_WRONLY);
  // hold's stderr goes to /dev/null, and its stdout is the pipe the test reads.
  const pid_t child = StartRecfile({"hold", file_, "--seconds", "2"}, out[1], null);
  // The parent closes its copy of the write end, so that reading sees end of file once the child
  // exits.
  close(out[1]);
  close(null);
  // The test waits for the first line only and takes it as the sign that the file is now held.
  const std::string said = ReadUntil(out[0], [](const std::string& text) {
    return text.find('\n') != std::string::npos;
  });
  EXPECT_EQ(said, "holding " + file_ + " for 2 seconds\n");

  RecordFile other;
  // While the file is held, a direct open returns kStatusFileInUse, and load reports status 85.
  EXPECT_EQ(other.Open(*SystemPath(file_), rm::kOpenNormal, ""), rm::kStatusFileInUse);
  const Result load = Run({"load", file_, Path("initial.seq")});
  EXPECT_EQ(load.Code, kExitFailed);
  EXPECT_NE(load.Err.find("held by another user (85)"), std::string::npos) << load.Err;

  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kExitOk) << status;
  // After the child exits, reading to end of file gives the rest of its output: the "released"
  // line.
  EXPECT_EQ(ReadUntil(out[0], [](const std::string&) { return false; }),
            "released " + file_ + "\n");
  close(out[0]);
  // Once released, the file opens normally again.
  EXPECT_EQ(other.Open(*SystemPath(file_), rm::kOpenNormal, ""), rm::kStatusSuccess);
}

// The names in `folder`, to see that a command made nothing beside its file.
std::vector<std::string> Listing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // The names are sorted, so two listings compare equal whatever order the folder lists them in.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(RecfileTest, ReadingCommandsLeaveAFileThatIsNoRecordFileAlone) {
  struct Case {
    const char* Name;
    std::string Bytes;
  } cases[] = {
      {"text", "12,some text\r\n"},
      {"empty", ""},
      // An SQLite database of some other program.
      {"other database", std::string("SQLite format 3\0", 16) + std::string(4080, '\0')},
  };
  // None of these is a record file: a text line, an empty file, and 16 + 4080 = 4096 bytes that
  // start with the SQLite header.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    dir_.Write("other/Notes.txt", c.Bytes);
    const std::string notes = Path("other/Notes.txt");
    const std::vector<std::string> before = Listing(Path("other"));
    for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
             {"stat", notes}, {"check", notes}, {"save", notes, Path("out.seq")}}) {
      const Result result = Run(command);
      EXPECT_EQ(result.Code, kExitFailed) << command[0];
      EXPECT_NE(result.Err.find("not a record file (30)"), std::string::npos) << result.Err;
      // No command may create anything beside the file, such as a journal, or change its bytes.
      EXPECT_EQ(Listing(Path("other")), before) << command[0] << " left something beside it";
      EXPECT_EQ(dir_.Read("other/Notes.txt"), c.Bytes) << command[0];
    }
  }
}

// Runs the recfile executable as a user who may not write the test's folders: root writes
// anywhere, so root runs it as "nobody". Returns its exit code, and its output in `out`.
int RunUnprivileged(const std::vector<std::string>& args, std::string* out, std::string* err) {
  std::vector<std::string> line;
  // As root, "runuser -u nobody --" runs the rest of the command line as nobody; any other user
  // runs the executable directly.
  if (geteuid() == 0) line = {"/usr/sbin/runuser", "-u", "nobody", "--"};
  line.push_back(TEXLISTA_RECFILE);
  line.insert(line.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // word.data() points into line, which stays alive until execv.
  for (auto& word : line) argv.push_back(word.data());
  argv.push_back(nullptr);
  int out_pipe[2];
  int err_pipe[2];
  // -1 reports a failure of the test harness itself, apart from any exit code of the child.
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  *out = ReadUntil(out_pipe[0], [](const std::string&) { return false; });
  *err = ReadUntil(err_pipe[0], [](const std::string&) { return false; });
  close(out_pipe[0]);
  close(err_pipe[0]);
  int status = 0;
  // An exit by a signal also gives -1.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Read-only media, or a folder shared read-only: the reading commands work and leave nothing,
// whether or not a writer once left the lock file there.
TEST_F(RecfileTest, ReadingCommandsWorkInAFolderTheyCannotWrite) {
  // Root without runuser or the user nobody would ignore the permissions set below, so the test
  // cannot hold.
  if (geteuid() == 0 && (!std::filesystem::exists("/usr/sbin/runuser") || getpwnam("nobody") == nullptr)) {
    GTEST_SKIP() << "running as root without runuser or the user nobody: no folder is read-only";
  }
  // The record file goes in its own folder, media, which is made read-only below.
  file_ = Path("media/Textos.dat");
  std::filesystem::create_directory(Path("media"));
  CreateWith({kR1, kR2, kR3});
  const std::string saved = Saved(file_);
  std::filesystem::remove(Path("saved.seq"));
  // Where the unprivileged user may write what it saves.
  std::filesystem::create_directory(Path("out"));
  // out stays writable by everyone, so nobody can write the saved copy there.
  std::filesystem::permissions(Path("out"), std::filesystem::perms::all);
  for (const bool lock_file : {true, false}) {
    SCOPED_TRACE(lock_file ? "with the lock file" : "without the lock file");
    // The first pass keeps the -lock file that the writers left; the second pass removes it.
    if (!lock_file) std::filesystem::remove(file_ + "-lock");
    namespace fs = std::filesystem;
    // Every user may read and enter the test folder, and only its owner may write it. No one may
    // write media, and the file is read-only.
    fs::permissions(dir_.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(Path("media"), fs::perms::owner_read | fs::perms::owner_exec |
                                       fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(file_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::vector<std::string> before = Listing(Path("media"));
    std::string out;
    std::string err;
    EXPECT_EQ(RunUnprivileged({"stat", file_}, &out, &err), kExitOk) << err;
    EXPECT_NE(out.find("records: 3\n"), std::string::npos) << out;
    EXPECT_EQ(RunUnprivileged({"check", file_}, &out, &err), kExitOk) << err;
    // This is check's exact report for three records under three keys.
    EXPECT_EQ(out, "file: " + file_ + "\n3 records, 3 keys: sound\n");
    EXPECT_EQ(RunUnprivileged({"save", file_, Path("out/saved.seq")}, &out, &err), kExitOk) << err;
    EXPECT_EQ(dir_.Read("out/saved.seq"), saved);
    // media lists the same names after all three commands as before them.
    EXPECT_EQ(Listing(Path("media")), before);
    // Write access to media comes back so the next pass can remove the lock file and the folder
    // can be cleaned up.
    fs::permissions(Path("media"), fs::perms::owner_all, fs::perm_options::add);
  }
}

// A load of 500,000 records into a file of two, run as a child and caught partway.
class BigLoadTest : public RecfileTest {
 protected:
  // SetUp runs after RecfileTest's constructor, so file_ moves from Textos.dat to Gran.dat.
  void SetUp() override {
    // 64-byte records under an 8-digit unique key.
    file_ = Path("Gran.dat");
    dir_.Write("Gran.xdf", Definition(64, {{{1, 8, 0}}}));
    ASSERT_EQ(Run({"create", file_, Path("Gran.xdf")}).Code, kExitOk);
    // The two starting records are 64 '0's and 64 '1's. Their keys, 00000000 and 11111111, sort
    // before every key in big.seq.
    dir_.Write("before.seq", Sequential({std::string(64, '0'), std::string(64, '1')}));
    ASSERT_EQ(Run({"load", file_, Path("before.seq")}).Code, kExitOk);
    before_ = Saved(file_);
    std::ofstream big(Path("big.seq"), std::ios::binary);
    char record[80];
    for (int i = 0; i < 500000; ++i) {
      // Each line is "64,", a key from 20000000 to 20499999, i in 56 digits, then CR LF: 3 + 64 +
      // 2 = 69 bytes are written, leaving out snprintf's closing NUL.
      std::snprintf(record, sizeof record, "64,%08d%056d\r\n", 20000000 + i, i);
      big.write(record, 3 + 64 + 2);
    }
  }

  void TearDown() override {
    // A child still running is killed and reaped here, so a failed test leaves no load behind.
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  // Starts the load and returns once it has inserted 20,000 records, with what it drew.
  std::string StartLoad(const std::vector<std::string>& options = {}) {
    int terminal = -1;
    // The child's stderr is a terminal; the test reads its master end to see the progress drawn.
    OpenTerminal(&master_, &terminal);
    // A fatal failure in OpenTerminal returns only from that call, so this check keeps the load
    // from starting without a terminal.
    if (HasFatalFailure()) return "";
    const int null = open("/dev/null", O_WRONLY);
    std::vector<std::string> args{"load", file_, Path("big.seq")};
    args.insert(args.end(), options.begin(), options.end());
    child_ = StartRecfile(args, null, terminal);
    close(terminal);
    close(null);
    // The last "N records" in the text is the latest count drawn, and the wait ends once it
    // reaches 20,000.
    const std::regex count("(\\d+) records");
    return ReadUntil(master_, [&count](const std::string& text) {
      long last = 0;
      for (std::sregex_iterator it(text.begin(), text.end(), count), end; it != end; ++it) {
        last = std::stol((*it)[1]);
      }
      return last >= 20000;
    });
  }

  // The child's wait status, once it has ended.
  int Ended() {
    int status = 0;
    EXPECT_EQ(waitpid(child_, &status, 0), child_);
    // Zero keeps TearDown from killing or waiting for a child that has already been reaped.
    child_ = 0;
    return status;
  }

  std::string before_;
  pid_t child_ = 0;
  int master_ = -1;
};

TEST_F(BigLoadTest, KilledLoadLeavesTheFileAsItWas) {
  const std::string drawn = StartLoad();
  kill(child_, SIGKILL);
  // WIFSIGNALED shows the load was still running when SIGKILL arrived; had it already ended, the
  // test would prove nothing.
  ASSERT_TRUE(WIFSIGNALED(Ended())) << "the load ended before it could be killed: " << drawn;

  // Only SetUp's two records remain.
  EXPECT_EQ(Saved(file_), before_);
  const Result check = Run({"check", file_});
  EXPECT_EQ(check.Code, kExitOk) << check.Out << check.Err;
  RecordFile after;  // the killed load left no hold on the file
  // An exclusive open succeeds, so the killed load left no hold on the file.
  EXPECT_EQ(after.Open(*SystemPath(file_), rm::kOpenExclusive, ""), rm::kStatusSuccess);
}

// A program that had the file open before the load, and one that opens it midway, read the file
// as it was until the load commits, then all of it.
TEST_F(BigLoadTest, ProgramsSeeNoneOfALoadUntilItIsWhole) {
  RecordFile early;
  // early opens the file before the load starts.
  ASSERT_EQ(early.Open(*SystemPath(file_), rm::kOpenNormal, ""), rm::kStatusSuccess);
  const std::string drawn = StartLoad();
  // Stopped, the load cannot commit under the reads below.
  ASSERT_EQ(kill(child_, SIGSTOP), 0);
  RecordFile midway;
  // midway opens the file while the load is stopped after at least 20,000 inserts.
  ASSERT_EQ(midway.Open(*SystemPath(file_), rm::kOpenNormal, ""), rm::kStatusSuccess);
  for (RecordFile* program : {&early, &midway}) {
    rm::FileSpecification seen;
    ASSERT_EQ(program->Stat(&seen), rm::kStatusSuccess);
    // Both programs see two records. The last record by key 0 is the all-'1' one, and 20000000,
    // the first key of the load, is not found.
    EXPECT_EQ(seen.Records, 2u) << drawn;
    std::string record(64, '\0');
    auto length = static_cast<uint32_t>(record.size());
    char key[256] = {};
    EXPECT_EQ(program->Call(rm::kOpGetLast, record.data(), &length, key, 255, 0), rm::kStatusSuccess);
    EXPECT_EQ(record, std::string(64, '1'));
    std::memcpy(key, "20000000", 8);
    EXPECT_EQ(program->Call(rm::kOpGetEqual, record.data(), &length, key, 255, 0), rm::kStatusKeyNotFound);
  }
  ASSERT_EQ(kill(child_, SIGCONT), 0);
  const int status = Ended();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kExitOk) << status;
  for (RecordFile* program : {&early, &midway}) {
    rm::FileSpecification seen;
    ASSERT_EQ(program->Stat(&seen), rm::kStatusSuccess);
    // Once the load commits, both programs see 2 + 500,000 records without reopening the file.
    EXPECT_EQ(seen.Records, 500002u);
  }
}

TEST_F(RecfileTest, LoadBesideAProgramGoesInWholeOrNotAtAll) {
  CreateWith({kR1});
  // The check itself is done by the rig's LoadBesideAProgram, given the file, the records to load
  // and the record already in it.
  LoadBesideAProgram(file_, {kR2, kR3, kR4}, kR1);
}

TEST_F(RecfileTest, CopyMakesANewFileWithTheSameRecordsOrRefuses) {
  // The records are loaded out of key order; the copy is expected in key 0 order.
  CreateWith({kR3, kR1, kR4, kR2});
  const std::string copy = Path("Copia.dat");
  const Result done = Run({"copy", file_, copy});
  ASSERT_EQ(done.Code, kExitOk) << done.Err;
  EXPECT_EQ(done.Out, "copied 4 records of " + file_ + " to " + copy + "\n");
  EXPECT_EQ(Saved(copy), Sequential({kR1, kR2, kR3, kR4}));
  // The file specification came along: the collating key still upper-cases.
  EXPECT_EQ(Run({"save", copy, Path("k2.seq"), "--key", "2"}).Code, kExitOk);
  EXPECT_EQ(dir_.Read("k2.seq"), Sequential({kR2, kR3, kR4, kR1}));
  // Nothing of the temporary file is left beside it.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Prefix())) {
    EXPECT_EQ(entry.path().filename().string().find(".recfile-"), std::string::npos)
        << entry.path();
  }

  // An existing destination stays as it is; a server name without a server set is refused.
  const char* was = std::getenv("TEXLISTA_RECORD_SERVER");
  const std::string server_before = was == nullptr ? "" : was;
  // The variable is set but empty, and copy is expected to treat that as no server being set.
  setenv("TEXLISTA_RECORD_SERVER", "", 1);
  const std::string other = Path("Altre.dat");
  ASSERT_EQ(Run({"create", other, Path("Textos.xdf")}).Code, kExitOk);
  struct Case {
    std::string Source, Destination, Error;
  } cases[] = {
      {file_, other, "exists already"},
      {file_, "server:DADES/Textos", "no record server is set"},
      {file_, "server:../Textos", "must be a path under the installation's root"},
      {Path("Cap.dat"), Path("Nou.dat"), "cannot open"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Destination);
    const Result refused = Run({"copy", c.Source, c.Destination});
    EXPECT_EQ(refused.Code, kExitFailed);
    EXPECT_NE(refused.Err.find(c.Error), std::string::npos) << refused.Err;
  }
  // The existing destination is still empty.
  EXPECT_EQ(Saved(other), "");
  EXPECT_FALSE(std::filesystem::exists(Path("Nou.dat")));
  if (was == nullptr) {
    unsetenv("TEXLISTA_RECORD_SERVER");
  } else {
    setenv("TEXLISTA_RECORD_SERVER", server_before.c_str(), 1);
  }
}

// The copy reads its source in one walk of its own: a source whose index lost records or holds
// them out of order must fail the copy, not give a shorter file.
TEST_F(RecfileTest, CopyOfADamagedSourceMakesNothing) {
  const std::filesystem::path corpus =
      std::filesystem::path(TEXLISTA_SOURCE_ROOT) / "fuzz/corpus/record_file_fuzz";
  for (const char* damaged : {"index-lost-rows.dat", "rows-out-of-order.dat"}) {
    SCOPED_TRACE(damaged);
    std::filesystem::copy_file(corpus / damaged, Path(damaged));
    const std::string copy = Path("Copia.dat");
    // A damaged source must fail the whole copy with "nothing was copied" and leave no destination
    // file.
    const Result refused = Run({"copy", Path(damaged), copy});
    EXPECT_EQ(refused.Code, kExitFailed) << refused.Out;
    EXPECT_NE(refused.Err.find("nothing was copied"), std::string::npos) << refused.Err;
    EXPECT_FALSE(std::filesystem::exists(copy));
  }
}

TEST_F(RecfileTest, SaveThatFailsPartwayKeepsTheOldOutput) {
  ASSERT_EQ(Run({"create", file_, Path("Textos.xdf")}).Code, kExitOk);
  std::string input;
  for (int i = 0; i < 3000; ++i) {
    char record[13];
    std::snprintf(record, sizeof record, "%04dAA%02d%04d", i, i % 100, i);
    input += Sequential({std::string(record, 12)});
  }
  dir_.Write("in.seq", input);
  ASSERT_EQ(Run({"load", file_, Path("in.seq")}).Code, kExitOk);
  // The first pages, where the file's description and its first records are, stay readable.
  const std::string intact = dir_.Read("Textos.dat");
  // 8192 bytes in the middle are overwritten with 'U'; the start of the file stays intact.
  dir_.Write("Textos.dat", intact.substr(0, intact.size() / 2) + std::string(8192, 'U') +
                               intact.substr(intact.size() / 2 + 8192));
  dir_.Write("out.seq", "earlier");
  // Keys 0 and 2 walk different indexes, and each walk must fail on a record after the first.
  for (const std::string key : {"0", "2"}) {
    SCOPED_TRACE("key " + key);
    const Result save = Run({"save", file_, Path("out.seq"), "--key", key});
    EXPECT_EQ(save.Code, kExitFailed) << save.Out;
    std::smatch read;
    ASSERT_TRUE(std::regex_search(save.Err, read, std::regex("reading record ([0-9]+)"))) << save.Err;
    // A record number above 1 shows the failure came after some records were read, yet out.seq
    // must still hold "earlier".
    EXPECT_GT(std::stoi(read[1]), 1) << "not partway: " << save.Err;
    EXPECT_EQ(dir_.Read("out.seq"), "earlier");
  }
  // The failed saves left no temporary ".recfile-" file.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    EXPECT_EQ(entry.path().string().find(".recfile-"), std::string::npos) << entry.path();
  }
}

}  // namespace
}  // namespace texlista::tools
