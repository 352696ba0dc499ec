#include "terminal/terminal_console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string>

#include "console/scan_codes.h"
#include "terminal/terminal_type.h"
#include "terminal/tty_guard.h"
#include "util/cp850.h"

namespace texlista::terminal {
namespace {

bool g_insert_lock = false;

std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    uint32_t group = static_cast<uint8_t>(bytes[i]) << 16;
    if (left > 1) group |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    if (left > 2) group |= static_cast<uint8_t>(bytes[i + 2]);
    out += kDigits[(group >> 18) & 63];
    out += kDigits[(group >> 12) & 63];
    out += left > 1 ? kDigits[(group >> 6) & 63] : '=';
    out += left > 2 ? kDigits[group & 63] : '=';
  }
  return out;
}

// The notice on a terminal too small for the view, in code page 850.
std::string NoticeText(util::Language language, int rows, int columns) {
  const std::string_view least = util::InLanguage(language, "cal un mínim de ",
                                                  "se necesita un mínimo de ",
                                                  "precísase un mínimo de ", "cau un mínim de ");
  return "Terminal " + std::to_string(columns) + "x" + std::to_string(rows) + ": " +
         util::FromUtf8(least) + std::to_string(kScreenColumns) + "x" +
         std::to_string(kLeastTerminalRows);
}

// The style in an answer to the cursor-style request, ESC P 1 $ r n SP q ESC \, or -1 when
// `bytes` hold none. Some terminals flag a good answer with 0 instead of 1: an answer that
// carries the style is taken either way (a refusal carries none).
int CursorStyleInAnswer(std::string_view bytes) {
  for (std::size_t at = bytes.find("\x1bP"); at != std::string_view::npos;
       at = bytes.find("\x1bP", at + 1)) {
    std::string_view answer = bytes.substr(at + 2);
    if (!answer.starts_with("1$r") && !answer.starts_with("0$r")) continue;
    answer.remove_prefix(3);
    int style = 0;
    std::size_t digits = 0;
    for (; digits < 2 && digits < answer.size() && answer[digits] >= '0' && answer[digits] <= '9';
         ++digits) {
      style = style * 10 + (answer[digits] - '0');
    }
    if (answer.substr(digits).starts_with(" q")) return style;
  }
  return -1;
}

// Whether `bytes` hold the answer to the device-attributes request, ESC [ ? ... c.
bool HasDeviceAttributes(std::string_view bytes) {
  for (std::size_t at = bytes.find("\x1b[?"); at != std::string_view::npos;
       at = bytes.find("\x1b[?", at + 1)) {
    std::size_t end = at + 3;
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) {
      ++end;
    }
    if (end < bytes.size() && bytes[end] == 'c') return true;
  }
  return false;
}

}  // namespace

util::Result<std::unique_ptr<TerminalConsole>> TerminalConsole::Open(std::string_view term,
                                                                     util::Language language) {
  // Refused before anything is written: a terminal that cannot move its cursor, or one this
  // machine does not know, would show every escape sequence as garbage.
  if (util::Status usable =
          CheckTerminalType(term, TerminfoFolders(TerminfoVariablesOfEnvironment()));
      !usable.ok()) {
    return usable;
  }
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return util::Status::Failure(std::string("no terminal: ") + std::strerror(errno));
  const Dialect& dialect = DialectFor(term, ColourWantedByEnvironment());
  if (util::Status taken = TakeOverTerminal(fd, dialect); !taken.ok()) {
    close(fd);
    return taken;
  }
  std::unique_ptr<TerminalConsole> console(
      new TerminalConsole(fd, dialect, TerminalCharset(), language));
  console->LearnCursorStyle();
  return console;
}

TerminalConsole::TerminalConsole(int fd, const Dialect& dialect, Charset charset,
                                 util::Language language)
    : fd_(fd),
      dialect_(dialect),
      language_(language),
      renderer_(dialect, charset),
      decoder_(charset),
      mouse_mode_(kMouseOff) {
  ReadSize();
  // A terminal that can take the whole console shows it without a view.
  if (terminal_rows_ < kScreenRows || terminal_columns_ < kScreenColumns) {
    pending_ += dialect_.ResizeRequest;
  }
}

void TerminalConsole::LearnCursorStyle() {
  if (dialect_.CursorStyleQuery.empty()) return;
  WriteToTerminal(std::string(dialect_.CursorStyleQuery));
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kCursorStyleWaitMs);
  std::string answers;
  while (!hung_up_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return;
    pollfd terminal{fd_, POLLIN, 0};
    const int ready = poll(&terminal, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (terminal.revents & POLLIN) == 0) return;
    char buffer[1024];
    const ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    // Keys typed meanwhile, and the answers themselves, which it drops, are the decoder's.
    const std::string_view bytes(buffer, static_cast<std::size_t>(got));
    decoder_.Feed(bytes);
    last_input_ = std::chrono::steady_clock::now();
    if (answers.size() < 4096) answers += bytes;
    if (const int style = CursorStyleInAnswer(answers); style >= 0) {
      found_cursor_style_ = style;
      return;
    }
    if (HasDeviceAttributes(answers)) return;
  }
}

void TerminalConsole::KeepCursorStyleRestore() {
  if (cursor_restore_set_ || dialect_.CursorStyleQuery.empty() ||
      !renderer_.ChangedCursorStyle()) {
    return;
  }
  // Unknown, the terminal's default is the best guess.
  SetRestoreAddition("\x1b[" + std::to_string(std::max(found_cursor_style_, 0)) + " q");
  cursor_restore_set_ = true;
}

TerminalConsole::~TerminalConsole() {
  ReleaseTerminal();
  close(fd_);
}

void TerminalConsole::ReadSize() {
  winsize size{};
  // A terminal that does not know its size is taken to be large enough.
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    terminal_rows_ = kScreenRows;
    terminal_columns_ = kScreenColumns;
    return;
  }
  terminal_rows_ = size.ws_row;
  terminal_columns_ = size.ws_col;
}

bool TerminalConsole::TooSmall() const {
  return terminal_rows_ < kLeastTerminalRows || terminal_columns_ < kScreenColumns;
}

void TerminalConsole::TakeSignalNewsIntoAccount() {
  const SignalNews news = TakeSignalNews();
  if (news.Continued) {
    // The terminal was someone else's in between: its modes, mouse and contents are unknown.
    pending_ += mouse_mode_;
    // The setup written again asks anew; the answer switches the protocol on again.
    keyboard_protocol_ = false;
    decoder_.SetKeyboardProtocol(false);
    renderer_.Invalidate();
    notice_shown_ = false;
  }
  if (news.Resized || news.Continued) {
    const int rows = terminal_rows_;
    const int columns = terminal_columns_;
    ReadSize();
    if (rows != terminal_rows_ || columns != terminal_columns_) {
      // Terminals treat the old contents differently on a resize (kept, reflowed, cleared).
      renderer_.Invalidate();
      notice_shown_ = false;
    }
  }
}

void TerminalConsole::Flush() {
  TakeSignalNewsIntoAccount();
  std::string out = std::move(pending_);
  pending_.clear();
  if (TooSmall()) {
    if (!notice_shown_) {
      renderer_.RenderNotice(terminal_rows_, terminal_columns_,
                             NoticeText(language_, terminal_rows_, terminal_columns_), out);
    }
    notice_shown_ = true;
  } else {
    if (notice_shown_) renderer_.Invalidate();
    notice_shown_ = false;
    const int view_rows = std::min(terminal_rows_, kScreenRows);
    const ViewFocus focus{grid_.CursorRow(), grid_.CursorShape() != 0, window_top_,
                          window_bottom_};
    renderer_.SetView(view_rows, ChooseViewTop(focus, view_rows));
    renderer_.Render({grid_.Cells(), grid_.CursorRow(), grid_.CursorColumn(), grid_.CursorShape()},
                     out);
    KeepCursorStyleRestore();
  }
  WriteToTerminal(out);
}

void TerminalConsole::WriteToTerminal(const std::string& bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = write(fd_, data, left);
    if (written > 0) {
      data += written;
      left -= static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // the terminal is gone; the hang-up is noticed on input
    }
  }
}

void TerminalConsole::ReadAvailable() {
  if (hung_up_) return;
  char buffer[4096];
  // Bounded, so a flood of input cannot keep the program here.
  for (int reads = 0; reads < 16; ++reads) {
    const ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got > 0) {
      decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
      last_input_ = std::chrono::steady_clock::now();
      if (got < static_cast<ssize_t>(sizeof buffer)) return;
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      if (got < 0 && errno == EIO) HangUp();
      return;
    }
  }
}

int TerminalConsole::MillisecondsSinceInput() const {
  const auto elapsed = std::chrono::steady_clock::now() - last_input_;
  return static_cast<int>(std::min<long long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 1 << 30));
}

console::InputEvent TerminalConsole::NextInputEvent() {
  if (ready_) {
    const console::InputEvent event = *ready_;
    ready_.reset();
    return event;
  }
  // The size is taken in before reading, so that input is judged by the size it was typed at.
  TakeSignalNewsIntoAccount();
  ReadAvailable();
  return Decode().value_or(console::InputEvent::None());
}

std::optional<console::InputEvent> TerminalConsole::Decode() {
  const int elapsed = MillisecondsSinceInput();
  while (auto decoded = NextDecoded(elapsed)) {
    // While the terminal is too small the operator sees only the notice, not the screen that keys,
    // clicks and pastes would act on: they are dropped. The terminal's replies still count.
    const bool operator_input =
        decoded->Kind != InputDecoder::Decoded::Type::kKeyboardProtocolReply;
    if (operator_input && TooSmall()) continue;
    switch (decoded->Kind) {
      case InputDecoder::Decoded::Type::kPaste:
        clipboard_ = std::move(decoded->Paste);
        return console::InputEvent::OfKey({22, console::scan::Letter('v'), console::kLeftCtrl});
      case InputDecoder::Decoded::Type::kKeyboardProtocolReply:
        if (!keyboard_protocol_) WriteToTerminal(std::string(kKeyboardProtocolOn));
        keyboard_protocol_ = true;
        decoder_.SetKeyboardProtocol(true);
        break;
      case InputDecoder::Decoded::Type::kEvent:
        if (decoded->Event.Kind != console::InputEvent::Type::kMouse) return decoded->Event;
        if ((decoded->Event.Mouse.Kind & mouse_kinds_) != 0) {
          // The row the operator pointed at, in the view the terminal shows.
          decoded->Event.Mouse.Row =
              static_cast<int16_t>(decoded->Event.Mouse.Row + renderer_.ViewTop());
          return decoded->Event;
        }
        break;
    }
  }
  return std::nullopt;
}

std::optional<InputDecoder::Decoded> TerminalConsole::NextDecoded(int elapsed_ms) {
  if (held_.empty()) return decoder_.Next(elapsed_ms);
  InputDecoder::Decoded decoded = std::move(held_.front());
  held_.pop_front();
  return decoded;
}

void TerminalConsole::DropClicksMadeWhileBusy() {
  ReadAvailable();
  const int elapsed = MillisecondsSinceInput();
  while (auto decoded = decoder_.Next(elapsed)) {
    const bool mouse = decoded->Kind == InputDecoder::Decoded::Type::kEvent &&
                       decoded->Event.Kind == console::InputEvent::Type::kMouse;
    if (!mouse) held_.push_back(std::move(*decoded));
  }
}

void TerminalConsole::WaitForInput(int timeout_ms) {
  Flush();
  if (!ready_) {
    ReadAvailable();
    ready_ = Decode();
  }
  if (ready_) return;
  int wait = timeout_ms;
  if (decoder_.HasPartial()) {
    // Bytes held back are decided once they have waited long enough; come back for them then.
    const int left = std::max(0, decoder_.PartialWaitMs() - MillisecondsSinceInput());
    wait = wait < 0 ? left : std::min(wait, left);
  }
  pollfd fds[2] = {{SignalWakeDescriptor(), POLLIN, 0}, {hung_up_ ? -1 : fd_, POLLIN, 0}};
  if (poll(fds, 2, wait) <= 0) return;
  if ((fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && (fds[1].revents & POLLIN) == 0) {
    HangUp();
  }
  // A resize or a continue is shown at once, not after the next key.
  if ((fds[0].revents & POLLIN) != 0) Flush();
}

void TerminalConsole::HangUp() {
  // Nobody can use the program without its terminal; end as a hang-up would (restoring first).
  // When SIGHUP is ignored the program goes on, no longer waiting on the terminal.
  hung_up_ = true;
  raise(SIGHUP);
}

void TerminalConsole::FlushInput() {
  ReadAvailable();
  decoder_.Clear();
  held_.clear();
  ready_.reset();
}

void TerminalConsole::SetMouseReporting(uint16_t kinds) {
  const bool was_off = mouse_kinds_ == 0;
  mouse_kinds_ = kinds;
  if (kinds == 0) return;  // the terminal goes on reporting; Decode() drops what it sends
  const std::string_view mode =
      (kinds & console::kMouseMove) != 0 ? kMouseMovement : kMouseClicks;
  if (mode != mouse_mode_) {
    mouse_mode_ = mode;
    pending_ += mode;
  }
  if (was_off) DropClicksMadeWhileBusy();
}

bool TerminalConsole::InsertLock() const { return g_insert_lock; }
void TerminalConsole::SetInsertLock(bool on) { g_insert_lock = on; }

void TerminalConsole::SetClipboardText(std::string_view text) {
  clipboard_ = std::string(text);
  if (!dialect_.Clipboard) return;
  pending_ += "\x1b]52;c;";
  pending_ += Base64(util::ToUtf8(text));
  pending_ += "\x1b\\";
}

void TerminalConsole::Beep() {
  pending_ += kBell;
  Flush();
}

void TerminalConsole::Sleep(int milliseconds) {
  Flush();
  if (milliseconds <= 0) return;
  timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace texlista::terminal

namespace texlista::terminal {

void TerminalConsole::HandOver() {
  Flush();
  RestoreTerminalNow();
}

void TerminalConsole::TakeBack() {
  ResumeTerminal();
  TakeSignalNewsIntoAccount();
  Flush();
}

}  // namespace texlista::terminal
