// The terminal the program runs in, as the device of the console (console/device.h): the terminal
// console (terminal_console.h) is the console's grid over it.
//
// The 80 by 25 grid is drawn at the terminal's top-left corner, on the alternate screen. Show()
// writes, in one write(), the difference between the grid and what the terminal shows (see
// Renderer), with the modes, bell and clipboard offers waiting for it. A terminal of 24 rows shows
// 24 of the 25 through a view that follows the cursor and the innermost open window (ChooseViewTop);
// mouse rows are turned into console rows through it. While the terminal is smaller than 80 by
// 24 it shows a short notice in the operator's language instead, and the console again once it
// is large enough; the operator's window is never asked to change its size. Keys, clicks and
// pastes that arrive while the notice is shown are dropped: they would act on a screen the
// operator cannot see.
//
// At the start (where the dialect can ask) the terminal is asked for its cursor's look and its
// identity, and the device waits a moment for the answers (the dialect's StartQueries). The look
// is changed only for the Insert lock (see Renderer) and put back as it was at the end when the
// program changed it: as the terminal said, or to its default when it did not. Under GNU screen
// the mouse is not used (see TakeReply).
//
// The terminal is in raw mode for as long as the device lives, and is put back as it was on
// every way out of the process, crashes and signals included (see tty_guard.h; start-up code
// that must end the process without unwinding calls RestoreTerminalNow() declared there, or
// simply std::exit, whose hook does the same).
//
// Input: NextInputEvent() never blocks; it reads what the terminal has sent and decodes it with
// InputDecoder. WaitForInput() sleeps in poll() on the terminal and on the signal self-pipe, so a
// resize or a continue after a stop repaints at once even while the program waits; bytes held
// back by the decoder (a lone Esc) wake it when they are decided, so it never spins.
// A bracketed paste becomes the clipboard text and a Ctrl+V key, so the field being edited takes
// it as Ctrl+V would. Where the terminal answers the kitty keyboard protocol query written at
// start-up, the protocol is switched on, so left Alt and the keypad are reported exactly (for
// typing a character by its code); the dialect's reset switches it off.
//
// The clipboard is kept in the program; text put there is also offered to the terminal, whose
// own clipboard may take it.
//
// One terminal device at a time; single-threaded.
#ifndef TEXLISTA_TERMINAL_TERMINAL_DEVICE_H_
#define TEXLISTA_TERMINAL_TERMINAL_DEVICE_H_

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/cell_grid.h"
#include "console/console.h"
#include "console/device.h"
#include "platform/environment.h"
#include "terminal/dialect.h"
#include "terminal/input_decoder.h"
#include "terminal/renderer.h"
#include "util/language.h"
#include "util/status.h"

namespace texlista::terminal {

class TerminalDevice final : public console::Device {
 public:
  // Takes over the process's controlling terminal. `term` is the value of TERM, which chooses
  // the dialect of escape sequences; the variables that describe the terminal (NO_COLOR, the
  // locale's, the terminfo folders') are `environment`'s; `language` is the notice's. Fails when
  // there is no terminal or another one is open.
  static util::Result<std::unique_ptr<TerminalDevice>> Open(
      std::string_view term, const platform::Environment& environment, util::Language language);

  // How long the start waits at most for the terminal to answer its start queries.
  static constexpr int kStartAnswersWaitMs = 150;

  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;
  // Puts the terminal back as it was.
  ~TerminalDevice() override;

  // Device.
  void Show(const console::CellGrid& grid) override;
  void SetActiveWindow(int top, int bottom) override {
    window_top_ = top;
    window_bottom_ = bottom;
  }
  console::InputEvent NextInputEvent() override;
  void WaitForInput(const console::CellGrid& grid, int timeout_ms) override;
  void FlushInput() override;
  // Clicks only, or clicks and movement when kMouseMove is asked for; reported by the terminal
  // in its SGR encoding. Switching reporting off leaves the terminal reporting (a mode switch
  // around every key would cost more than the key): the device drops what it reports meanwhile,
  // and on switching on again the clicks already sent are read and dropped, the keys kept.
  void SetMouseReporting(uint16_t kinds) override;
  int MouseButtons() const override { return 3; }
  std::string ClipboardText() const override { return clipboard_; }
  void SetClipboardText(std::string_view text) override;
  void Beep() override;
  void Sleep(int milliseconds) override;

  // Lends the terminal to a child program: shows `grid`, then puts the terminal back in its
  // normal modes (cooked, main screen, cursor shown, mouse off).
  void HandOver(const console::CellGrid& grid);
  // Takes the terminal back after the child ended: the device's modes again and a full repaint.
  void TakeBack(const console::CellGrid& grid);

 private:
  TerminalDevice(int fd, const Dialect& dialect, Charset charset, util::Language language);

  // Waits a moment for the answers to the start queries; keys that arrive meanwhile are held.
  void AwaitStartAnswers();
  // Acts on a reply of the terminal; false when `decoded` is none (a key, a click, a paste).
  bool TakeReply(const InputDecoder::Decoded& decoded);
  // Has the reset put the cursor's look back, once the program has changed it.
  void KeepCursorStyleRestore();
  void TakeSignalNewsIntoAccount();
  void ReadSize();
  bool TooSmall() const;
  // Reads what the terminal has sent into the decoder.
  void ReadAvailable();
  // The next event from the decoder, after acting on pastes and replies and leaving out the
  // mouse events not asked for.
  std::optional<console::InputEvent> Decode();
  // The next decoded input: those held back by DropClicksMadeWhileBusy() first.
  std::optional<InputDecoder::Decoded> NextDecoded(int elapsed_ms);
  // Decodes what the terminal has sent so far, dropping its mouse events and holding the rest.
  void DropClicksMadeWhileBusy();
  int MillisecondsSinceInput() const;
  void WriteToTerminal(const std::string& bytes);
  void HangUp();

  const int fd_;
  const Dialect& dialect_;
  const util::Language language_;
  Renderer renderer_;
  InputDecoder decoder_;
  // An event decoded by WaitForInput() to see whether it needs to wait, not yet handed out.
  std::optional<console::InputEvent> ready_;
  // Input decoded ahead when reporting came back on, in its order, to be handed out as it comes.
  std::deque<InputDecoder::Decoded> held_;
  std::chrono::steady_clock::time_point last_input_;
  // Mode changes, clipboard offers and beeps waiting for the next flush.
  std::string pending_;
  std::string_view mouse_mode_;
  uint16_t mouse_kinds_ = 0;
  bool keyboard_protocol_ = false;
  std::string clipboard_;
  int terminal_rows_ = kScreenRows;
  int terminal_columns_ = kScreenColumns;
  bool notice_shown_ = false;
  bool hung_up_ = false;
  int window_top_ = 0;  // the innermost open window's rows; 0 none
  int window_bottom_ = 0;
  // The cursor's look the terminal had (dialect.h), and the one the reset puts back.
  int found_cursor_style_ = kUnknownCursorStyle;
  int restored_style_ = kUnknownCursorStyle - 1;  // none yet
  bool start_answered_ = false;
  // Whether the terminal may be asked to report the mouse; not under GNU screen.
  bool mouse_allowed_ = true;
};

}  // namespace texlista::terminal

#endif  // TEXLISTA_TERMINAL_TERMINAL_DEVICE_H_
