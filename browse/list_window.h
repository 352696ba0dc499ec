// ListWindow: one open pick list on the console — its rows as fetched so far, the window page,
// the highlighted row and the sideways scroll — and the keys that move through it.
//
// Rows are fetched from the record file only as far as the operator moves; each is appended to
// the list's BrowseScratch, from which moving back, paging and redrawing read. While rows are
// being fetched the keyboard is polled once per record: Esc stops fetching (the list ends at the
// rows fetched so far), any other key typed then is discarded.
//
// The window (frame, colours, active keys, lock mode) is opened and closed by the caller
// (BrowseLists); this object draws inside it: the heading over the top frame line and the rows.
//
// State, one position being a 1-based byte position in Browse.tmp:
//   file position      where the next FetchNextRow reads; just after the current row
//   current row        the entry read last, and the position it starts at
//   page start         the first row of the window; next page start: the position after its last
//                      row, 0 when the window reaches the end of the list
//   highlight row      window row of the current row, 1 .. rows visible
//   scroll column      first character of the row texts shown (1, 9, 17, ...)
//   widest overflow    the largest (row length - row width) of the rows drawn
//   exhausted          no more records to fetch (at once for a list over no record file)
//
// Ownership: every reference must outlive the object. One per open list; one thread.
#ifndef TEXLISTA_BROWSE_LIST_WINDOW_H_
#define TEXLISTA_BROWSE_LIST_WINDOW_H_

#include <cstdint>
#include <functional>
#include <string>

#include "browse/browse_scratch.h"
#include "console/screen.h"
#include "forms/form.h"
#include "input/key_codes.h"
#include "input/key_reader.h"
#include "records/record_files.h"

namespace texlista::browse {

// Where a list's rows come from: the records of `files`'s file `FileNumber` along key `Key`,
// from `StartKey` on, those whose key begins (in collation order) with it; `RowText` gives the
// row of the record in the file's record variable, empty to leave the record out.
// `ReadFailed`, when set, is told the status of a read that ended the rows with anything but
// "no (further) record" (end of file, key not found); the rows end there all the same.
struct RowSource {
  records::RecordFiles& Files;
  int16_t FileNumber = 0;  // 0: no record file, the rows are all in the scratch file
  int16_t Key = 0;
  std::string StartKey;
  std::function<std::string()> RowText;
  std::function<void(int16_t status)> ReadFailed;
};

class ListWindow {
 public:
  ListWindow(console::Screen& screen, input::KeyReader& keys, const forms::BrowseList& list,
             RowSource source, BrowseScratch& scratch);

  // Draws the heading and the first page, then moves by the keys until one that is not a
  // movement key; returns that key (Enter, Esc, F4, any other key, or a click). F4 is returned
  // only when `nested` says a list opens from this one; otherwise it is ignored.
  input::KeyCode Run(bool nested);

  // The current row; meaningful only when HasRow().
  const BrowseEntry& Current() const { return current_; }
  bool HasRow() const { return has_row_; }

  // Makes the next row current: from the scratch file while there is one, else fetched from the
  // record file. False, and nothing changed but the end flags, when there is no next row.
  bool FetchNextRow();
  // Moves the current row `count` rows (backward when negative), stopping at either end;
  // returns the signed number of rows moved.
  int MoveCurrentRow(int count);
  void DrawListHeading();
  // Draws the page from the file position; the current row stays current.
  void DrawListPage();

 private:
  bool FetchFromSource(BrowseEntry& entry);
  // Ends the rows after a read that gave `status` (not 0).
  void EndOfSource(int16_t status);
  // The current record's key lies past the bound.
  bool BeyondBound();
  void PrintRow(int row, const std::string& text);
  // The key handlers; each leaves the highlighted row to be drawn again by the loop.
  void ScrollLeft();
  void ScrollRight();
  void LineUp();
  void LineDown();
  void PageUp();
  void PageDown();
  void Redraw();

  console::Screen& screen_;
  input::KeyReader& keys_;
  RowSource source_;
  BrowseScratch& scratch_;
  const int rows_;
  const int width_;
  const std::string heading_;

  BrowseEntry current_;
  bool has_row_ = false;
  int64_t current_position_ = 1;
  int64_t file_position_ = 1;
  int64_t last_written_ = 0;
  int64_t page_start_ = 1;
  int64_t next_page_start_ = 0;
  int16_t highlight_ = 1;
  int16_t scroll_ = 1;
  int widest_overflow_ = 0;
  bool started_ = false;
  bool exhausted_;
  bool at_first_ = true;
  bool at_last_ = false;
  std::string bound_;
};

}  // namespace texlista::browse

#endif  // TEXLISTA_BROWSE_LIST_WINDOW_H_
