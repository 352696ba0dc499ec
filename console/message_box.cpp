#include "console/message_box.h"

#include <algorithm>
#include <vector>

#include "util/text.h"

namespace texlista::console {
namespace {

constexpr int16_t kMessageWidth = 76;

bool IsControl(char c) { return static_cast<uint8_t>(c) < ' '; }
bool IsBreak(char c) { return c == ' ' || IsControl(c); }

enum class Filling { kNone, kLeft, kRight, kCentre, kJustify, kDashes };

Filling FillingOf(std::string_view alignment) {
  struct Letter {
    std::string_view Name;
    Filling Fill;
  };
  static constexpr Letter kLetters[] = {
      {"E", Filling::kLeft},    {"L", Filling::kLeft},    {"I", Filling::kLeft},
      {"D", Filling::kRight},   {"R", Filling::kRight},   {"C", Filling::kCentre},
      {"A", Filling::kJustify}, {"B", Filling::kJustify}, {"N", Filling::kDashes},
  };
  const std::string upper = util::FoldText(alignment);
  for (const Letter& letter : kLetters) {
    if (upper == letter.Name) return letter.Fill;
  }
  return Filling::kNone;
}

// Adds `missing` blanks into the gaps between words after the indent, one per gap from the left
// and round again. A line with no such gap is left as it is.
void Justify(std::string& line, std::size_t indent, std::size_t missing) {
  const std::size_t first_word = line.find_first_not_of(' ', indent);
  if (first_word == std::string::npos) return;
  std::vector<std::size_t> gaps;  // where each gap's run of blanks ends
  for (std::size_t i = first_word + 1; i < line.size(); ++i) {
    if (line[i] != ' ' && line[i - 1] == ' ') gaps.push_back(i);
  }
  if (gaps.empty()) return;
  // From the right, so that the positions still to come stay valid.
  for (std::size_t g = gaps.size(); g-- > 0;) {
    const std::size_t extra = missing / gaps.size() + (g < missing % gaps.size() ? 1 : 0);
    line.insert(gaps[g], extra, ' ');
  }
}

void Fill(std::string& line, std::size_t indent, int target, Filling filling, bool last_line) {
  if (target <= static_cast<int>(line.size())) return;
  const std::size_t missing = static_cast<std::size_t>(target) - line.size();
  switch (filling) {
    case Filling::kLeft:
      line.append(missing, ' ');
      break;
    case Filling::kRight:
      line.insert(0, missing, ' ');
      break;
    case Filling::kCentre:
      line.insert(0, missing / 2, ' ');
      line.append(missing - missing / 2, ' ');
      break;
    case Filling::kJustify:
      if (!last_line) Justify(line, indent, missing);
      break;
    case Filling::kDashes:
      line.append(missing, '-');
      break;
    case Filling::kNone:
      break;
  }
}

// The end of the line that starts at `start` with `room` characters: the room used up, then
// pulled back to the last break before a word it would cut, and without blanks before a
// control character that follows it.
std::size_t LineEnd(const std::string& text, std::size_t start, int room) {
  std::size_t end = start;
  for (int used = 0; end < text.size() && used < room; ++end) {
    if (!IsControl(text[end])) ++used;
  }
  if (end < text.size() && !IsBreak(text[end])) {
    for (std::size_t i = end - 1; i > start; --i) {
      if (IsBreak(text[i])) {
        end = i;
        break;
      }
    }
  }
  return end;
}

}  // namespace

void WrapText(std::string& text, int16_t indent, int16_t width, std::string_view alignment) {
  const Filling filling = FillingOf(alignment);
  std::string result;
  std::size_t start = 0;
  for (bool first = true; start < text.size(); first = false) {
    const int line_indent = first ? std::max<int>(indent, 0) : (indent < 0 ? -indent : 0);
    const std::size_t end = LineEnd(text, start, std::max(1, width - line_indent));
    std::size_t kept = end;
    if (end < text.size() && IsControl(text[end])) {
      while (kept > start && text[kept - 1] == ' ') --kept;
    }
    std::size_t next = end;
    while (next < text.size() && text[next] == ' ') ++next;

    std::string line(static_cast<std::size_t>(line_indent), ' ');
    line.append(text, start, kept - start);
    const auto controls = std::count_if(line.begin(), line.end(), IsControl);
    Fill(line, static_cast<std::size_t>(line_indent), width + static_cast<int>(controls), filling,
         next >= text.size());
    result += line;
    start = next;
  }
  text = std::move(result);
}

void MessageBox(Console& console, ColourSelector& colours, WindowStack& windows, int16_t row,
                std::string& message) {
  const ColourScope reverse(colours, "rh");
  WrapText(message, 0, kMessageWidth, "I");

  // A box taller than the console could not be pushed, and the caller's pop would then close
  // someone else's window; such a message shows its first lines.
  const int rows = console.ScreenRows();
  const int count = std::min<int>(static_cast<int>(message.size()) / kMessageWidth, rows - 2);
  int top = std::max(1, row - (count + 1) / 2 - 2);
  int bottom = top + count + 1;
  if (bottom > rows) {
    bottom = rows;
    top = bottom - count - 1;
  }

  std::vector<std::string> lines;
  std::size_t longest = 0;
  for (int k = 0; k < count; ++k) {
    std::string line = message.substr(static_cast<std::size_t>(k) * kMessageWidth, kMessageWidth);
    line.erase(line.find_last_not_of(' ') + 1);
    longest = std::max(longest, line.size());
    lines.push_back(std::move(line));
  }
  const int g = static_cast<int>(longest);
  windows.PushWindow(static_cast<int16_t>(top), static_cast<int16_t>(39 - (g + 1) / 2),
                     static_cast<int16_t>(bottom), static_cast<int16_t>(42 + g / 2));
  windows.DrawFrame(kFrameSingle);
  for (int k = 0; k < count; ++k) {
    windows.LocateInWindow(static_cast<int16_t>(k + 1), 2);
    console.Print(lines[static_cast<std::size_t>(k)]);
  }
}

}  // namespace texlista::console
