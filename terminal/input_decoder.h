// Turns the bytes a terminal sends into console input events.
//
// This file is the byte stream: what is a character, an escape sequence, a string the terminal
// sends back or a paste, and how long to wait for the rest of one. What a complete sequence means
// is sequence_decoder.h's (with mouse_report.h for the mouse), what each key is, key_table.h's.
//
// Bytes go in with Feed(), decoded input comes out of Next(). Time is passed in rather than read
// from a clock, so tests are exact. Escape sequences are taken apart by their grammar
// (control_sequence.h) and given meaning by tables, so every combination of modifiers falls out
// of the parameters instead of being listed.
//
// What the bytes give:
//   UTF-8 character                  that character in code page 850 (letters with their scan
//                                    code); a character code page 850 lacks is dropped
//   a byte 0xA0-0xFF                 in place of UTF-8, on a terminal of an 8-bit set (glyphs.h):
//                                    the character of that set in code page 850, as above; its
//                                    C1 controls 0x80-0x9F, and every such byte in ASCII, dropped
//   CR, LF / HT / DEL, BS            Enter (13) / Tab (9) / Backspace (8)
//   0x01-0x1A                        Ctrl+letter: the control byte, the letter's scan code, left Ctrl
//   ESC and nothing for kEscapeWaitMs  Esc (27); ESC ESC is two Escs
//   ESC letter                       Alt+letter: no character, the letter's scan code, left Alt
//   ESC digit                        the keypad key of that digit in its cursor meaning (0 Ins,
//                                    1 End, ... 9 PgUp) with left Alt, for typing a character by
//                                    its code: the keypad and the top row cannot be told apart.
//                                    Once the kitty protocol is on (SetKeyboardProtocol), the
//                                    keypad comes in its own sequences, and ESC digit is Alt with
//                                    the top-row digit, as CSI 49;3u is
//   ESC other key                    that key with left Alt
//   ESC ESC [ ... / ESC ESC O ...    rxvt's Alt: the key of the sequence with left Alt
//   CSI / SS3 key sequences          the xterm, VT220 (CSI n ~), rxvt (CSI n ^ $ @, CSI a..d,
//                                    ESC O a..d), screen/tmux and Linux console (ESC [ [ A..E)
//                                    forms; modifiers as xterm's parameter (1 + shift 1, alt 2,
//                                    ctrl 4)
//   CSI code;mods:event;text u       the kitty keyboard protocol (and xterm's CSI u): see below
//   CSI 27;mods;code ~               xterm's modifyOtherKeys (also what tmux passes on as its
//                                    extended keys): the key of that character code with the
//                                    modifiers. Outside the kitty protocol, this form and CSI u give
//                                    the keys the ESC prefix gives (Alt with a digit is the
//                                    keypad's, as ESC digit is)
//   CSI < b;x;y M/m, CSI M b x y     mouse reports, SGR and X10
//   CSI 200 ~ text CSI 201 ~         a bracketed paste: Decoded::kPaste with the text
//   CSI M not followed by a report   PuTTY's F1 in its SCO mode (a report's three bytes are
//                                    never below 0x20), and CSI N .. X without parameters its
//                                    F2-F12 (CSI P .. S under the kitty protocol are kitty's F1-F4)
//   CSI ? flags u                    the kitty protocol query's reply: kKeyboardProtocolReply
//   DCS 1 $ r n SP q ST              the cursor style's reply: kCursorStyleReply, Value n (also
//                                    flagged 0 by some terminals; a refusal carries no style)
//   CSI ? ... c / CSI > n ; ... c    the device attributes' reply: kDeviceAttributesReply; the
//                                    secondary one's: kTerminalIdReply, Value n (83 GNU screen)
//   other replies (DECRPM, position reports, OSC/APC strings), unknown or broken
//   sequences, NUL, 0x1C-0x1F, malformed UTF-8           dropped whole: never typed
//
// Under the kitty protocol (with all keys reported as escape codes and event types), key-ups
// are dropped, and so are presses of modifier and lock keys; the decoder follows which modifier
// keys are held, to tell left from right Alt and Ctrl. A keypad digit with left Alt held becomes
// the keypad key in its cursor meaning (as with ESC digit above). The release of left Alt gives
// a key event with no character and no scan code carrying the control state after it, so the
// key reader can end a collection of Alt+keypad digits at that moment.
//
// Mouse events carry the button state the decoder keeps (mouse_report.h): Buttons after the
// event, Changed the button pressed or released.
//
// Bytes that may be the start of something longer are held back until kEscapeWaitMs pass without
// more (PartialWaitMs()); a paste waits kPasteWaitMs, and a paste or string that never ends is
// ended then, so no lost byte can swallow the keyboard.
#ifndef TEXLISTA_TERMINAL_INPUT_DECODER_H_
#define TEXLISTA_TERMINAL_INPUT_DECODER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "terminal/control_sequence.h"
#include "terminal/glyphs.h"
#include "terminal/sequence_decoder.h"

namespace texlista::terminal {

class InputDecoder {
 public:
  // Terminals send a sequence in one write, so its bytes arrive together; a person cannot type
  // Esc and the next key this close together. tmux adds its own escape-time before this.
  static constexpr int kEscapeWaitMs = 50;
  // A paste comes in many reads, but never with this long a gap.
  static constexpr int kPasteWaitMs = 1000;
  // Pasted text beyond this is dropped: no field takes more.
  static constexpr std::size_t kMaxPaste = 1 << 20;

  struct Decoded {
    enum class Type {
      kEvent,
      kPaste,
      kKeyboardProtocolReply,
      kCursorStyleReply,
      kDeviceAttributesReply,
      kTerminalIdReply,
    };
    Type Kind = Type::kEvent;
    console::InputEvent Event;  // kEvent
    std::string Paste;          // kPaste: code page 850, control characters removed
    int Value = 0;              // kCursorStyleReply: the style; kTerminalIdReply: the identity
  };

  // `charset` is the set the terminal sends characters in.
  explicit InputDecoder(Charset charset = Charset::kUtf8) : charset_(charset) {}

  void Feed(std::string_view bytes);

  // Whether the terminal reports keys by the kitty keyboard protocol (off at start). The console
  // says so when it has switched the protocol on, and again when a terminal that was someone
  // else's in between must be asked anew.
  void SetKeyboardProtocol(bool on) { sequences_.SetKeyboardProtocol(on); }

  // The next decoded input, or nothing when the bytes fed so far hold no complete one.
  // `elapsed_ms` is the time since the last Feed(); bytes held back are decided once it reaches
  // PartialWaitMs(): a lone ESC becomes Esc, an unfinished sequence or character is dropped, an
  // unfinished paste is delivered.
  std::optional<Decoded> Next(int elapsed_ms);

  // How long after the last Feed() the bytes held back are decided, or -1 when nothing is held
  // back. The caller should ask Next() again by then even when no more input arrives.
  int PartialWaitMs() const;
  bool HasPartial() const { return PartialWaitMs() >= 0; }

  // Drops the bytes not yet decoded and a paste being collected. A paste or string that has
  // begun stays one, so its rest is not typed; the mouse buttons and modifier keys held stay.
  void Clear();

 private:
  // kSequence skips the rest of an over-long control sequence.
  enum class Mode { kGround, kPaste, kString, kSequence };

  std::string_view Unread() const { return std::string_view(pending_).substr(read_); }
  void Consume(std::size_t count) { read_ += count; }
  // Each step decodes from the unread bytes; it returns false when it needs more bytes (or
  // time) to go on, and sets `out` when it decoded something.
  bool StepGround(bool waited, std::optional<Decoded>* out);
  bool StepEscape(std::string_view s, bool waited, std::optional<Decoded>* out);
  bool StepControlSequence(std::string_view s, bool waited, std::optional<Decoded>* out);
  bool StepString(bool waited, std::optional<Decoded>* out);
  // The reply a string the terminal sent holds, if it is one the console asked for.
  std::optional<Decoded> ReplyInString() const;
  bool StepSkipSequence(bool waited);
  bool StepPaste(bool waited, std::optional<Decoded>* out);
  void AppendPaste(std::string_view bytes);
  std::string PasteInCp850() const;
  // Decodes the character at the start of `s` (its first byte 0x80-0xFF) with the modifiers
  // `state` into `out`, when it is one code page 850 has. Returns the bytes it takes, 0 when
  // more are needed first.
  std::size_t CharacterAt(std::string_view s, bool waited, uint16_t state,
                          std::optional<Decoded>* out) const;
  static std::optional<Decoded> AsEvent(std::optional<console::InputEvent> event);

  std::string pending_;
  std::size_t read_ = 0;  // bytes of pending_ already decoded
  Mode mode_ = Mode::kGround;
  std::string paste_;
  // The string being skipped: its kind ('P' DCS, ']' OSC, '_' APC) and its first bytes.
  char string_kind_ = 0;
  std::string string_;
  SequenceDecoder sequences_;
  Charset charset_;
};

}  // namespace texlista::terminal

#endif  // TEXLISTA_TERMINAL_INPUT_DECODER_H_
