/*
 * Tests the input decoder by feeding it bytes and comparing a readable string for each decoded
 * result with the expected strings. Describe formats every Decoded; Key and Mouse build expected
 * values by running constructed events through that same Describe, so expected and actual text
 * always share one formatter. Decode feeds pieces, drains Next(0) after each, then drains with the
 * longest wait and requires that nothing stays held back. The kCases table runs once whole and
 * once split at every byte. The tests after it each build their own decoder to check the protocol
 * switch, 8-bit sets, timing and Clear.
 */
#include "terminal/input_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace texlista::terminal {
namespace {

using console::InputEvent;
using console::KeyEvent;
using console::MouseEvent;
using Kind = InputDecoder::Decoded::Type;

// Short names for the control-state flags the expected events carry; kAlt and kCtrl are the
// left-hand keys, as the ESC prefix and xterm's modifier parameter give.
constexpr uint16_t kShift = console::kShift;
constexpr uint16_t kAlt = console::kLeftAlt;
constexpr uint16_t kCtrl = console::kLeftCtrl;
// kPasteWaitMs is the longest wait the decoder has, so passing it as elapsed time decides every
// held-back byte, whether lone ESC, cut-off sequence, open string or unended paste.
constexpr int kLater = InputDecoder::kPasteWaitMs;

// What the decoder gives, written so that a failing case prints readably.
std::string Describe(const InputDecoder::Decoded& d) {
  char text[64];
  // The non-event kinds are tested first because their Event field is default-built and means
  // nothing; only the two kinds whose header says Value carries something print it.
  if (d.Kind == Kind::kPaste) return "paste[" + d.Paste + "]";
  if (d.Kind == Kind::kKeyboardProtocolReply) return "protocol";
  if (d.Kind == Kind::kCursorStyleReply) return "style " + std::to_string(d.Value);
  if (d.Kind == Kind::kDeviceAttributesReply) return "attributes";
  if (d.Kind == Kind::kTerminalIdReply) return "id " + std::to_string(d.Value);
  // Row is printed before column here, which is the order Mouse takes them in as well.
  if (d.Event.Kind == InputEvent::Type::kMouse) {
    const MouseEvent& m = d.Event.Mouse;
    snprintf(text, sizeof text, "mouse(%d,%d k%d b%d c%d s%d)", m.Row, m.Column, m.Kind, m.Buttons,
             m.Changed, m.ControlState);
    return text;
  }
  const KeyEvent& k = d.Event.Key;
  // A key prints as its character, scan code in hex and control state, so Key(0, 0x48) becomes
  // key(0,0x48,0), the Up arrow with no modifiers.
  snprintf(text, sizeof text, "key(%d,0x%02X,%d)", k.Character, k.ScanCode, k.ControlState);
  return text;
}

// Character and scan are narrowed to uint8_t, so code page 850 values such as 0x82 for é fit;
// state defaults to 0, meaning no modifier held.
std::string Key(int character, int scan, int state = 0) {
  return Describe({Kind::kEvent, InputEvent::OfKey(KeyEvent{static_cast<uint8_t>(character),
                                                            static_cast<uint8_t>(scan),
                                                            static_cast<uint16_t>(state)}),
                   {}});
}
// Parameters come as row, column, kind, buttons, changed, but MouseEvent is built as row, column,
// buttons, changed, kind, state; the reordering below follows the struct, not the argument list.
std::string Mouse(int row, int column, console::MouseKind kind, int buttons, int changed,
                  int state = 0) {
  MouseEvent m{static_cast<int16_t>(row), static_cast<int16_t>(column),
               static_cast<uint16_t>(buttons), static_cast<uint16_t>(changed), kind,
               static_cast<uint16_t>(state)};
  return Describe({Kind::kEvent, InputEvent::OfMouse(m), {}});
}

// Feeds `pieces` one after the other, taking what each gives at once, then what the wait gives.
std::vector<std::string> Decode(const std::vector<std::string_view>& pieces) {
  // A fresh decoder per call, so mouse buttons and modifiers held by one case never leak into the
  // next.
  InputDecoder decoder;
  std::vector<std::string> out;
  for (std::string_view piece : pieces) {
    // Draining with elapsed 0 after each piece means only complete input comes out here; nothing
    // held back can be decided early by the wait.
    decoder.Feed(piece);
    while (auto d = decoder.Next(0)) out.push_back(Describe(*d));
  }
  while (auto d = decoder.Next(kLater)) out.push_back(Describe(*d));
  // Even when the events match, a case fails if any byte is still held back after the final wait.
  EXPECT_FALSE(decoder.HasPartial());
  return out;
}
// One piece: the whole input arrives in a single Feed.
std::vector<std::string> Decode(std::string_view bytes) {
  return Decode(std::vector<std::string_view>{bytes});
}

// Events lists what the bytes give, in order; an empty list means every byte is dropped.
struct Case {
  const char* Name;
  std::string Bytes;
  std::vector<std::string> Events;
};

// Esc is character 27 with scan 0x01; Enter is 13 with scan 0x1C, which both CR and LF give.
const std::string kEsc = Key(27, 0x01);
const std::string kEnter = Key(13, 0x1C);

// Cases grouped by terminal family; each runs through both tests below, so each must also decode
// the same when split at any byte.
const Case kCases[] = {
    // Characters and control keys.
    {"ascii", "a 9", {Key('a', 0x1E), Key(' ', 0), Key('9', 0)}},
    {"utf-8 to code page 850", "Çé─", {Key(0x80, 0), Key(0x82, 0), Key(0xC4, 0)}},
    {"no code page 850 byte", "€😀b", {Key('b', 0x30)}},
    {"enter tab backspace", "\r\n\t\x7f\x08",
     {kEnter, kEnter, Key(9, 0x0F), Key(8, 0x0E), Key(8, 0x0E)}},
    {"ctrl+letter", "\x03\x16\x19",
     {Key(3, 0x2E, kCtrl), Key(22, 0x2F, kCtrl), Key(25, 0x15, kCtrl)}},
    {"nul and file separators", std::string("\0\x1c\x1f", 3), {}},
    {"malformed utf-8", "\xff\xc3(", {Key('(', 0)}},
    {"lone esc", "\x1b", {kEsc}},
    {"esc esc", "\x1b\x1b", {kEsc, kEsc}},
    // Alt as ESC before the key.
    {"alt+letters", "\x1bx\x1b" "c\x1b" "f\x1b" "e",
     {Key(0, 0x2D, kAlt), Key(0, 0x2E, kAlt), Key(0, 0x21, kAlt), Key(0, 0x12, kAlt)}},
    {"alt+shift+letter", "\x1bX", {Key(0, 0x2D, kAlt)}},
    {"alt+digits are keypad keys", "\x1b" "6\x1b" "5\x1b" "0\x1b" "9",
     {Key(0, 0x4D, kAlt), Key(0, 0x4C, kAlt), Key(0, 0x52, kAlt), Key(0, 0x49, kAlt)}},
    {"alt+other", "\x1b.\x1b\r\x1bé", {Key('.', 0, kAlt), Key(13, 0x1C, kAlt), Key(0x82, 0, kAlt)}},
    {"esc then alt+letter", "\x1b\x1bx", {kEsc, Key(0, 0x2D, kAlt)}},
    {"esc [ alone is alt+[", "\x1b[", {Key('[', 0, kAlt)}},
    // xterm.
    {"xterm arrows and editing keys", "\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
     {Key(0, 0x48), Key(0, 0x50), Key(0, 0x4D), Key(0, 0x4B), Key(0, 0x47), Key(0, 0x4F),
      Key(0, 0x52), Key(0, 0x53), Key(0, 0x49), Key(0, 0x51)}},
    {"xterm application cursor", "\x1bOA\x1bOH\x1bOF", {Key(0, 0x48), Key(0, 0x47), Key(0, 0x4F)}},
    {"xterm f1-f4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {Key(0, 0x3B), Key(0, 0x3C), Key(0, 0x3D), Key(0, 0x3E)}},
    {"vt220 f5-f12", "\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~",
     {Key(0, 0x3F), Key(0, 0x40), Key(0, 0x44), Key(0, 0x85), Key(0, 0x86)}},
    {"xterm modifiers", "\x1b[1;2P\x1b[1;5S\x1b[1;3R\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;2H\x1b[1;6F",
     {Key(0, 0x3B, kShift), Key(0, 0x3E, kCtrl), Key(0, 0x3D, kAlt), Key(0, 0x4B, kCtrl),
      Key(0, 0x4D, kCtrl), Key(0, 0x47, kCtrl), Key(0, 0x47, kShift), Key(0, 0x4F, kShift | kCtrl)}},
    {"modifiers with tilde", "\x1b[15;2~\x1b[24;3~\x1b[3;8~",
     {Key(0, 0x3F, kShift), Key(0, 0x86, kAlt), Key(0, 0x53, kShift | kAlt | kCtrl)}},
    {"shift+tab", "\x1b[Z", {Key(0, 0x0F, kShift)}},
    {"keypad 5", "\x1b[E\x1bOE\x1b[G", {Key(0, 0x4C), Key(0, 0x4C), Key(0, 0x4C)}},
    {"application keypad", "\x1bOp\x1bOy\x1bOk\x1bOM", {Key('0', 0), Key('9', 0), Key('+', 0), kEnter}},
    {"application keypad, every key",
     "\x1bOj\x1bOk\x1bOl\x1bOm\x1bOn\x1bOo\x1bOp\x1bOq\x1bOr\x1bOs\x1bOt\x1bOu\x1bOv\x1bOw"
     "\x1bOx\x1bOy\x1bOM",
     {Key('*', 0), Key('+', 0), Key(',', 0), Key('-', 0), Key('.', 0), Key('/', 0), Key('0', 0),
      Key('1', 0), Key('2', 0), Key('3', 0), Key('4', 0), Key('5', 0), Key('6', 0), Key('7', 0),
      Key('8', 0), Key('9', 0), kEnter}},
    // VT220, screen and tmux.
    {"vt220 home end", "\x1b[1~\x1b[4~", {Key(0, 0x47), Key(0, 0x4F)}},
    // rxvt.
    {"rxvt home end f1", "\x1b[7~\x1b[8~\x1b[11~", {Key(0, 0x47), Key(0, 0x4F), Key(0, 0x3B)}},
    {"rxvt modifier finals", "\x1b[11^\x1b[3$\x1b[7@\x1b[25~",
     {Key(0, 0x3B, kCtrl), Key(0, 0x53, kShift), Key(0, 0x47, kCtrl | kShift), Key(0, 0x3D, kShift)}},
    {"rxvt shift and ctrl arrows", "\x1b[a\x1b[d\x1bOc\x1bOd",
     {Key(0, 0x48, kShift), Key(0, 0x4B, kShift), Key(0, 0x4D, kCtrl), Key(0, 0x4B, kCtrl)}},
    {"rxvt alt as esc prefix", "\x1b\x1b[A\x1b\x1bOP", {Key(0, 0x48, kAlt), Key(0, 0x3B, kAlt)}},
    // Linux console.
    {"linux f1-f5", "\x1b[[A\x1b[[E", {Key(0, 0x3B), Key(0, 0x3F)}},
    // Kitty keyboard protocol and CSI u.
    {"kitty characters", "\x1b[97u\x1b[97;2;65u\x1b[97:65;2u\x1b[233u",
     {Key('a', 0x1E), Key('A', 0x1E, kShift), Key('A', 0x1E, kShift), Key(0x82, 0)}},
    {"kitty ctrl and alt letters", "\x1b[99;5u\x1b[118;5u\x1b[120;3u\x1b[101;3u",
     {Key(3, 0x2E, kCtrl), Key(22, 0x2F, kCtrl), Key(0, 0x2D, kAlt), Key(0, 0x12, kAlt)}},
    {"kitty control keys", "\x1b[13u\x1b[9u\x1b[9;2u\x1b[127u\x1b[27u",
     {kEnter, Key(9, 0x0F), Key(0, 0x0F, kShift), Key(8, 0x0E), kEsc}},
    {"kitty releases and modifier presses dropped", "\x1b[97;1:3u\x1b[57441;2u\x1b[1;1:3A\x1b[57358u",
     {}},
    // kitty before 0.27 sends F3 as CSI R under its protocol (below); later versions CSI 13 ~.
    // A cursor position report always has a row and a column.
    {"kitty f3", "\x1b[13~\x1b[1;5R", {Key(0, 0x3D), Key(0, 0x3D, kCtrl)}},
    {"kitty repeat delivered", "\x1b[97;1:2u\x1b[1;1:2B", {Key('a', 0x1E), Key(0, 0x50)}},
    {"kitty alt+keypad", "\x1b[57443;3u\x1b[57405;3u\x1b[57404;3:3u\x1b[57404;3u\x1b[57443;1:3u",
     {Key(0, 0x4D, kAlt), Key(0, 0x4C, kAlt), Key(0, 0, 0)}},
    {"kitty keypad without alt", "\x1b[57400;129u\x1b[57413u\x1b[57417u\x1b[57424;3u",
     {Key('1', 0), Key('+', 0), Key(0, 0x4B), Key(0, 0x4F, kAlt)}},
    {"kitty right alt", "\x1b[57449;3u\x1b[120;3u\x1b[57449;1:3u",
     {Key(0, 0x2D, console::kRightAlt)}},
    {"kitty functional keys dropped", "\x1b[57376u\x1b[57428u", {}},
    {"kitty reply", "\x1b[?27u", {"protocol"}},
    // xterm's modifyOtherKeys, and CSI u outside the kitty protocol (tmux's extended keys): the
    // keys the ESC prefix gives.
    {"modified alt+letters", "\x1b[27;3;99~\x1b[27;3;120~\x1b[99;3u\x1b[120;3u",
     {Key(0, 0x2E, kAlt), Key(0, 0x2D, kAlt), Key(0, 0x2E, kAlt), Key(0, 0x2D, kAlt)}},
    {"modified alt+digits are keypad keys", "\x1b[27;3;49~\x1b[48;3u",
     {Key(0, 0x4F, kAlt), Key(0, 0x52, kAlt)}},
    {"modified control keys", "\x1b[27;5;99~\x1b[27;2;9~\x1b[27;5;13~\x1b[27;3;46~",
     {Key(3, 0x2E, kCtrl), Key(0, 0x0F, kShift), Key(13, 0x1C, kCtrl), Key('.', 0, kAlt)}},
    {"modified form needs its three numbers", "\x1b[27;3~\x1b[27~", {}},
    // Replies to queries, unknown and broken sequences.
    {"replies", "\x1b[?62;22c\x1b[?2004;2$y\x1b[12;40R\x1b[>83;40900;0c\x1b[?62;c",
     {"attributes", "id 83", "attributes"}},
    {"cursor style replies", "\x1bP1$r2 q\x1b\\\x1bP0$r6 q\x1b\\\x1bP0$r\x1b\\\x1bP1$r q\x1b\\x",
     {"style 2", "style 6", "style 0", Key('x', 0x2D)}},
    {"strings swallowed", "\x1b]11;rgb:0/0/0\a\x1bP1$r0m\x1b\\\x1b_Gi=1\x1b\\z", {Key('z', 0x2C)}},
    {"string cut by esc", "\x1b]11;x\x1b[A", {Key(0, 0x48)}},
    {"unknown sequences dropped", "a\x1b[99~\x1b[1;5y\x1bOzb", {Key('a', 0x1E), Key('b', 0x30)}},
    {"sequence broken by enter", "\x1b[12\r", {kEnter}},
    {"parameter after intermediate", "\x1b[1 2Aq", {Key('q', 0x10)}},
    {"cut-off sequence dropped", "\x1b[1;", {}},
    {"cut-off utf-8 dropped", "\xe2\x94", {}},
    {"huge parameters", "\x1b[99999999999999;99999999999~\x1b[<0;99999999;1Mx",
     {Mouse(1, 32767, console::kMousePress, 1, 1), Key('x', 0x2D)}},
    {"over-long sequence skipped", "\x1b[" + std::string(1000, '1') + ";2Ax", {Key('x', 0x2D)}},
    // Mouse.
    {"sgr press move release",
     "\x1b[<0;10;5M\x1b[<32;11;6M\x1b[<2;12;7M\x1b[<0;12;7m\x1b[<2;12;7m\x1b[<35;1;1M",
     {Mouse(5, 10, console::kMousePress, 1, 1), Mouse(6, 11, console::kMouseMove, 1, 0),
      Mouse(7, 12, console::kMousePress, 3, 2), Mouse(7, 12, console::kMouseRelease, 2, 1),
      Mouse(7, 12, console::kMouseRelease, 0, 2), Mouse(1, 1, console::kMouseMove, 0, 0)}},
    {"sgr modifiers and middle", "\x1b[<21;3;4M", {Mouse(4, 3, console::kMousePress, 4, 4, kShift | kCtrl)}},
    {"sgr wheel and stray release dropped", "\x1b[<64;1;1M\x1b[<65;1;1M\x1b[<3;1;1m\x1b[<0;1M", {}},
    {"x10 press release", "\x1b[M *%\x1b[M#*%",
     {Mouse(5, 10, console::kMousePress, 1, 1), Mouse(5, 10, console::kMouseRelease, 0, 1)}},
    {"x10 raw bytes and zero position", "\x1b[M \xff\xfe\x1b[M   q",
     {Mouse(222, 223, console::kMousePress, 1, 1), Key('q', 0x10)}},
    // PuTTY's SCO function keys: CSI M is no mouse report when a byte below 0x20 follows, or
    // fewer than three bytes before the wait is over.
    {"sco f1-f12", "\x1b[M\x1b[N\x1b[O\x1b[P\x1b[S\x1b[T\x1b[W\x1b[X\x1b[M",
     {Key(0, 0x3B), Key(0, 0x3C), Key(0, 0x3D), Key(0, 0x3E), Key(0, 0x41), Key(0, 0x42),
      Key(0, 0x85), Key(0, 0x86), Key(0, 0x3B)}},
    {"sco f1 before keys", "\x1b[Mab\x1b[M\r", {Key(0, 0x3B), Key('a', 0x1E), Key('b', 0x30),
                                                 Key(0, 0x3B), kEnter}},
    // Paste.
    {"paste", "a\x1b[200~Grüße\r\nzwei\t€\x1b[A\x1b[201~b",
     {Key('a', 0x1E), "paste[Gr\x81\xe1" "ezwei[A]", Key('b', 0x30)}},
    {"unended paste delivered after the wait", "\x1b[200~abc\x1b[20", {"paste[abc]"}},
    {"stray paste end dropped", "\x1b[201~x", {Key('x', 0x2D)}},
};

TEST(TerminalInputDecoderTest, BytesGiveTheirEvents) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    // Whole input in one Feed, then the final wait settles any trailing ESC, cut-off sequence or
    // unended paste.
    EXPECT_EQ(Decode(c.Bytes), c.Events);
  }
}

// Every split point from 1 to size-1 gives two Feeds with Next(0) between, so a sequence or UTF-8
// character cut in two must be held back rather than decided. For "\x1b[A" split at 1, ESC arrives
// alone, Next(0) gives nothing because no time has passed, and "[A" then completes the Up arrow.
TEST(TerminalInputDecoderTest, SplittingAtAnyByteChangesNothing) {
  for (const Case& c : kCases) {
    for (std::size_t at = 1; at < c.Bytes.size(); ++at) {
      SCOPED_TRACE(std::string(c.Name) + " split at " + std::to_string(at));
      const std::string_view bytes = c.Bytes;
      EXPECT_EQ(Decode({bytes.substr(0, at), bytes.substr(at)}), c.Events);
    }
  }
}

// Alt with a digit types a character by its code only with the keypad's digits. Without the
// kitty protocol ESC digit may be either, and counts as the keypad's; with it, the keypad has
// sequences of its own and the top row's digits are ordinary Alt keys, however they come.
TEST(TerminalInputDecoderTest, OnlyKeypadDigitsWithAltTypeACodeOnceTheProtocolIsOn) {
  // Same shape as Case with the protocol switch added, since the top row and keypad digits decode
  // differently under it.
  struct ProtocolCase {
    const char* Name;
    bool Protocol;
    std::string Bytes;
    std::vector<std::string> Events;
  };
  const ProtocolCase cases[] = {
      {"legacy: esc digit is the keypad's", false, "\x1b" "1\x1b" "0",
       {Key(0, 0x4F, kAlt), Key(0, 0x52, kAlt)}},
      {"protocol: esc digit is the top row's", true, "\x1b" "1\x1b" "0",
       {Key('1', 0, kAlt), Key('0', 0, kAlt)}},
      {"protocol: top-row digits as kitty sends them", true, "\x1b[49;3u\x1b[48;3u",
       {Key('1', 0, kAlt), Key('0', 0, kAlt)}},
      {"protocol: keypad digits stay the keypad's", true, "\x1b[57400;3u\x1b[57399;3u",
       {Key(0, 0x4F, kAlt), Key(0, 0x52, kAlt)}},
      {"protocol: esc letter unchanged", true, "\x1bx", {Key(0, 0x2D, kAlt)}},
      // CSI P .. S alone: kitty's F1-F4 under its protocol (before 0.27), PuTTY's SCO F4-F7.
      {"protocol: kitty's f1-f4", true, "\x1b[P\x1b[Q\x1b[R\x1b[S",
       {Key(0, 0x3B), Key(0, 0x3C), Key(0, 0x3D), Key(0, 0x3E)}},
      {"legacy: sco f4-f7", false, "\x1b[P\x1b[Q\x1b[R\x1b[S",
       {Key(0, 0x3E), Key(0, 0x3F), Key(0, 0x40), Key(0, 0x41)}},
  };
  for (const ProtocolCase& c : cases) {
    SCOPED_TRACE(c.Name);
    InputDecoder decoder;
    // Set before Feed, so the first sequence is already decoded in that mode.
    decoder.SetKeyboardProtocol(c.Protocol);
    decoder.Feed(c.Bytes);
    std::vector<std::string> out;
    while (auto d = decoder.Next(kLater)) out.push_back(Describe(*d));
    EXPECT_EQ(out, c.Events);
  }
}

// A terminal of an 8-bit set sends a character as one byte, which is no UTF-8; its C1 controls
// and any such byte from an ASCII terminal are never typed.
TEST(TerminalInputDecoderTest, EightBitSetsGiveTheirCharacters) {
  // Each case gives the set the terminal sends characters in; expected characters are code page
  // 850 bytes, e.g. Latin-1 0xE7 ç becomes 0x87.
  const struct {
    Charset Set;
    std::string Bytes;
    std::vector<std::string> Events;
  } cases[] = {
      {Charset::kLatin1, "\xE7\xC9\xF1\x8D\x9B" "a",
       {Key(0x87, 0), Key(0x90, 0), Key(0xA4, 0), Key('a', 0x1E)}},
      {Charset::kLatin1, "\x1b\xE7\x1b[200~a\xE7\xA4\x1b[201~",
       {Key(0x87, 0, kAlt), "paste[a\x87\xCF]"}},
      {Charset::kLatin9, "\xA4\xE9\xBD", {Key(0x82, 0)}},
      {Charset::kAscii, "\xE7z\x1b\xE7", {Key('z', 0x2C)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bytes);
    // The set is fixed at construction; no call here changes it.
    InputDecoder decoder(c.Set);
    decoder.Feed(c.Bytes);
    std::vector<std::string> out;
    while (auto d = decoder.Next(kLater)) out.push_back(Describe(*d));
    // The expected lists leave out each C1 control byte and any byte 0x80-0xFF from an ASCII
    // terminal, since none is typed.
    EXPECT_EQ(out, c.Events);
  }
}

TEST(TerminalInputDecoderTest, HeldBackBytesWaitOnlyTheirTime) {
  InputDecoder decoder;
  decoder.Feed("\x1b");
  // A lone ESC at elapsed 0 may start a sequence, so it is held back.
  EXPECT_FALSE(decoder.Next(0));
  EXPECT_FALSE(decoder.Next(InputDecoder::kEscapeWaitMs - 1));
  // One millisecond short of the wait still decides nothing, and the decoder reports exactly
  // kEscapeWaitMs as the time to ask again.
  EXPECT_EQ(decoder.PartialWaitMs(), InputDecoder::kEscapeWaitMs);
  // The held ESC joins the later bytes: "[A" completes CSI A, the Up arrow with scan 0x48, rather
  // than an Esc followed by text.
  decoder.Feed("[A");
  EXPECT_EQ(Describe(*decoder.Next(0)), Key(0, 0x48));
  EXPECT_FALSE(decoder.HasPartial());

  decoder.Feed("\x1b");
  // Once elapsed reaches kEscapeWaitMs, the lone ESC is decided as the Esc key and nothing stays
  // held back.
  EXPECT_EQ(Describe(*decoder.Next(InputDecoder::kEscapeWaitMs)), kEsc);
  EXPECT_FALSE(decoder.HasPartial());

  // A paste waits longer than an Esc, and is not cut by the Esc's wait.
  decoder.Feed("\x1b[200~ab");
  // Inside a paste the wait is kPasteWaitMs, so an elapsed time that decides a lone ESC ends
  // nothing here.
  EXPECT_FALSE(decoder.Next(InputDecoder::kEscapeWaitMs));
  EXPECT_EQ(decoder.PartialWaitMs(), InputDecoder::kPasteWaitMs);
  decoder.Feed("c\x1b[201~");
  // The end mark arrives in the next Feed and the paste is delivered at once, with elapsed 0.
  EXPECT_EQ(Describe(*decoder.Next(0)), "paste[abc]");

  // A string left open is ended by the wait, so the keyboard is not swallowed.
  decoder.Feed("\x1b]52;c;");
  // An open OSC string is held until the escape wait; then it is dropped with no result, because
  // only a string ended by BEL or ESC is checked for a reply.
  EXPECT_FALSE(decoder.Next(0));
  EXPECT_FALSE(decoder.Next(InputDecoder::kEscapeWaitMs));
  EXPECT_FALSE(decoder.HasPartial());
  // After the open string was given up, the next byte decodes in ground mode as an ordinary key.
  decoder.Feed("x");
  EXPECT_EQ(Describe(*decoder.Next(0)), Key('x', 0x2D));
}

TEST(TerminalInputDecoderTest, ClearKeepsAPasteAPaste) {
  // Clear in the middle of a paste empties the text collected so far but leaves the decoder in
  // paste mode.
  InputDecoder decoder;
  decoder.Feed("\x1b[200~secret");
  // Next(0) moves "secret" into the paste buffer, and Clear then discards it, so it is neither
  // pasted nor typed.
  EXPECT_FALSE(decoder.Next(0));
  decoder.Clear();
  decoder.Feed("more\x1b[201~k");
  // Only what came after Clear is pasted; the bytes after the end mark are typed normally, k with
  // scan 0x25.
  EXPECT_EQ(Describe(*decoder.Next(0)), "paste[more]");
  EXPECT_EQ(Describe(*decoder.Next(0)), Key('k', 0x25));
}

TEST(TerminalInputDecoderTest, MouseButtonsOutliveClear) {
  // The button state lives in the sequence decoder, which Clear does not touch.
  InputDecoder decoder;
  decoder.Feed("\x1b[<0;1;1M");
  ASSERT_TRUE(decoder.Next(0));
  decoder.Clear();
  decoder.Feed("\x1b[<32;2;2M");
  // The move after Clear still reports button 1 held (Buttons 1, Changed 0), as it would without
  // Clear in between.
  EXPECT_EQ(Describe(*decoder.Next(0)), Mouse(2, 2, console::kMouseMove, 1, 0));
}

}  // namespace
}  // namespace texlista::terminal
