/*
 * Converts a window stack record to and from its bytes: ten two-digit numbers (cursor, saved
 * window, rectangle), then a character byte and an attribute byte per cell, then the record's
 * whole length in five digits. Parsing reads the header digits and requires the rectangle to lie
 * on the console. It then demands that both the byte count and the trailer equal the length that
 * rectangle implies.
 */
#include "console/window_record.h"

#include "util/text.h"

namespace texlista::console {
namespace {

constexpr std::size_t kNumberWidth = 2;
constexpr std::size_t kLengthWidth = 5;
// Ten numbers of two digits each, so the cells start here.
constexpr std::size_t kCellsOffset = 20;

// The value of `width` decimal digits at `offset`, or -1 when any of them is not a digit.
int ReadDigits(std::string_view bytes, std::size_t offset, std::size_t width) {
  // Callers keep offset + width within bytes; ParseWindowRecord checks the size before every call.
  int value = 0;
  for (std::size_t i = offset; i < offset + width; ++i) {
    if (bytes[i] < '0' || bytes[i] > '9') return -1;
    value = value * 10 + (bytes[i] - '0');
  }
  return value;
}

bool OnConsole(const WindowRect& r, int rows, int columns) {
  return r.Top >= 1 && r.Top <= rows && r.Bottom >= 1 && r.Bottom <= rows && r.Left >= 1 &&
         r.Left <= columns && r.Right >= 1 && r.Right <= columns;
}

}  // namespace

int WindowRect::CellCount() const {
  if (Bottom < Top || Right < Left) return 0;
  return (Bottom - Top + 1) * (Right - Left + 1);
}

std::string EncodeWindowRecord(const WindowRecord& record) {
  const int16_t numbers[] = {
      record.CursorRow,        record.CursorColumn,       record.SavedWindow.Top,
      record.SavedWindow.Left, record.SavedWindow.Bottom, record.SavedWindow.Right,
      record.Rectangle.Top,    record.Rectangle.Left,     record.Rectangle.Bottom,
      record.Rectangle.Right,
  };
  std::string bytes;
  bytes.reserve(
      static_cast<std::size_t>(WindowRecordLength(static_cast<int>(record.Cells.size()))));
  for (int16_t number : numbers) bytes += util::ZeroPad(number, kNumberWidth);
  for (const Cell& cell : record.Cells) {
    bytes.push_back(static_cast<char>(cell.Character));
    bytes.push_back(static_cast<char>(cell.Attribute));
  }
  // The length counts its own five digits: a one-cell rectangle gives 20 + 2 + 5 = 27.
  bytes += util::ZeroPad(static_cast<double>(bytes.size() + kLengthWidth), kLengthWidth);
  return bytes;
}

std::optional<WindowRecord> ParseWindowRecord(std::string_view bytes, int rows, int columns) {
  // Below 25 bytes neither header and trailer fit, and the ten header reads below would run past
  // the end.
  if (bytes.size() < kCellsOffset + kLengthWidth) return std::nullopt;
  int numbers[10];
  for (std::size_t i = 0; i < 10; ++i) {
    numbers[i] = ReadDigits(bytes, i * kNumberWidth, kNumberWidth);
    if (numbers[i] < 0) return std::nullopt;
  }
  auto n = [&](int i) { return static_cast<int16_t>(numbers[i]); };
  WindowRecord record;
  record.CursorRow = n(0);
  record.CursorColumn = n(1);
  record.SavedWindow = {n(2), n(3), n(4), n(5)};
  record.Rectangle = {n(6), n(7), n(8), n(9)};
  // Only the rectangle is checked against the console; the saved window is kept as read.
  if (!OnConsole(record.Rectangle, rows, columns)) return std::nullopt;

  const int cells = record.Rectangle.CellCount();
  const auto length = static_cast<std::size_t>(WindowRecordLength(cells));
  if (bytes.size() != length) return std::nullopt;
  // The trailer must state the same length the size has just matched.
  if (ReadDigits(bytes, length - kLengthWidth, kLengthWidth) != static_cast<int>(length)) {
    return std::nullopt;
  }
  record.Cells.resize(static_cast<std::size_t>(cells));
  for (std::size_t i = 0; i < record.Cells.size(); ++i) {
    record.Cells[i].Character = static_cast<uint8_t>(bytes[kCellsOffset + 2 * i]);
    record.Cells[i].Attribute = static_cast<uint8_t>(bytes[kCellsOffset + 2 * i + 1]);
  }
  return record;
}

}  // namespace texlista::console
