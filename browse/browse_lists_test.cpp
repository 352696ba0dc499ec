// The pick lists over the real record engine: which records a list holds, how the keys move
// through it, what Enter reads, and the scratch file behind it.
#include "browse/browse_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/browse_scratch.h"
#include "browse/browse_test_rig.h"
#include "platform/files.h"
#include "recordmanager/protocol.h"

namespace texlista::browse {
namespace {

using input::KeyCode;

// The cells of rows `top`..`bottom`, columns `left`..`right`, as UTF-8 lines without trailing
// blanks.
std::string Cells(const console::MemoryConsole& console, int top, int left, int bottom,
                  int right) {
  std::string text;
  for (int row = top; row <= bottom; ++row) {
    std::string line;
    for (int column = left; column <= right; ++column) {
      line += static_cast<char>(console.ReadCell(row, column).Character);
    }
    line.erase(line.find_last_not_of(' ') + 1);
    text += util::ToUtf8(line) + "\n";
  }
  return text;
}

// The console holds the marks of more text to the left and right as the bytes 0x11 and 0x10.
std::string WithMarks(std::string text) {
  std::string shown;
  for (char c : text) {
    shown += c == '\x11' ? "◄" : c == '\x10' ? "►" : std::string(1, c);
  }
  return shown;
}

class BrowseListsTest : public ::testing::Test {
 protected:
  // Properties 1..n, named "Finca NN".
  void Properties(int n) {
    std::vector<std::string> records;
    for (int i = 1; i <= n; ++i) {
      records.push_back(PropertyRecord(i, "Finca " + std::to_string(100 + i).substr(1)));
    }
    rig_.Insert("FinquesV", records);
  }
  // The inside of list 1's window (rows 4-13, columns 41-59).
  std::string PropertyRows() const { return Cells(rig_.console, 4, 41, 13, 59); }
  std::string Property() const {
    return util::UnpackDigits(records::PropertyCode(rig_.variables.Property));
  }

  BrowseRig rig_;
};

TEST_F(BrowseListsTest, DepartmentListHoldsTheDepartmentsOfTheLowerPropertyOnly) {
  rig_.Insert("DepartaV", {DepartmentRecord(4, 9, "Altell", "Local"),
                           DepartmentRecord(5, 1, "Pis 1r", "Habitatge"),
                           DepartmentRecord(5, 2, "Botiga", "Local"),
                           DepartmentRecord(6, 1, "Pis 1r", "Habitatge")});
  rig_.form.SetValue(1, 2, "5");
  rig_.GiveKeys({input::kEsc}, [&](std::size_t) {
    EXPECT_EQ(Cells(rig_.console, 3, 30, 7, 78),
              "╔Num══Nom═══════════════════════════════════════╗\n"
              "║001  Pis 1r                          Habitatge ║\n"
              "║002  Botiga                          Local     ║\n"
              "║                                               ║\n"
              "║                                               ║\n");
  });
  const int16_t result = rig_.Run(2);
  EXPECT_EQ(result, kNoChoice);
  EXPECT_EQ(rig_.Rows(3, 14), std::string(12, '\n')) << "the window is closed";
}

TEST_F(BrowseListsTest, TextListStartsAtTheTypedLettersAndNamesEachGroupOnce) {
  rig_.Insert("Textos", {TextRecord("ABANS", "PRIMER", "Abans de tot"),
                         TextRecord("ACTES", "ACTA02", "Acta segona"),
                         TextRecord("ACORDS", "ACORD1", "Acord primer"),
                         TextRecord("ACTES", "ACTA01", "Acta primera"),
                         TextRecord("ACORDS", "ACORD2", "Acord segon"),
                         TextRecord("AVISOS", "AVIS01", "Avis de pagament")});
  rig_.search_text = " ac ";
  rig_.GiveKeys({input::kDown, input::kDown, input::kDown, input::kEnter}, [&](std::size_t given) {
    if (given > 0) return;
    EXPECT_EQ(WithMarks(Cells(rig_.console, 3, 9, 8, 40)),
              "╔Grup══════Nom═══════Descripcio►\n"
              "║ACORDS    ACORD1    Acord prim║\n"
              "║          ACORD2    Acord sego║\n"
              "║ACTES     ACTA01    Acta prime║\n"
              "║          ACTA02    Acta segon║\n"
              "║                              ║\n");
  });
  EXPECT_EQ(rig_.Run(4), 0);
  EXPECT_EQ(std::string(records::TextName(rig_.variables.Text)), "ACTA02  ");
}

TEST_F(BrowseListsTest, EscOnTheSearchScreenOpensNoWindow) {
  rig_.search_key = input::kEsc;
  EXPECT_EQ(rig_.Run(4), kNoChoice);
  EXPECT_EQ(rig_.screen.Windows.Depth(), 0);
  EXPECT_FALSE(platform::FileExists(rig_.BrowseFile()));
}

// 15 properties in a 10-row window: each key sequence, then Enter; which record was read and
// which property the window's first row shows.
TEST_F(BrowseListsTest, MovementKeys) {
  Properties(15);
  struct Case {
    const char* What;
    std::vector<KeyCode> Keys;
    const char* Chosen;
    const char* FirstRow;
  };
  const KeyCode D = input::kDown, U = input::kUp, PD = input::kPgDn, PU = input::kPgUp;
  const std::vector<Case> cases = {
      {"nothing", {}, "0001", "001  Finca 01"},
      {"Up on the first row", {U}, "0001", "001  Finca 01"},
      {"PgUp on the first page", {PU}, "0001", "001  Finca 01"},
      {"Down inside the page", {D, D}, "0003", "001  Finca 01"},
      {"Down at the bottom scrolls", std::vector<KeyCode>(12, D), "0013", "004  Finca 04"},
      {"Down on the last row", std::vector<KeyCode>(20, D), "0015", "006  Finca 06"},
      {"Up at the top scrolls",
       [&] {
         std::vector<KeyCode> keys(12, D);
         keys.insert(keys.end(), 10, U);
         return keys;
       }(),
       "0003", "003  Finca 03"},
      {"PgDn keeps the highlight row", {D, D, PD}, "0013", "011  Finca 11"},
      {"PgDn on the last page", {PD, PD, PD}, "0011", "011  Finca 11"},
      {"PgDn moves a low highlight up to the last row", {D, D, D, D, D, D, D, PD}, "0015",
       "011  Finca 11"},
      // The page from the 4th row, the highlight on row 9 (the 12th): ten rows back is the 2nd,
      // on row 2 of the page from the 1st.
      {"PgUp near the start",
       [&] {
         std::vector<KeyCode> keys(12, D);
         keys.push_back(U);
         keys.push_back(PU);
         return keys;
       }(),
       "0002", "001  Finca 01"},
      {"PgUp from the second page", {PD, D, PU}, "0002", "001  Finca 01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<KeyCode> keys = c.Keys;
    keys.push_back(input::kEnter);
    std::string first_row;
    rig_.GiveKeys(keys, [&](std::size_t given) {
      if (given == keys.size() - 1) first_row = PropertyRows().substr(0, PropertyRows().find('\n'));
    });
    EXPECT_EQ(rig_.Run(1), 0);
    EXPECT_EQ(Property(), c.Chosen);
    EXPECT_EQ(first_row, c.FirstRow);
  }
}

TEST_F(BrowseListsTest, SecondPageOfFifteenShowsFiveRowsAndBlanks) {
  Properties(15);
  rig_.GiveKeys({input::kPgDn, input::kEsc}, [&](std::size_t given) {
    if (given != 1) return;
    EXPECT_EQ(PropertyRows(),
              "011  Finca 11\n012  Finca 12\n013  Finca 13\n014  Finca 14\n015  Finca 15\n"
              "\n\n\n\n\n");
  });
  EXPECT_EQ(rig_.Run(1), kNoChoice);
}

TEST_F(BrowseListsTest, SidewaysScrollingMovesByEightWhileTextLiesBeyond) {
  // Rows of 60 characters in a 30-character window: the widest overflow is 30.
  rig_.Insert("Textos", {TextRecord("GRUP", "NOM", std::string(40, 'd'))});
  struct Step {
    KeyCode Key;
    const char* Top;  // the heading and the first row
  };
  const Step steps[] = {
      {0, "╔Grup══════Nom═══════Descripcio►\n║GRUP      NOM       dddddddddd║"},
      // refused at column 1
      {input::kLeft, "╔Grup══════Nom═══════Descripcio►\n║GRUP      NOM       dddddddddd║"},
      {input::kRight, "◄══Nom═══════Descripcio════════►\n║  NOM       dddddddddddddddddd║"},
      {input::kRight, "◄════Descripcio════════════════►\n║    dddddddddddddddddddddddddd║"},
      {input::kRight, "◄ripcio════════════════════════►\n║dddddddddddddddddddddddddddddd║"},
      // past the overflow: the corner is back
      {input::kRight, "◄══════════════════════════════╗\n║dddddddddddddddddddddddddddd  ║"},
      // refused
      {input::kRight, "◄══════════════════════════════╗\n║dddddddddddddddddddddddddddd  ║"},
      {input::kLeft, "◄ripcio════════════════════════►\n║dddddddddddddddddddddddddddddd║"},
  };
  std::size_t next = 0;
  rig_.console.SetIdleHandler([&] {
    EXPECT_EQ(WithMarks(Cells(rig_.console, 3, 9, 4, 40)), std::string(steps[next].Top) + "\n")
        << "after step " << next;
    if (++next == std::size(steps)) {
      rig_.Press({input::kEsc});
    } else {
      rig_.Press({steps[next].Key});
    }
  });
  rig_.Run(4);
  EXPECT_EQ(next, std::size(steps));
}

TEST_F(BrowseListsTest, EscWhileRowsAreFetchedEndsTheListThere) {
  Properties(15);
  // Typed before the first page is drawn: "x" is discarded, Esc stops the fetching.
  rig_.Press({'x', input::kEsc});
  rig_.GiveKeys({input::kDown, input::kDown, input::kDown, input::kEnter}, [&](std::size_t given) {
    if (given == 0) {
      EXPECT_EQ(PropertyRows(), "001  Finca 01\n002  Finca 02\n\n\n\n\n\n\n\n\n");
    }
  });
  EXPECT_EQ(rig_.Run(1), 0);
  EXPECT_EQ(Property(), "0002");
}

TEST_F(BrowseListsTest, KeysThatCloseTheList) {
  Properties(3);
  struct Case {
    const char* What;
    KeyCode Key;
    int16_t Result;
  };
  const Case cases[] = {
      {"Esc", input::kEsc, kNoChoice},
      {"another key", 'a', kNoChoice},
      {"Enter", input::kEnter, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    rig_.variables.Property.assign(rig_.variables.Property.size(), ' ');
    // F4 reaches the list although no list nests in it: ignored.
    rig_.GiveKeys({input::kDown, input::kF4, c.Key});
    EXPECT_EQ(rig_.Run(1), c.Result);
    EXPECT_EQ(rig_.KeysGiven(), 3u);
    if (c.Result == 0) {
      EXPECT_EQ(Property(), "0002");
    }
  }
  rig_.console.SetMouseButtons(2);
  rig_.GiveKeys({}, [&](std::size_t) { rig_.console.QueueClick(20, 5); });
  EXPECT_EQ(rig_.Run(1), kNoChoice) << "a click";
}

TEST_F(BrowseListsTest, EmptyListsChooseNothing) {
  // No department for property 7; no prepared rows for a list over no file.
  rig_.Insert("DepartaV", {DepartmentRecord(5, 1, "Pis 1r", "Habitatge")});
  rig_.form.SetValue(1, 2, "7");
  rig_.form.Lists.push_back(MakeList(0, 0, 30, 78, 0, "Res"));
  for (int16_t list : {2, 5}) {
    SCOPED_TRACE(list);
    rig_.GiveKeys({input::kDown, input::kEnter});
    EXPECT_EQ(rig_.Run(list), kNoChoice);
    EXPECT_EQ(Cells(rig_.console, 4, 31, 13, 77), std::string(10, '\n'));
  }
}

TEST_F(BrowseListsTest, ScratchFileLayoutAndRemoval) {
  rig_.Insert("FinquesV", {PropertyRecord(1, "A"), PropertyRecord(2, "Bc")});
  std::string bytes;
  rig_.GiveKeys({input::kEsc}, [&](std::size_t) {
    util::Result<std::string> read = platform::ReadFile(rig_.BrowseFile());
    bytes = read.ok() ? *read : "missing";
  });
  rig_.Run(1);
  ASSERT_EQ(bytes.size(), 10u + 6 + 10u + 7) << bytes;
  auto number = [&](std::size_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
  };
  EXPECT_EQ(number(0, 4), 0u);  // the first entry has no previous one
  EXPECT_NE(number(4, 4), 0u);
  EXPECT_EQ(number(8, 2), 6u);
  EXPECT_EQ(bytes.substr(10, 6), "001  A");
  EXPECT_EQ(number(16, 4), 1u);  // the first entry, at byte position 1
  EXPECT_NE(number(20, 4), number(4, 4));
  EXPECT_EQ(number(24, 2), 7u);
  EXPECT_EQ(bytes.substr(26), "002  Bc");
  EXPECT_FALSE(platform::FileExists(rig_.BrowseFile()));
}

// What the ending-signal hook removes: the open list's file, and nothing once the list is closed
// (a later Browse.tmp is another program's).
TEST_F(BrowseListsTest, AnEndingRemovesTheOpenListsFileOnly) {
  rig_.Insert("FinquesV", {PropertyRecord(1, "A")});
  bool there_while_open = false;
  bool there_after_ending = true;
  rig_.GiveKeys({input::kEsc}, [&](std::size_t) {
    there_while_open = platform::FileExists(rig_.BrowseFile());
    RemoveOpenBrowseFileNow();
    there_after_ending = platform::FileExists(rig_.BrowseFile());
  });
  rig_.Run(1);
  EXPECT_TRUE(there_while_open);
  EXPECT_FALSE(there_after_ending);
  rig_.dir.Write("Browse.tmp", "another program's");
  RemoveOpenBrowseFileNow();
  EXPECT_TRUE(platform::FileExists(rig_.BrowseFile()));
}

TEST_F(BrowseListsTest, PreparedRowsOfAListOverNoFileAreChosenByTheirText) {
  std::string file;
  auto entry = [&](uint32_t previous, uint32_t value, std::string text) {
    for (uint32_t n : {previous, value}) {
      for (int i = 0; i < 4; ++i) file += static_cast<char>(n >> (8 * i) & 0xFF);
    }
    file += static_cast<char>(text.size());
    file += '\0';
    file += text;
  };
  entry(0, 7, "primera");
  entry(1, 8, "segona");
  rig_.dir.Write("Browse.tmp", file);
  rig_.form.Lists.push_back(MakeList(0, 0, 30, 78, 0, "Res"));
  rig_.GiveKeys({input::kDown, input::kDown, input::kEnter});
  EXPECT_EQ(rig_.Run(5), 0);
  EXPECT_EQ(rig_.lists.LastChoice().Text, "segona");
  EXPECT_EQ(rig_.lists.LastChoice().Value, 8u);
  EXPECT_FALSE(platform::FileExists(rig_.BrowseFile()));
}

TEST_F(BrowseListsTest, NestedListCountsOnlyWhenItReadsTheSameFile) {
  Properties(2);
  rig_.Insert("DepartaV", {DepartmentRecord(1, 1, "Pis 1r", "Habitatge"),
                           DepartmentRecord(2, 1, "Local", "Local")});
  rig_.form.SetValue(1, 2, "1");
  rig_.form.SetValue(1, 4, "2");
  struct Case {
    int16_t Nested;
    int16_t Result;
  };
  for (const Case c : {Case{3, 0}, Case{1, kNoChoice}}) {
    SCOPED_TRACE(c.Nested);
    rig_.form.GetList(2).ListNested = c.Nested;
    rig_.GiveKeys({input::kF4, input::kDown, input::kEnter});
    EXPECT_EQ(rig_.Run(2), c.Result);
    EXPECT_EQ(rig_.screen.Windows.Depth(), 0);
    EXPECT_EQ(rig_.screen.Colours.StackDepth(), 0u);
  }
  // The department picked in list 3 (the upper property's) is the one the field takes.
  EXPECT_EQ(util::UnpackDigits(records::DepartmentCode(rig_.variables.Department)), "00020001");
}

TEST_F(BrowseListsTest, LockModeIsRestored) {
  Properties(1);
  const int16_t slot = rig_.files.FindFileSlot(records::kPropertiesFile);
  rig_.files.SetLockMode(records::kPropertiesFile, "A");
  int16_t mode_in_list = -1;
  rig_.GiveKeys({input::kEsc},
              [&](std::size_t) { mode_in_list = rig_.files.Slot(slot).LockMode; });
  rig_.Run(1);
  EXPECT_EQ(mode_in_list, records::kLockNone);
  EXPECT_EQ(rig_.files.Slot(slot).LockMode, records::kLockAndWait);
  EXPECT_TRUE(rig_.files.LockModeStack().empty());
}

// A list opens over a field being edited: the level saved before the field's keys is the
// field's, and the list must give the field back its own keys (and that level) however it ends.
TEST_F(BrowseListsTest, TheFieldsActiveKeysComeBackHoweverTheListEnds) {
  Properties(3);
  rig_.Insert("DepartaV", {DepartmentRecord(1, 1, "Pis 1r", "Habitatge")});
  rig_.form.SetValue(1, 2, "1");
  rig_.form.SetValue(1, 4, "1");
  // The search screen's dialogue saves and restores the lists for each of its fields, and finds
  // the one level taken.
  input::KeyCode search_key = input::kEnter;
  rig_.lists.SetScreenRunner([&](int16_t&, KeyCode& key) {
    rig_.active_keys.KeyListCommand("+ea", "d,1b");
    rig_.active_keys.KeyListCommand("-", "");
    key = search_key;
  });
  struct Case {
    const char* What;
    int16_t List;
    std::vector<KeyCode> Keys;
    KeyCode SearchKey;
  };
  const std::vector<Case> cases = {
      {"Esc", 1, {input::kEsc}, input::kEnter},
      {"Enter", 1, {input::kDown, input::kEnter}, input::kEnter},
      {"F4 into a nested list, then Enter", 2, {input::kF4, input::kEnter}, input::kEnter},
      {"Esc on the search screen", 4, {}, input::kEsc},
      {"Esc after the search screen", 4, {input::kEsc}, input::kEnter},
  };
  rig_.form.GetList(2).ListNested = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    input::ActiveKeys& keys = rig_.active_keys;
    keys = input::ActiveKeys();
    keys.KeyListCommand("a", "4f00");                      // before the screen
    keys.KeyListCommand("+ea", "d,1b,4800,5000,3e00,3b00");  // the field's, on entering it
    search_key = c.SearchKey;
    rig_.GiveKeys(c.Keys);
    rig_.Run(c.List);
    EXPECT_EQ(rig_.KeysGiven(), c.Keys.size());
    for (const KeyCode key : {input::kEnter, input::kEsc, input::kUp, input::kF4, input::kF1}) {
      EXPECT_EQ(keys.Lookup(key), key) << key;
    }
    for (const KeyCode key : {input::Extended(0x3F), input::kEnd, input::kLeft}) {
      EXPECT_FALSE(keys.IsListed(key)) << key;
    }
    keys.KeyListCommand("-", "");
    EXPECT_EQ(keys.Lookup(input::kEnd), input::kEnd) << "the level saved before the field";
    EXPECT_FALSE(keys.IsListed(input::kEnter));
  }
}

// Six departments of property 5 in a file that fails to read after some of them: the operator is
// told which file and what status, and the list keeps the rows read until then. The end of the
// file, or no key at or after the start, only ends the list.
TEST_F(BrowseListsTest, AReadFailureIsToldAndTheListKeepsWhatWasRead) {
  namespace rm = recordmanager;
  std::vector<std::string> departments;
  for (int d = 1; d <= 6; ++d) {
    departments.push_back(DepartmentRecord(5, d, "Departament " + std::to_string(d), "Local"));
  }
  rig_.Insert("DepartaV", departments);
  rig_.form.SetValue(1, 2, "5");
  struct Case {
    const char* What;
    int16_t Operation;
    int Healthy;
    int16_t Status;
    int Rows;
    const char* Shown;  // the status as the message shows it; "" when there is no message
  };
  const Case cases[] = {
      {"damaged after two records", rm::kOpGetNext, 1, rm::kStatusIoError, 2, "(2)"},
      {"damaged at the first record", rm::kOpGetGreaterOrEqual, 0, rm::kStatusIoError, 0, "(2)"},
      {"the key given up", rm::kOpGetNext, 3, rm::kStatusDifferentKeyNumber, 4, "(7)"},
      {"end of file early", rm::kOpGetNext, 1, rm::kStatusEndOfFile, 2, ""},
      {"no key at or after the start", rm::kOpGetGreaterOrEqual, 0, rm::kStatusKeyNotFound, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    rig_.damage.Fail(c.Operation, c.Healthy, c.Status);
    std::string message;  // the screen while the message waits
    std::string rows;
    // With a message, the first wait is for its key: 'x' dismisses it, and would close the list.
    // Without one, Esc closes the list and the second Esc is left over.
    const bool told = *c.Shown != '\0';
    const std::vector<KeyCode> keys = {told ? KeyCode{'x'} : input::kEsc, input::kEsc};
    rig_.GiveKeys(keys, [&](std::size_t given) {
      if (told && given == 0) message = rig_.Rows(1, 25);
      if (given == (told ? 1u : 0u)) rows = Cells(rig_.console, 4, 31, 10, 77);
    });
    EXPECT_EQ(rig_.Run(2), kNoChoice);
    EXPECT_EQ(rig_.KeysGiven(), told ? 2u : 1u);
    std::string expected;
    for (int d = 1; d <= 7; ++d) {
      expected += d <= c.Rows ? "00" + std::to_string(d) + "  Departament " + std::to_string(d) +
                                    std::string(19, ' ') + "Local\n"
                              : "\n";
    }
    EXPECT_EQ(rows, expected);
    if (told) {
      EXPECT_NE(message.find("ERROR EN LLEGIR EL FITXER "), std::string::npos) << message;
      EXPECT_NE(message.find("DepartaV.dat " + std::string(c.Shown)), std::string::npos)
          << message;
    }
    EXPECT_EQ(rig_.screen.Windows.Depth(), 0);
    rig_.damage.Fail(-1, 0, 0);
  }
}

}  // namespace
}  // namespace texlista::browse
