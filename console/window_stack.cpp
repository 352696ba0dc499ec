#include "console/window_stack.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <optional>
#include <utility>

#include "platform/files.h"

namespace texlista::console {
namespace {

constexpr int64_t kEmptyStackPosition = 5;
constexpr int64_t kPositionBytes = 4;

// The stack file opened for reading and writing at 1-based byte positions. Every failure shows
// as an empty result or false, never as a read outside the file.
class StackFile {
 public:
  static std::optional<StackFile> Open(const std::string& system_path, bool create) {
    const auto host = platform::HostPath(system_path);
    std::fstream stream(host, std::ios::in | std::ios::out | std::ios::binary);
    if (!stream.is_open() && create) {
      std::ofstream(host, std::ios::out | std::ios::binary);
      stream.open(host, std::ios::in | std::ios::out | std::ios::binary);
    }
    if (!stream.is_open()) return std::nullopt;
    return StackFile(std::move(stream));
  }

  int64_t Size() {
    stream_.clear();
    stream_.seekg(0, std::ios::end);
    const auto size = static_cast<int64_t>(stream_.tellg());
    return size < 0 ? 0 : size;
  }

  // Exactly `count` bytes from `position`, or nothing when the file does not hold them all.
  std::optional<std::string> ReadAt(int64_t position, int64_t count) {
    if (position < 1 || count < 0 || position - 1 + count > Size()) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(count), '\0');
    stream_.clear();
    stream_.seekg(position - 1);
    if (!stream_.read(bytes.data(), count)) return std::nullopt;
    return bytes;
  }

  bool WriteAt(int64_t position, std::string_view bytes) {
    stream_.clear();
    stream_.seekp(position - 1);
    stream_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(stream_.flush());
  }

  // The position in bytes 1-4, when the file is long enough to hold one.
  std::optional<int64_t> TopPosition() {
    std::optional<std::string> bytes = ReadAt(1, kPositionBytes);
    if (!bytes) return std::nullopt;
    uint32_t value = 0;
    for (int i = kPositionBytes - 1; i >= 0; --i) {
      value = value << 8 | static_cast<uint8_t>((*bytes)[i]);
    }
    return value;
  }

  bool SetTopPosition(int64_t position) {
    std::string bytes(kPositionBytes, '\0');
    for (int i = 0; i < kPositionBytes; ++i) bytes[i] = static_cast<char>(position >> (8 * i));
    return WriteAt(1, bytes);
  }

 private:
  explicit StackFile(std::fstream stream) : stream_(std::move(stream)) {}
  std::fstream stream_;
};

// Frame characters by style: blanks, single line, double line (code page 850 box drawing).
struct Border {
  char TopLeft, TopRight, BottomLeft, BottomRight, Across, Down;
};
constexpr std::array<Border, 3> kBorders = {{
    {' ', ' ', ' ', ' ', ' ', ' '},
    {'\xDA', '\xBF', '\xC0', '\xD9', '\xC4', '\xB3'},
    {'\xC9', '\xBB', '\xC8', '\xBC', '\xCD', '\xBA'},
}};

// One row of a frame `width` cells wide; in a window one cell wide the last character wins.
std::string FrameRow(char first, char middle, char last, int width) {
  if (width <= 1) return std::string(1, last);
  return first + std::string(static_cast<std::size_t>(width - 2), middle) + last;
}

// How the stack file was before the first window still open was pushed, prepared for a signal
// handler: it only reads plain static storage, after the flag says the rest is complete.
struct FoundStackFile {
  char HostPath[4096] = {};
  bool Existed = false;
  int64_t Size = 0;
  char Head[kPositionBytes] = {};  // its first bytes, as many as it had of these
};
FoundStackFile g_found;
const WindowStack* g_found_by = nullptr;  // the stack that prepared g_found
volatile sig_atomic_t g_found_ready = 0;

}  // namespace

void UnwindWindowStackFileNow() {
  if (!g_found_ready) return;
  g_found_ready = 0;
  const int saved_errno = errno;
  if (!g_found.Existed) {
    unlink(g_found.HostPath);
  } else {
    const int fd = open(g_found.HostPath, O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
      const auto head = static_cast<std::size_t>(std::min<int64_t>(g_found.Size, kPositionBytes));
      [[maybe_unused]] const ssize_t written = pwrite(fd, g_found.Head, head, 0);
      [[maybe_unused]] const int truncated = ftruncate(fd, static_cast<off_t>(g_found.Size));
      close(fd);
    }
  }
  errno = saved_errno;
}

WindowStack::WindowStack(Console& console, std::string tmp_dir)
    : console_(console), path_(std::move(tmp_dir) + std::string(kWindowStackFile)) {}

WindowStack::~WindowStack() { ForgetFoundFile(); }

void WindowStack::RememberFoundFile() {
  g_found_ready = 0;
  const std::string host = platform::HostPath(path_).string();
  if (host.size() >= sizeof g_found.HostPath) return;  // no name to put back: nothing to do
  g_found = FoundStackFile{};
  std::memcpy(g_found.HostPath, host.c_str(), host.size() + 1);
  if (std::optional<StackFile> file = StackFile::Open(path_, /*create=*/false)) {
    g_found.Existed = true;
    g_found.Size = file->Size();
    const int64_t head = std::min<int64_t>(g_found.Size, kPositionBytes);
    if (std::optional<std::string> bytes = file->ReadAt(1, head)) {
      std::memcpy(g_found.Head, bytes->data(), bytes->size());
    }
  }
  g_found_by = this;
  g_found_ready = 1;
}

void WindowStack::ForgetFoundFile() {
  if (g_found_by != this) return;
  g_found_ready = 0;
  g_found_by = nullptr;
}

void WindowStack::PushWindow(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  const int rows = console_.ScreenRows();
  const int columns = console_.ScreenColumns();
  if (top < 1 || top > rows || left < 1 || left > columns || bottom < 1 || bottom > rows ||
      right < 1 || right > columns) {
    return;
  }
  WindowRecord record;
  record.CursorRow = static_cast<int16_t>(console_.CursorRow());
  record.CursorColumn = static_cast<int16_t>(console_.CursorColumn());
  record.SavedWindow = current_;
  record.Rectangle = {top, left, bottom, right};
  record.Cells.reserve(static_cast<std::size_t>(record.Rectangle.CellCount()));
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      record.Cells.push_back(console_.ReadCell(row, column));
    }
  }

  if (pushed_.empty()) RememberFoundFile();
  current_ = record.Rectangle;
  Pushed pushed{NextWritePosition(), std::move(record)};
  WriteToFile(pushed);
  pushed_.push_back(std::move(pushed));
  console_.SetActiveWindow(top, bottom);
}

// Our own records must continue where the last one ended, whatever the file says now. The first
// one goes where the file says, so that a stack left open by the program that started this one
// is kept below it.
int64_t WindowStack::NextWritePosition() const {
  if (!pushed_.empty()) return pushed_.back().End();
  std::optional<StackFile> file = StackFile::Open(path_, /*create=*/false);
  if (!file) return kEmptyStackPosition;
  const int64_t size = file->Size();
  const std::optional<int64_t> top = file->TopPosition();
  if (!top || *top < kEmptyStackPosition || *top > size + 1) return kEmptyStackPosition;
  return *top;
}

void WindowStack::WriteToFile(const Pushed& pushed) const {
  std::optional<StackFile> file = StackFile::Open(path_, /*create=*/true);
  if (!file) return;
  // A file cut short, removed or moved while our windows were open gets our records back, so
  // that it again describes the whole stack.
  if (!pushed_.empty() &&
      (file->TopPosition() != pushed_.back().End() || file->Size() < pushed_.back().End() - 1)) {
    for (const Pushed& earlier : pushed_) {
      file->WriteAt(earlier.Start, EncodeWindowRecord(earlier.Record));
    }
  }
  if (file->WriteAt(pushed.Start, EncodeWindowRecord(pushed.Record))) {
    file->SetTopPosition(pushed.End());
  }
}

void WindowStack::PopWindow() {
  if (pushed_.empty()) {
    std::optional<StackFile> file = StackFile::Open(path_, /*create=*/false);
    if (file && file->Size() < kPositionBytes) {
      file.reset();
      (void)platform::RemoveFile(path_);  // a stale file is rewritten by the next push
    }
    return;
  }
  const Pushed top = std::move(pushed_.back());
  pushed_.pop_back();
  Restore(ReadTopRecord(top));
  // The window comes from memory even when the cells came from the file: a record that parses
  // may still hold a window that never was, and frames would be drawn on it.
  current_ = top.Record.SavedWindow;
  UnwindFile(top.Start);
  if (pushed_.empty()) ForgetFoundFile();
  console_.SetActiveWindow(pushed_.empty() ? 0 : current_.Top,
                           pushed_.empty() ? 0 : current_.Bottom);
}

// The file's top record when it is the one pushed and still parses; else the copy in memory.
WindowRecord WindowStack::ReadTopRecord(const Pushed& expected) const {
  std::optional<StackFile> file = StackFile::Open(path_, /*create=*/false);
  if (!file || file->TopPosition() != expected.End()) return expected.Record;
  std::optional<std::string> bytes = file->ReadAt(expected.Start, expected.End() - expected.Start);
  if (!bytes) return expected.Record;
  std::optional<WindowRecord> record =
      ParseWindowRecord(*bytes, console_.ScreenRows(), console_.ScreenColumns());
  return record ? *std::move(record) : expected.Record;
}

void WindowStack::UnwindFile(int64_t start) const {
  if (start == kEmptyStackPosition) {
    (void)platform::RemoveFile(path_);  // a stale file is rewritten by the next push
    return;
  }
  if (std::optional<StackFile> file = StackFile::Open(path_, /*create=*/false)) {
    file->SetTopPosition(start);
  }
}

void WindowStack::Restore(const WindowRecord& record) {
  const WindowRect& r = record.Rectangle;
  const int width = r.Right - r.Left + 1;
  auto cell = record.Cells.begin();
  for (int row = r.Top; row <= r.Bottom && width > 0; ++row) {
    console_.Locate(row, r.Left);
    // Runs of one attribute go out in one print; the last run leaves the colour at the
    // attribute of the last cell, as callers expect after a pop.
    const auto row_end = cell + width;
    while (cell != row_end) {
      auto run_end = cell;
      std::string text;
      while (run_end != row_end && run_end->Attribute == cell->Attribute) {
        text.push_back(static_cast<char>(run_end->Character));
        ++run_end;
      }
      console_.SetColour(cell->Attribute & 0x0F, cell->Attribute >> 4);
      console_.Print(text);
      cell = run_end;
    }
  }
  console_.Locate(record.CursorRow, record.CursorColumn);
}

void WindowStack::DrawFrame(int16_t style) {
  // A window that saved no cells gets no frame: the pop could not put back what it covered.
  if (pushed_.empty() || current_.CellCount() == 0) return;
  const bool known = style >= 0 && static_cast<std::size_t>(style) < kBorders.size();
  const Border& b = kBorders[known ? static_cast<std::size_t>(style) : 0];
  const WindowRect& w = current_;
  const int width = w.Right - w.Left + 1;
  console_.Locate(w.Top, w.Left);
  console_.Print(FrameRow(b.TopLeft, b.Across, b.TopRight, width));
  for (int row = w.Top + 1; row < w.Bottom; ++row) {
    console_.Locate(row, w.Left);
    console_.Print(FrameRow(b.Down, ' ', b.Down, width));
  }
  console_.Locate(w.Bottom, w.Left);
  console_.Print(FrameRow(b.BottomLeft, b.Across, b.BottomRight, width));
}

void WindowStack::LocateInWindow(int16_t row, int16_t column) {
  if (pushed_.empty()) {
    console_.Locate(row, column);
  } else {
    console_.Locate(current_.Top + row, current_.Left + column);
  }
}

int16_t WindowStack::WindowOriginRow() const {
  return pushed_.empty() ? int16_t{1} : static_cast<int16_t>(current_.Top + 1);
}

int16_t WindowStack::WindowOriginColumn() const {
  return pushed_.empty() ? int16_t{1} : static_cast<int16_t>(current_.Left + 1);
}

}  // namespace texlista::console
