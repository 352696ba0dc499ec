// The window stack: every pop-up and every screen with a window of its own saves the rectangle
// it will cover, draws there, and on closing puts the old cells back.
//
// The saved rectangles are kept in the scratch file TmpDir + "WinPush.tmp", which other programs
// of the suite started from this one read and extend: a program started with windows open pushes
// its own on top and pops them again before it ends. The file exists only while a window is
// pushed. Its layout (1-based byte positions, numbers as decimal text with leading zeros):
//
//   bytes 1-4   32-bit little-endian position at which the next record will be written: one past
//               the end of the top record, 5 when the stack is empty
//   bytes 5...  the records, oldest first
//
//   one record, at offset:
//     0   2  cursor row at the push          10  2  saved window right
//     2   2  cursor column                    12  2  rectangle top row
//     4   2  saved window top (the current    14  2  rectangle left column
//            window before the push)          16  2  rectangle bottom row
//     6   2  saved window left                18  2  rectangle right column
//     8   2  saved window bottom              20  2 * cells: row by row, left to right, the
//                                                   character byte then the attribute byte
//     20 + 2 * cells  5  the record's length in bytes, 20 + 2 * cells + 5
//
// A rectangle with bottom < top or right < left saves no cells. A pop leaves its record in the
// file, to be overwritten by the next push, and moves bytes 1-4 back to the record's start.
//
// The file is only the shared copy: every record pushed is also kept in memory, and a pop uses
// that copy when the file's top record is missing, cut short or does not parse. When the file
// cannot be created or written, the stack goes on in memory alone. So a pop always restores the
// screen of its push, and nothing is read outside the file or written outside the console.
//
// A process that ends without popping (a signal, std::exit) would leave its records on top of
// the stack, and every later program of the session would stack above them for good. So the
// stack that opens the first of its windows notes how the file was, and
// UnwindWindowStackFileNow() puts it back so (or removes it, when there was none); start-up has
// the terminal's ending-signal and exit hooks call it.
//
// Pushes and pops come in pairs: WindowScope (below) makes the pair for a block.
//
// A WindowStack holds a reference to the console, which must outlive it. One per process, built
// by start-up and handed down; tests build their own on a scratch directory.
#ifndef TEXLISTA_CONSOLE_WINDOW_STACK_H_
#define TEXLISTA_CONSOLE_WINDOW_STACK_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/window_record.h"

namespace texlista::console {

inline constexpr std::string_view kWindowStackFile = "WinPush.tmp";

enum FrameStyle : int16_t { kFrameBlank = 0, kFrameSingle = 1, kFrameDouble = 2 };

class WindowStack {
 public:
  // `tmp_dir` is a directory prefix ending in a separator (SessionSettings::TmpDir).
  WindowStack(Console& console, std::string tmp_dir);
  WindowStack(const WindowStack&) = delete;
  WindowStack& operator=(const WindowStack&) = delete;
  ~WindowStack();

  // Saves the rectangle (screen coordinates, inclusive) and makes it the current window. Does
  // nothing at all when a coordinate is off the console, so the matching pop then closes the
  // window pushed before: callers must push rectangles on the console.
  void PushWindow(int16_t top, int16_t left, int16_t bottom, int16_t right);

  // Puts back the cells, the cursor and the current window of the last push; the console colour
  // is left at the attribute of the rectangle's last cell. Without a window pushed it only
  // removes a stack file too short to hold a position.
  void PopWindow();

  // Draws the border of the current window in the current colour (kFrameBlank, kFrameSingle,
  // kFrameDouble; other styles draw blanks) and blanks its inside. Nothing without a window.
  void DrawFrame(int16_t style);

  // Places the cursor at (top + row, left + column) of the current window, or at (row, column)
  // without one, so that 1, 1 is the first cell inside the frame.
  void LocateInWindow(int16_t row, int16_t column);

  // The screen position of the first cell inside the current window's frame; 1, 1 without one.
  int16_t WindowOriginRow() const;
  int16_t WindowOriginColumn() const;

  int16_t Depth() const { return static_cast<int16_t>(pushed_.size()); }
  // The innermost pushed rectangle; meaningful only while Depth() > 0.
  WindowRect CurrentWindow() const { return current_; }
  // The stack file as a system path.
  const std::string& FilePath() const { return path_; }

 private:
  struct Pushed {
    int64_t Start;  // 1-based position of the record in the file
    WindowRecord Record;
    int64_t End() const { return Start + WindowRecordLength(Record.Rectangle.CellCount()); }
  };

  int64_t NextWritePosition() const;
  void WriteToFile(const Pushed& pushed) const;
  WindowRecord ReadTopRecord(const Pushed& expected) const;
  void UnwindFile(int64_t start) const;
  void Restore(const WindowRecord& record);
  void RememberFoundFile();
  void ForgetFoundFile();

  Console& console_;
  std::string path_;
  WindowRect current_;
  std::vector<Pushed> pushed_;
};

// Pushes a window when built and pops it when it goes, so that every way out of a block closes
// the window it opened. The stack must outlive it. As with PushWindow, a rectangle off the console
// pushes nothing and the pop then closes the window pushed before: push rectangles on the console.
class WindowScope {
 public:
  [[nodiscard]] WindowScope(WindowStack& windows, int16_t top, int16_t left, int16_t bottom,
                            int16_t right)
      : windows_(windows) {
    windows_.PushWindow(top, left, bottom, right);
  }
  // Takes charge of the window on top of the stack, pushed by someone else (MessageBox).
  struct AdoptTop {};
  [[nodiscard]] WindowScope(WindowStack& windows, AdoptTop) : windows_(windows) {}
  WindowScope(const WindowScope&) = delete;
  WindowScope& operator=(const WindowScope&) = delete;
  ~WindowScope() { Close(); }

  // Pops the window now rather than at the end of the block; nothing more when it goes.
  void Close() {
    if (open_) windows_.PopWindow();
    open_ = false;
  }

 private:
  WindowStack& windows_;
  bool open_ = true;
};

// Puts the stack file back as it was before the first window still open was pushed: its
// length and position bytes as they were, or no file when there was none. The console is not
// touched and the stack in memory is left as it is: this is for a process about to end. Uses only
// async-signal-safe calls, so a signal handler may call it; does nothing when no window is open,
// and nothing more after its first call until a window is pushed again.
void UnwindWindowStackFileNow();

}  // namespace texlista::console

#endif  // TEXLISTA_CONSOLE_WINDOW_STACK_H_
