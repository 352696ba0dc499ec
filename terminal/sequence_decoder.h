// The meaning of one complete CSI or SS3 sequence (control_sequence.h takes it apart): a key
// with its modifiers, a mouse event, or nothing (replies to queries, key-ups, unknown keys).
//
// Modifiers come as xterm's parameter (1 + shift 1, alt 2, ctrl 4). Under the kitty keyboard
// protocol the presses and releases of the modifier keys are followed, to tell left from right
// Alt and Ctrl; the release of left Alt gives a key event with no character and no scan code,
// carrying the control state after it, so that the key reader can end a character typed by its
// code at that moment. xterm's modifyOtherKeys form CSI 27;mods;code ~ and CSI code;mods u are
// the same key, by its character code. The meaning of each key is key_table.h's.
#ifndef TEXLISTA_TERMINAL_SEQUENCE_DECODER_H_
#define TEXLISTA_TERMINAL_SEQUENCE_DECODER_H_

#include <cstdint>
#include <optional>

#include "console/console.h"
#include "terminal/control_sequence.h"
#include "terminal/mouse_report.h"

namespace texlista::terminal {

class SequenceDecoder {
 public:
  std::optional<console::InputEvent> EventOf(const ControlSequence& seq);

  // Whether the kitty keyboard protocol is on: then the keypad has codes of its own, and Alt
  // with a digit is the top row's; otherwise it is taken for the keypad's, as ESC digit is.
  void SetKeyboardProtocol(bool on) { keyboard_protocol_ = on; }
  bool keyboard_protocol() const { return keyboard_protocol_; }

 private:
  std::optional<console::InputEvent> Ss3Key(const ControlSequence& seq) const;
  std::optional<console::InputEvent> KittyKey(const ControlSequence& seq);
  // The key of character code `code` with the modifiers `mods`; `shifted` and `text` are what
  // the kitty protocol adds (0 when not given).
  std::optional<console::InputEvent> CodeKey(uint32_t code, uint16_t mods, uint32_t shifted,
                                             uint32_t text) const;
  // The control state of xterm's modifier parameter, with the sides the kitty protocol told.
  uint16_t ModifierState(uint32_t parameter) const;

  MouseButtonsHeld mouse_;
  uint16_t modifier_keys_ = 0;  // kitty: the modifier keys held, as control-state bits
  bool keyboard_protocol_ = false;
};

}  // namespace texlista::terminal

#endif  // TEXLISTA_TERMINAL_SEQUENCE_DECODER_H_
