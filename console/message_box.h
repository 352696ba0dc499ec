// Message boxes: a message in a single-line frame, in reverse colours, centred on the console
// around a given row, with the window left open.
//
// The caller decides what follows (beep, wait for a key or for a lock) and closes the box with
// WindowStack::PopWindow(), or with a WindowScope that adopts it. MessageBox always pushes exactly
// one window, so that pop always belongs to it.
#ifndef TEXLISTA_CONSOLE_MESSAGE_BOX_H_
#define TEXLISTA_CONSOLE_MESSAGE_BOX_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "console/colours.h"
#include "console/console.h"
#include "console/screen.h"
#include "console/window_stack.h"

namespace texlista::console {

// Breaks `text` into lines of `width` characters and replaces it by them, one after the other
// with no separators. Words are not cut unless a single word is longer than a line. A positive
// `indent` indents the first line by that many blanks, a negative one every other line by its
// magnitude. Each line is filled to `width` (plus the number of control characters it holds,
// which take no room) as `alignment` says, compared in capitals:
//
//   "E", "L", "I"  blanks after the text          "C"       half the blanks before, rest after
//   "D", "R"       blanks before the text         "N"       "-" after the text
//   "A", "B"       justified: blanks added into the gaps between words, from the left, except on
//                  the last line and on lines with no gap, which are left as they are
//   anything else  no filling
//
// Blanks at the start of every line but the first are dropped. Lines always take at least one
// character, so a width that leaves no room still ends.
void WrapText(std::string& text, int16_t indent, int16_t width, std::string_view alignment);

// Wraps `message` to lines of 76 (it is replaced by the wrapped form) and shows it in a box whose
// text rows are centred on `row`, moved up when the box would leave the console. A message of
// more lines than the console holds shows its first lines only. The colour is restored before
// returning; the window stays pushed.
void MessageBox(Console& console, ColourSelector& colours, WindowStack& windows, int16_t row,
                std::string& message);
inline void MessageBox(Screen& screen, int16_t row, std::string& message) {
  MessageBox(screen.Console, screen.Colours, screen.Windows, row, message);
}

}  // namespace texlista::console

#endif  // TEXLISTA_CONSOLE_MESSAGE_BOX_H_
