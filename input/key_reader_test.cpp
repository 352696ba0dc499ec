/*
 * Drives KeyReader through a MemoryConsole scripted with key, text and mouse events, and checks
 * the KeyCodes, buttons and pointer positions that ReadKey and WaitKey give. Each case builds its
 * own console and reader, so no mouse mode, held Alt or pop-up state carries over. Idle handlers
 * play the operator: one that throws turns any wait into a failure, and others queue input on a
 * chosen wait so the waits can be counted.
 */
#include "input/key_reader.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "console/memory_console.h"

namespace texlista::input {
namespace {

using console::kLeftAlt;
using console::kLeftCtrl;
using console::kRightAlt;
using console::kRightCtrl;
using console::kShift;
using console::MemoryConsole;

// One console key event: the character typed (0 for a key that types none), its scan code, and the
// control-key state the reader keeps as the last one seen.
struct Press {
  uint8_t Character;
  uint8_t ScanCode;
  uint16_t State;
};

// Keypad keys in their cursor meaning, with left Alt held.
constexpr Press AltPad(uint8_t scan_code) { return {0, scan_code, kLeftAlt}; }
// Its zero state clears the held Alt the reader remembers, and with no code pending it reads as
// key 0, that is, nothing.
constexpr Press kAltUp = {0, 0, 0};  // what the terminal sends when Alt goes up

// The Key of `count` consecutive ReadKey calls, with 0 for each call that found nothing; buttons
// and positions are dropped.
std::vector<KeyCode> ReadKeys(KeyReader& reader, std::size_t count) {
  std::vector<KeyCode> keys;
  for (std::size_t i = 0; i < count; ++i) {
    KeyRead read;
    reader.ReadKey(read);
    keys.push_back(read.Key);
  }
  return keys;
}

struct KeyCase {
  const char* Name;
  std::vector<Press> Presses;
  std::vector<KeyCode> Keys;  // what consecutive ReadKey calls give
};

// The cases' Alt codes, traced: the first two keypad keys stand for 6 and 5, making 65, 'A'; 2, 9,
// 8 go 2, 29, 298 % 256 = 42; and 5 6 7 8 9 pass through 55 and 46 to 213, the same as 56789 %
// 256.
TEST(KeyReaderTest, TurnsKeyEventsIntoKeyCodes) {
  const std::vector<KeyCase> cases = {
      {"character", {{'a', 0x1E, 0}}, {'a'}},
      {"code page 850 byte above 127", {{0x82, 0, 0}}, {0x82}},
      {"Shift changes no character", {{'A', 0x1E, kShift}}, {'A'}},
      {"Ctrl+letter is its control code", {{3, 0x2E, kLeftCtrl}}, {kCtrlC}},
      {"extended key", {{0, 0x48, 0}}, {kUp}},
      {"Alt+letter is extended", {{0, 0x21, kLeftAlt}}, {kAltF}},
      {"Alt+E", {{0, 0x12, kLeftAlt}}, {kAltECharacter}},
      {"Shift+F1", {{0, 0x3B, kShift}}, {kShiftF1}},
      {"Shift+F10", {{0, 0x44, kShift}}, {Extended(0x5D)}},
      {"Ctrl+F4", {{0, 0x3E, kLeftCtrl}}, {kCtrlF4}},
      {"right Ctrl+F1", {{0, 0x3B, kRightCtrl}}, {kCtrlF1}},
      {"Alt+F4", {{0, 0x3E, kLeftAlt}}, {kAltF4}},
      {"AltGr+F1", {{0, 0x3B, kRightAlt}}, {kAltF1}},
      {"Alt wins over Ctrl and Shift", {{0, 0x3B, kLeftAlt | kLeftCtrl | kShift}}, {kAltF1}},
      {"Ctrl wins over Shift", {{0, 0x3B, kLeftCtrl | kShift}}, {kCtrlF1}},
      {"F11", {{0, 0x85, 0}}, {kF11}},
      {"Shift+F11", {{0, 0x85, kShift}}, {Extended(0x87)}},
      {"Ctrl+F12", {{0, 0x86, kLeftCtrl}}, {Extended(0x8A)}},
      {"Alt+F12", {{0, 0x86, kLeftAlt}}, {Extended(0x8C)}},
      {"Shift+Home stays", {{0, 0x47, kShift}}, {kHome}},
      {"Ctrl+End stays", {{0, 0x4F, kLeftCtrl}}, {kEnd}},
      {"Ctrl+Home", {{0, 0x47, kLeftCtrl}}, {kCtrlHome}},
      {"Ctrl+Left", {{0, 0x4B, kLeftCtrl}}, {kCtrlLeft}},
      {"Ctrl+Right", {{0, 0x4D, kRightCtrl}}, {kCtrlRight}},
      // Right Alt: with left Alt, Home is the keypad's 7 and starts a code.
      {"Alt+Ctrl+Home: Alt has no Home of its own", {{0, 0x47, kRightAlt | kLeftCtrl}}, {kHome}},
      {"Alt+Shift+Tab", {{0, 0x0F, kLeftAlt | kShift}}, {kShiftTab}},

      {"Alt code, ended by another key, which is lost",
       {AltPad(0x4D), AltPad(0x4C), {'x', 0x2D, 0}, {'y', 0x15, 0}},
       {'A', 'y'}},
      {"Alt code, ended by a key with Alt still held",
       {AltPad(0x4D), AltPad(0x4C), {0, 0x2D, kLeftAlt}, {'y', 0x15, 0}},
       {'A', 'y'}},
      {"Alt code, ended by the Alt release", {AltPad(0x4D), AltPad(0x4C), kAltUp, {'y', 0x15, 0}},
       {'A', 'y'}},
      {"Alt code, every keypad digit",
       {AltPad(0x52), AltPad(0x4F), AltPad(0x50), AltPad(0x51), AltPad(0x4B), kAltUp,
        AltPad(0x4C), AltPad(0x4D), AltPad(0x47), AltPad(0x48), AltPad(0x49), kAltUp},
       {static_cast<KeyCode>(1234 % 256), static_cast<KeyCode>(56789 % 256)}},
      {"Alt code, taken modulo 256", {AltPad(0x50), AltPad(0x49), AltPad(0x48), kAltUp}, {42}},
      {"Alt code 0 gives no key", {AltPad(0x52), kAltUp, {'y', 0x15, 0}}, {0, 'y'}},
      {"a keypad key without Alt is a cursor key", {{0, 0x4D, 0}}, {kRight}},
      {"keypad digits with NumLock on are characters", {{'6', 0x4D, kLeftAlt}}, {'6'}},
      {"top-row digits with Alt are characters, not a code",
       {{'6', 0, kLeftAlt}, {'5', 0, kLeftAlt}, kAltUp}, {'6', '5', 0}},
      {"right Alt collects no code", {{0, 0x4D, kRightAlt}, kAltUp}, {kRight, 0}},
      {"a keypad key without Alt ends the code and is lost",
       {AltPad(0x4D), AltPad(0x4C), {0, 0x48, 0}, {'y', 0x15, 0}},
       {'A', 'y'}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.Name);
    MemoryConsole console;
    for (const Press& p : c.Presses) console.QueueKey(p.Character, p.ScanCode, p.State);
    // Every press is queued before reading, so ReadKey never has to wait here, and the throwing
    // handler fails any case that does.
    console.SetIdleHandler([] { throw std::runtime_error("waits for input the script lacks"); });
    KeyReader reader(console);
    EXPECT_EQ(ReadKeys(reader, c.Keys.size()), c.Keys);
  }
}

TEST(KeyReaderTest, AltCodeWaitsForItsNextDigitButNotForItsFirst) {
  MemoryConsole console;
  KeyReader reader(console);
  // Alt held from an earlier key, nothing typed since: no waiting.
  console.QueueKey(0, 0x2D, kLeftAlt);
  // Alt+X leaves left Alt as the last state seen. The second ReadKey finds no event and, with no
  // digit yet, returns 0 at once instead of waiting for a code.
  EXPECT_EQ(ReadKeys(reader, 2), (std::vector<KeyCode>{kAltX, 0}));
  EXPECT_EQ(console.Waits(), 0);

  console.QueueKey(0, 0x4D, kLeftAlt);
  int idle = 0;
  // After the 6, ReadKey waits in 100 ms steps. The 5 and the Alt release arrive only on the
  // second idle call, so exactly two waits pass before 65, 'A'.
  console.SetIdleHandler([&] {
    if (++idle == 2) {
      console.QueueKey(0, 0x4C, kLeftAlt);
      console.QueueKey(0, 0, 0);
    }
  });
  EXPECT_EQ(ReadKeys(reader, 1), (std::vector<KeyCode>{'A'}));
  EXPECT_EQ(console.Waits(), 2);
}

TEST(KeyReaderTest, PendingInputComesFirstAndLeavesTheRestAlone) {
  MemoryConsole console;
  console.QueueText("z");
  KeyReader reader(console);
  reader.PendingInput() = "1234,5\x82";

  // Non-zero Button, Row and Column show that pending characters leave them as they were.
  KeyRead read{0, 7, 8, 9};
  std::string typed;
  for (int i = 0; i < 7; ++i) {
    reader.ReadKey(read);
    typed.push_back(static_cast<char>(read.Key));
    // 0x82 stays positive because ReadKey widens the byte through uint8_t, not through a signed
    // char.
    EXPECT_GT(read.Key, 0);
  }
  EXPECT_EQ(typed, "1234,5\x82");
  EXPECT_EQ(read.Button, 7);
  EXPECT_EQ(read.Row, 8);
  EXPECT_EQ(read.Column, 9);
  EXPECT_EQ(reader.Mouse(), MouseMode::kNotSetUp);

  reader.ReadKey(read);
  EXPECT_EQ(read.Key, 'z');
  EXPECT_EQ(read.Button, 0);
}

TEST(KeyReaderTest, MouseReportingIsOnOnlyWhileWaiting) {
  MemoryConsole console;
  KeyReader reader(console);
  KeyRead read;

  // Button releases only: the pointer's movements are not asked for.
  reader.ReadKey(read);
  EXPECT_EQ(reader.Mouse(), MouseMode::kReporting);
  EXPECT_EQ(console.MouseReporting(), console::kMouseRelease);
  console::MouseEvent move;
  move.Row = 3;
  move.Column = 7;
  // A movement is not among the kinds asked for and does not reach the reader: Key stays 0 and Row
  // stays 0, not 3.
  console.QueueMouse(move);
  reader.ReadKey(read);
  EXPECT_EQ(read.Key, 0);
  EXPECT_EQ(read.Row, 0);

  // A click made while waiting is acted on, and ends the wait.
  console.QueueClick(5, 10, console::kRightButton);  // its press is not asked for
  reader.ReadKey(read);
  EXPECT_EQ(read.Key, 0);
  EXPECT_EQ(read.Button, 2);
  EXPECT_EQ(read.Row, 5);
  EXPECT_EQ(read.Column, 10);
  EXPECT_EQ(reader.Mouse(), MouseMode::kPresentOff);
  EXPECT_EQ(console.MouseReporting(), 0);

  // Made while the program is busy: the click is not acted on, the keys arrive in order and
  // carry the last click's position.
  console.QueueClick(6, 11);
  console.QueueText("a");
  console.QueueClick(7, 12);
  console.QueueKey(0, 0x85);
  reader.ReadKey(read);
  EXPECT_EQ(read.Key, 'a');
  EXPECT_EQ(read.Row, 5);
  EXPECT_EQ(read.Column, 10);
  EXPECT_EQ(reader.Mouse(), MouseMode::kPresentOff);
  // So does F11, though its KeyCode is negative.
  reader.ReadKey(read);
  EXPECT_EQ(read.Key, kF11);
  EXPECT_EQ(read.Button, 0);
  EXPECT_EQ(reader.Mouse(), MouseMode::kPresentOff);
  reader.ReadKey(read);
  EXPECT_EQ(read.Key, 0);
  EXPECT_EQ(read.Button, 0);
  EXPECT_EQ(reader.Mouse(), MouseMode::kReporting);

  // The middle button is not reported and does not end the wait.
  console.QueueClick(6, 11, console::kMiddleButton);
  reader.ReadKey(read);
  EXPECT_EQ(read.Button, 0);
  EXPECT_EQ(reader.Mouse(), MouseMode::kReporting);
}

TEST(KeyReaderTest, WithoutAMouseReportingStaysOff) {
  MemoryConsole console;
  // With no buttons, SetUpMouse settles on kNoMouse and never switches reporting on, so the click
  // never reaches the reader: the first ReadKey already gives 'a' and the position stays 0.
  console.SetMouseButtons(0);
  console.QueueClick(5, 10);
  console.QueueText("a");
  KeyReader reader(console);
  KeyRead read;
  reader.ReadKey(read);
  EXPECT_EQ(read.Key, 'a');
  EXPECT_EQ(read.Row, 0);
  EXPECT_EQ(reader.Mouse(), MouseMode::kNoMouse);
  EXPECT_EQ(console.MouseReporting(), 0);
}

TEST(KeyReaderTest, HotKeysOpenEachPopupOnceAtATime) {
  MemoryConsole console;
  KeyReader reader(console);
  std::vector<std::string> log;
  auto inner_keys = [&](const char* who) {
    for (KeyCode key : ReadKeys(reader, 1)) log.push_back(who + std::to_string(key));
  };
  reader.SetCalculator([&] {
    log.push_back("calculator");
    inner_keys("calculator read ");  // Alt+X inside the calculator: a plain key
    inner_keys("calculator read ");  // Alt+C: the calendar opens on top
    return std::string("1234,50");
  });
  reader.SetCalendar([&] {
    log.push_back("calendar");
    inner_keys("calendar read ");  // Alt+X inside the calendar inside the calculator
    return std::string("01/02/2003");
  });
  // Alt+X opens the calculator. Its first inner read takes the second Alt+X as a plain key. Its
  // second takes Alt+C, which opens the calendar on top, and the calendar's own Alt+X is plain
  // too.
  for (int i = 0; i < 2; ++i) console.QueueKey(0, 0x2D, kLeftAlt);
  console.QueueKey(0, 0x2E, kLeftAlt);
  console.QueueKey(0, 0x2D, kLeftAlt);
  console.QueueText("z");

  EXPECT_EQ(ReadKeys(reader, 1), (std::vector<KeyCode>{kAltX}));
  const std::vector<std::string> expected = {
      "calculator", "calculator read " + std::to_string(kAltX), "calendar",
      "calendar read " + std::to_string(kAltX), "calculator read " + std::to_string(kAltC)};
  // The calendar's text is set first and then replaced by the calculator's when the calculator
  // returns, so only "1234,50" is pending.
  EXPECT_EQ(log, expected);
  EXPECT_EQ(reader.PendingInput(), "1234,50");
  std::string typed;
  for (KeyCode key : ReadKeys(reader, 7)) typed.push_back(static_cast<char>(key));
  EXPECT_EQ(typed, "1234,50");
  EXPECT_EQ(ReadKeys(reader, 1), (std::vector<KeyCode>{'z'}));

  // Closed again: the next Alt+C opens it; an empty result empties PendingInput.
  reader.SetCalendar([&] {
    log.push_back("calendar again");
    return std::string();
  });
  // The guard cleared calendar_open_ when the first calendar returned, so this Alt+C opens a
  // pop-up again.
  console.QueueKey(0, 0x2E, kLeftAlt);
  EXPECT_EQ(ReadKeys(reader, 1), (std::vector<KeyCode>{kAltC}));
  EXPECT_EQ(log.back(), "calendar again");
  EXPECT_EQ(reader.PendingInput(), "");
}

TEST(KeyReaderTest, WaitKeyBlocksUntilAKeyOrAClick) {
  struct Case {
    const char* Name;
    int row, Column;
    uint16_t Button;
    KeyCode Code;
  };
  // Click codes: a left click at row 5, column 10 is 10 * 256 + 1 * 64 + 5 = 0x0A45; a right click
  // at row 25, column 80 is 80 * 256 + 2 * 64 + 25 = 0x5099.
  const std::vector<Case> clicks = {
      {"left click", 5, 10, console::kLeftButton, 0x0A45},
      {"right click", 25, 80, console::kRightButton, 0x5099},
  };
  for (const Case& c : clicks) {
    SCOPED_TRACE(c.Name);
    MemoryConsole console;
    console.QueueMouse({1, 1, 0, 0, console::kMouseMove, 0});
    console.QueueClick(c.row, c.Column, c.Button);
    KeyReader reader(console);
    EXPECT_EQ(reader.WaitKey(), c.Code);
  }

  MemoryConsole console;
  KeyReader reader(console);
  // The queue starts empty, so WaitKey's first ReadKey gives nothing and it blocks once; the idle
  // handler then queues F1 for the next round.
  console.SetIdleHandler([&] { console.QueueKey(0, 0x3B); });
  EXPECT_EQ(reader.WaitKey(), kF1);
  EXPECT_EQ(console.Waits(), 1);
}

TEST(KeyReaderTest, FlushKeysKeepsPendingInput) {
  MemoryConsole console;
  console.QueueText("ab");
  KeyReader reader(console);
  reader.PendingInput() = "c";
  reader.FlushKeys();
  EXPECT_EQ(ReadKeys(reader, 2), (std::vector<KeyCode>{'c', 0}));
}

}  // namespace
}  // namespace texlista::input
