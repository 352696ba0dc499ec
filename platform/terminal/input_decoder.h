// Turns the bytes a terminal sends for keys into console input events.
//
// This first decoder knows characters and the few control keys every terminal sends the same
// way; escape sequences (function and cursor keys, modifiers, mouse reports, answers to queries)
// are recognised only so that they can be dropped whole, never leaking their bytes as typed
// characters. It keeps the shape the full decoder will have: bytes go in with Feed(), events come
// out of Next(), and time is passed in rather than read from a clock, so tests are exact.
//
// Bytes and what they give:
//   UTF-8 character with a code page 850 byte   that character (one without one is dropped)
//   CR, LF                                       Enter      (13, scan 0x1C)
//   HT                                           Tab        (9, scan 0x0F)
//   DEL, BS                                      Backspace  (8, scan 0x0E)
//   other 0x01-0x1A                              Ctrl+letter (the byte, the letter's scan code,
//                                                left Ctrl)
//   ESC with nothing after it for kEscapeWaitMs  Esc        (27, scan 0x01)
//   ESC ESC                                      Esc, then the second ESC is looked at again
//   ESC [ ... final, ESC O x, ESC ] P _ ^ X ... ST or BEL, ESC x    dropped
//   NUL, 0x1C-0x1F, malformed UTF-8              dropped
#ifndef TEXLISTA_PLATFORM_TERMINAL_INPUT_DECODER_H_
#define TEXLISTA_PLATFORM_TERMINAL_INPUT_DECODER_H_

#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"

namespace texlista::terminal {

class InputDecoder {
 public:
  // How long a lone ESC (or a cut-off sequence or character) waits for the bytes that would
  // complete it. Terminals send a sequence in one write, so its bytes arrive together; a person
  // cannot type ESC and the next key this close together.
  static constexpr int kEscapeWaitMs = 25;

  void Feed(std::string_view bytes) { pending_ += bytes; }

  // The next event, or nothing when the bytes fed so far hold no complete one. `elapsed_ms` is
  // the time since the last Feed(); once it reaches kEscapeWaitMs, bytes waiting for more are
  // decided: a lone ESC becomes Esc, an unfinished sequence or character is dropped.
  std::optional<console::InputEvent> Next(int elapsed_ms);

  // Whether bytes are held back waiting for more; the caller should ask Next() again within
  // kEscapeWaitMs even when no more input arrives.
  bool HasPartial() const { return !pending_.empty(); }

  void Clear() { pending_.clear(); }

 private:
  std::string pending_;
};

}  // namespace texlista::terminal

#endif  // TEXLISTA_PLATFORM_TERMINAL_INPUT_DECODER_H_
