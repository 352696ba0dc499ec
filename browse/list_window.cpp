/*
 * Runs one pick list on the console over a BrowseScratch. FetchNextRow is the one way a row
 * becomes current: it reads the scratch while the file position lies inside it, and otherwise
 * pulls the next record from the RowSource, which appends it first. DrawListPage fetches a window
 * of rows from the page start and then re-reads the saved current row. The key handlers therefore
 * only set the file position, current row and highlight, and let it redraw. Run draws the page,
 * then the heading, and sends movement keys through a table until another key ends it.
 */
#include "browse/list_window.h"
#include "util/text.h"

#include <algorithm>
#include <utility>

namespace texlista::browse {
namespace {

// Sideways moves go by this many columns, so the scroll column takes the values 1, 9, 17 and so
// on.
constexpr int16_t kScrollStep = 8;

// The frame's corners and line in code page 850, and the marks that stand in for a corner while
// more text lies to that side.
constexpr char kTopLeftCorner = '\xC9';   // ╔
constexpr char kTopRightCorner = '\xBB';  // ╗
constexpr char kFrameLine = '\xCD';       // ═
constexpr char kMoreLeft = '\x11';        // ◄
constexpr char kMoreRight = '\x10';       // ►

// The record manager's statuses that only say there is no (further) record to read.
constexpr int16_t kStatusKeyNotFound = 4;
constexpr int16_t kStatusEndOfFile = 9;


}  // namespace

// The inner size leaves out the frame: a list from row 3 to 14 and column 40 to 60 gives 10 rows
// of 19 characters. A prepared file has nothing to fetch, so it starts exhausted.
ListWindow::ListWindow(console::Screen& screen, input::KeyReader& keys,
                       const forms::BrowseList& list, RowSource source, BrowseScratch& scratch)
    : screen_(screen),
      keys_(keys),
      source_(std::move(source)),
      scratch_(scratch),
      rows_(std::max(0, list.ListBottom - list.ListTop - 1)),
      width_(std::max(0, list.ListRight - list.ListLeft - 1)),
      heading_(list.Heading),
      exhausted_(source_.FileNumber == 0) {}

input::KeyCode ListWindow::Run(bool nested) {
  using Handler = void (ListWindow::*)();
  struct Binding {
    input::KeyCode Key;
    Handler Run;
  };
  static constexpr Binding kBindings[] = {
      {input::kLeft, &ListWindow::ScrollLeft}, {input::kRight, &ListWindow::ScrollRight},
      {input::kUp, &ListWindow::LineUp},       {input::kDown, &ListWindow::LineDown},
      {input::kPgUp, &ListWindow::PageUp},     {input::kPgDn, &ListWindow::PageDown},
  };

  // Each run starts at the first entry; the page start and the current row follow from
  // DrawListPage.
  file_position_ = 1;
  DrawListPage();
  // After the page, so that the right corner already knows whether the rows run past it.
  DrawListHeading();
  for (;;) {
    // The current row is highlighted only while a key is awaited, and it is drawn plain again
    // before the key acts, so a handler that moves it leaves no stale highlight.
    screen_.Colours.SelectColour("u");
    PrintRow(highlight_, has_row_ ? current_.Text : std::string());
    const input::KeyCode key = keys_.WaitKey();
    screen_.Colours.SelectColour("h");
    PrintRow(highlight_, has_row_ ? current_.Text : std::string());
    // Without a nested list there is nothing for F4 to open; it must not close this one either.
    if (key == input::kF4 && !nested) continue;
    const auto* binding = std::find_if(std::begin(kBindings), std::end(kBindings),
                                       [key](const Binding& b) { return b.Key == key; });
    if (binding == std::end(kBindings)) return key;
    (this->*(binding->Run))();
  }
}

bool ListWindow::FetchNextRow() {
  const int64_t position = file_position_;
  BrowseEntry entry;
  bool read = false;
  // Positions before End lie in rows already fetched; at End a new row can only come from the
  // record file.
  if (position < scratch_.End()) {
    read = scratch_.Read(position, entry);
    // Only a prepared file can hold an entry cut short; what follows it cannot be trusted.
    file_position_ = read ? position + kEntryHeadSize + static_cast<int64_t>(entry.Text.size())
                          : scratch_.End();
  } else if (!exhausted_) {
    read = FetchFromSource(entry);
    // The appended entry now ends the scratch, so the next read position is End again.
    if (read) file_position_ = scratch_.End();
  }
  if (read) {
    current_ = std::move(entry);
    current_position_ = position;
    has_row_ = true;
  }
  // The end flags are worked out again even when nothing was read, from the row that stays
  // current.
  at_first_ = current_.Previous == 0;
  at_last_ = file_position_ >= scratch_.End() && exhausted_;
  return read;
}

bool ListWindow::FetchFromSource(BrowseEntry& entry) {
  records::RecordFiles& files = source_.Files;
  const int16_t file = source_.FileNumber;
  // The first fetch positions the file at the start key, and that key's collation form becomes the
  // bound that BeyondBound checks after every move.
  if (!started_) {
    started_ = true;
    const int16_t status = files.FindRecordByKey(file, source_.Key, source_.StartKey, 1);
    bound_ = files.CollationForm(source_.StartKey, file);
    if (status != 0) {
      EndOfSource(status);
      return false;
    }
    if (BeyondBound()) {
      exhausted_ = true;
      return false;
    }
  }
  for (;;) {
    std::string text(util::TrimTrailingBlanks(source_.RowText()));
    // A record whose row text is all blanks gets no entry, and the loop goes on to the next record
    // without returning.
    const bool appended = !text.empty();
    if (appended) {
      entry.Previous = static_cast<uint32_t>(last_written_);
      entry.RecordPosition = static_cast<uint32_t>(files.RecordPosition(file, 0));
      entry.Text = std::move(text);
      last_written_ = scratch_.Append(entry);
    }
    // The file is moved one record ahead before returning, so the next call finds its record
    // already read. An end found here still returns the entry just appended.
    if (const int16_t status = files.MoveRecords(file, 1); status != 0) {
      EndOfSource(status);
      return appended;
    }
    if (BeyondBound()) {
      exhausted_ = true;
      return appended;
    }
    input::KeyRead read;
    keys_.ReadKey(read);
    if (read.Key == input::kEsc) {
      exhausted_ = true;
      return appended;
    }
    if (appended) return true;
  }
}

void ListWindow::EndOfSource(int16_t status) {
  exhausted_ = true;
  // End of file and key not found are the normal end of the rows. Only other statuses reach
  // ReadFailed, and only when it is set.
  if (status != kStatusEndOfFile && status != kStatusKeyNotFound && source_.ReadFailed) {
    source_.ReadFailed(status);
  }
}

bool ListWindow::BeyondBound() {
  if (bound_.empty()) return false;
  // Only the first bound-length characters are compared: with bound "AB", a key "ABX" is inside
  // and "AC" is past. An empty bound never ends the rows.
  return std::string_view(source_.Files.CurrentCollationForm(source_.FileNumber))
             .substr(0, bound_.size()) > bound_;
}

int ListWindow::MoveCurrentRow(int count) {
  int moved = 0;
  if (count < 0) {
    for (; moved > count; --moved) {
      if (current_.Previous == 0) {
        at_first_ = true;
        break;
      }
      file_position_ = current_.Previous;
      if (!FetchNextRow()) break;
    }
  } else {
    for (; moved < count; ++moved) {
      if (!FetchNextRow()) break;
      // Reaching the last row still counts the fetch that got there, so asking for 3 rows from the
      // second-to-last row returns 1.
      if (at_last_) {
        ++moved;
        break;
      }
    }
  }
  return moved;
}

void ListWindow::PrintRow(int row, const std::string& text) {
  screen_.Windows.LocateInWindow(static_cast<int16_t>(row), 1);
  // The scroll column is 1-based: at scroll 9 and width 19 a row shows its characters 9 to 27.
  // Blanks pad a shorter row, clearing the text drawn before.
  const auto from = static_cast<std::size_t>(scroll_ - 1);
  const std::string shown =
      from < text.size() ? text.substr(from, static_cast<std::size_t>(width_)) : std::string();
  screen_.Console.Print(shown);
  screen_.Console.PrintBlanks(width_ - static_cast<int>(shown.size()));
}

void ListWindow::DrawListHeading() {
  screen_.Colours.SelectColour("+n");
  screen_.Windows.LocateInWindow(0, 0);
  std::string line(1, scroll_ == 1 ? kTopLeftCorner : kMoreLeft);
  for (int i = 0; i < width_; ++i) {
    const auto at = static_cast<std::size_t>(scroll_ - 1 + i);
    const char c = at < heading_.size() ? heading_[at] : ' ';
    // An underscore in the heading shows as a blank, and a blank shows as the frame line.
    line += c == '_' ? ' ' : c == ' ' ? kFrameLine : c;
  }
  // The right mark stays while ScrollRight would still move. With rows of at most 24 characters in
  // a 19-wide window, the widest overflow is 5, so scroll 1 shows the mark and scroll 9 does not.
  const bool more_right = scroll_ <= widest_overflow_ ||
                          heading_.size() > static_cast<std::size_t>(scroll_ - 1 + width_);
  line += more_right ? kMoreRight : kTopRightCorner;
  screen_.Console.Print(line);
  screen_.Colours.SelectColour("-");
}

void ListWindow::DrawListPage() {
  // Filling the page moves the current row through every row drawn, so its position is kept to be
  // read again afterwards.
  const int64_t saved = current_position_;
  page_start_ = file_position_;
  int last_row = rows_;
  bool reached_end = false;
  for (int row = 1; row <= rows_; ++row) {
    if (!FetchNextRow()) {
      // The record file ended without a row for this line: the page ends above it.
      last_row = row - 1;
      reached_end = true;
      break;
    }
    PrintRow(row, current_.Text);
    widest_overflow_ = std::max(widest_overflow_, static_cast<int>(current_.Text.size()) - width_);
    if (at_last_) {
      last_row = row;
      reached_end = true;
      break;
    }
  }
  if (reached_end) {
    // A short last page pulls the highlight up onto its last row, and the rows below it are
    // blanked.
    highlight_ = static_cast<int16_t>(std::clamp<int>(highlight_, 1, std::max(1, last_row)));
    for (int row = last_row + 1; row <= rows_; ++row) PrintRow(row, std::string());
  }
  // A next page start of 0 tells PageDown that this page already shows the end of the list.
  next_page_start_ = reached_end ? 0 : file_position_;
  file_position_ = saved;
  FetchNextRow();
}

void ListWindow::Redraw() {
  file_position_ = page_start_;
  DrawListPage();
  DrawListHeading();
}

void ListWindow::ScrollLeft() {
  if (scroll_ <= 1) return;
  scroll_ = static_cast<int16_t>(scroll_ - kScrollStep);
  Redraw();
}

void ListWindow::ScrollRight() {
  if (scroll_ > widest_overflow_) return;
  scroll_ = static_cast<int16_t>(scroll_ + kScrollStep);
  Redraw();
}

void ListWindow::LineUp() {
  if (at_first_ || MoveCurrentRow(-1) == 0) return;
  // Inside the window only the highlight moves. At the top row the page is drawn again from the
  // new current row, one row above the old first row.
  if (highlight_ > 1) {
    --highlight_;
    return;
  }
  file_position_ = current_position_;
  DrawListPage();
}

void ListWindow::LineDown() {
  if (at_last_ || MoveCurrentRow(1) == 0) return;
  if (highlight_ < rows_) {
    ++highlight_;
    return;
  }
  // The window scrolls by one: the page starts at its second row.
  BrowseEntry first;
  file_position_ = page_start_;
  if (scratch_.Read(page_start_, first)) {
    file_position_ += kEntryHeadSize + static_cast<int64_t>(first.Text.size());
  }
  DrawListPage();
}

void ListWindow::PageUp() {
  // A page start of 1 is the first entry, so nothing lies above.
  if (page_start_ <= 1) return;
  MoveCurrentRow(-rows_);
  int64_t start = page_start_;
  int steps = 0;
  BrowseEntry entry;
  while (steps < rows_ && scratch_.Read(start, entry) && entry.Previous != 0) {
    start = entry.Previous;
    ++steps;
  }
  // Near the start, less than a page lies above, and the highlight shifts by the shortfall. With
  // 10 rows, the page at entry 4 and the highlight on row 10 (entry 13), the page goes back 3
  // steps to entry 1 and the current row goes back 10 to entry 3, so the highlight becomes 10 - 7
  // = 3.
  if (steps < rows_) highlight_ = static_cast<int16_t>(std::max(1, highlight_ - (rows_ - steps)));
  file_position_ = start;
  DrawListPage();
}

void ListWindow::PageDown() {
  if (next_page_start_ == 0) return;
  // The current row moves a full page forward and keeps its window row; DrawListPage pulls the
  // highlight up when the last page is short.
  MoveCurrentRow(rows_);
  file_position_ = next_page_start_;
  DrawListPage();
}

}  // namespace texlista::browse
