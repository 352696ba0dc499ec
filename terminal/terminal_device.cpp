#include "terminal/terminal_device.h"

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

// The identity GNU screen gives in its secondary device attributes.
constexpr int kGnuScreenId = 83;

// The notice on a terminal too small for the view, in code page 850.
std::string NoticeText(util::Language language, int rows, int columns) {
  const std::string_view least = util::InLanguage(language, "cal un mínim de ",
                                                  "se necesita un mínimo de ",
                                                  "precísase un mínimo de ", "cau un mínim de ");
  return "Terminal " + std::to_string(columns) + "x" + std::to_string(rows) + ": " +
         util::FromUtf8(least) + std::to_string(kScreenColumns) + "x" +
         std::to_string(kLeastTerminalRows);
}

}  // namespace

util::Result<std::unique_ptr<TerminalDevice>> TerminalDevice::Open(
    std::string_view term, const platform::Environment& environment, util::Language language) {
  // Refused before anything is written: a terminal that cannot move its cursor, or one this
  // machine does not know, would show every escape sequence as garbage.
  if (util::Status usable =
          CheckTerminalType(term, TerminfoFolders(TerminfoVariablesOfEnvironment(environment)));
      !usable.ok()) {
    return usable;
  }
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return util::Status::Failure(std::string("no terminal: ") + std::strerror(errno));
  const Dialect& dialect = DialectFor(term, ColourWantedByEnvironment(environment));
  if (util::Status taken = TakeOverTerminal(fd, dialect); !taken.ok()) {
    close(fd);
    return taken;
  }
  std::unique_ptr<TerminalDevice> device(
      new TerminalDevice(fd, dialect, TerminalCharset(environment), language));
  device->AwaitStartAnswers();
  return device;
}

TerminalDevice::TerminalDevice(int fd, const Dialect& dialect, Charset charset,
                                 util::Language language)
    : fd_(fd),
      dialect_(dialect),
      language_(language),
      renderer_(dialect, charset),
      decoder_(charset),
      mouse_mode_(kMouseOff) {
  // The operator's window keeps its size: 24 rows show the console through a view.
  ReadSize();
}

void TerminalDevice::AwaitStartAnswers() {
  if (dialect_.StartQueries.empty()) return;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartAnswersWaitMs);
  while (!hung_up_ && !start_answered_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return;
    pollfd terminal{fd_, POLLIN, 0};
    const int ready = poll(&terminal, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (terminal.revents & POLLIN) == 0) return;
    ReadAvailable();
    // Keys typed meanwhile wait, in their order, for the program to ask for them.
    const int elapsed = MillisecondsSinceInput();
    while (auto decoded = decoder_.Next(elapsed)) {
      if (!TakeReply(*decoded)) held_.push_back(std::move(*decoded));
    }
  }
}

bool TerminalDevice::TakeReply(const InputDecoder::Decoded& decoded) {
  using Type = InputDecoder::Decoded::Type;
  switch (decoded.Kind) {
    case Type::kKeyboardProtocolReply:
      if (!keyboard_protocol_) WriteToTerminal(std::string(kKeyboardProtocolOn));
      keyboard_protocol_ = true;
      decoder_.SetKeyboardProtocol(true);
      return true;
    case Type::kCursorStyleReply:
      renderer_.SetFoundCursorStyle(decoded.Value);
      found_cursor_style_ = decoded.Value;
      KeepCursorStyleRestore();
      return true;
    case Type::kTerminalIdReply:
      // GNU screen holds a lone Esc back until the next key while mouse reporting is on, whatever
      // its maptimeout: Esc, the most used key, matters more than the mouse there.
      if (decoded.Value == kGnuScreenId) mouse_allowed_ = false;
      return true;
    case Type::kDeviceAttributesReply:
      start_answered_ = true;
      return true;
    case Type::kEvent:
    case Type::kPaste:
      break;
  }
  return false;
}

void TerminalDevice::KeepCursorStyleRestore() {
  if (!renderer_.ChangedCursorStyle() || restored_style_ == found_cursor_style_) return;
  // Unknown, the terminal's default is the best guess.
  SetRestoreAddition(FoundCursorLook(dialect_, found_cursor_style_));
  restored_style_ = found_cursor_style_;
}

TerminalDevice::~TerminalDevice() {
  ReleaseTerminal();
  close(fd_);
}

void TerminalDevice::ReadSize() {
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

bool TerminalDevice::TooSmall() const {
  return terminal_rows_ < kLeastTerminalRows || terminal_columns_ < kScreenColumns;
}

void TerminalDevice::TakeSignalNewsIntoAccount() {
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

void TerminalDevice::Show(const console::CellGrid& grid) {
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
    const ViewFocus focus{grid.CursorRow(), grid.CursorShape() != 0, window_top_, window_bottom_};
    renderer_.SetView(view_rows, ChooseViewTop(focus, view_rows));
    renderer_.Render({grid.Cells(), grid.CursorRow(), grid.CursorColumn(), grid.CursorShape()},
                     out);
    KeepCursorStyleRestore();
  }
  WriteToTerminal(out);
}

void TerminalDevice::WriteToTerminal(const std::string& bytes) {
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

void TerminalDevice::ReadAvailable() {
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

int TerminalDevice::MillisecondsSinceInput() const {
  const auto elapsed = std::chrono::steady_clock::now() - last_input_;
  return static_cast<int>(std::min<long long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 1 << 30));
}

console::InputEvent TerminalDevice::NextInputEvent() {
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

std::optional<console::InputEvent> TerminalDevice::Decode() {
  const int elapsed = MillisecondsSinceInput();
  while (auto decoded = NextDecoded(elapsed)) {
    // The terminal's replies count whenever they come.
    if (TakeReply(*decoded)) continue;
    // While the terminal is too small the operator sees only the notice, not the screen that keys,
    // clicks and pastes would act on: they are dropped.
    if (TooSmall()) continue;
    if (decoded->Kind == InputDecoder::Decoded::Type::kPaste) {
      clipboard_ = std::move(decoded->Paste);
      return console::InputEvent::OfKey({22, console::scan::Letter('v'), console::kLeftCtrl});
    }
    if (decoded->Event.Kind != console::InputEvent::Type::kMouse) return decoded->Event;
    if ((decoded->Event.Mouse.Kind & mouse_kinds_) != 0) {
      // The row the operator pointed at, in the view the terminal shows.
      decoded->Event.Mouse.Row =
          static_cast<int16_t>(decoded->Event.Mouse.Row + renderer_.ViewTop());
      return decoded->Event;
    }
  }
  return std::nullopt;
}

std::optional<InputDecoder::Decoded> TerminalDevice::NextDecoded(int elapsed_ms) {
  if (held_.empty()) return decoder_.Next(elapsed_ms);
  InputDecoder::Decoded decoded = std::move(held_.front());
  held_.pop_front();
  return decoded;
}

void TerminalDevice::DropClicksMadeWhileBusy() {
  ReadAvailable();
  const int elapsed = MillisecondsSinceInput();
  while (auto decoded = decoder_.Next(elapsed)) {
    const bool mouse = decoded->Kind == InputDecoder::Decoded::Type::kEvent &&
                       decoded->Event.Kind == console::InputEvent::Type::kMouse;
    if (!mouse) held_.push_back(std::move(*decoded));
  }
}

void TerminalDevice::WaitForInput(const console::CellGrid& grid, int timeout_ms) {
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
  if ((fds[0].revents & POLLIN) != 0) Show(grid);
}

void TerminalDevice::HangUp() {
  // Nobody can use the program without its terminal; end as a hang-up would (restoring first).
  // When SIGHUP is ignored the program goes on, no longer waiting on the terminal.
  hung_up_ = true;
  raise(SIGHUP);
}

void TerminalDevice::FlushInput() {
  ReadAvailable();
  decoder_.Clear();
  held_.clear();
  ready_.reset();
}

void TerminalDevice::SetMouseReporting(uint16_t kinds) {
  const bool was_off = mouse_kinds_ == 0;
  mouse_kinds_ = kinds;
  // Off, the terminal goes on reporting and Decode() drops what it sends.
  if (kinds == 0 || !mouse_allowed_) return;
  const std::string_view mode =
      (kinds & console::kMouseMove) != 0 ? kMouseMovement : kMouseClicks;
  if (mode != mouse_mode_) {
    mouse_mode_ = mode;
    pending_ += mode;
  }
  if (was_off) DropClicksMadeWhileBusy();
}

void TerminalDevice::SetClipboardText(std::string_view text) {
  clipboard_ = std::string(text);
  pending_ += ClipboardOffer(dialect_, util::ToUtf8(text));
}

void TerminalDevice::Beep() { pending_ += kBell; }

void TerminalDevice::Sleep(int milliseconds) {
  if (milliseconds <= 0) return;
  timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace texlista::terminal

namespace texlista::terminal {

void TerminalDevice::HandOver(const console::CellGrid& grid) {
  Show(grid);
  LendTerminal();
}

void TerminalDevice::TakeBack(const console::CellGrid& grid) {
  ResumeTerminal();
  TakeSignalNewsIntoAccount();
  Show(grid);
}

}  // namespace texlista::terminal
