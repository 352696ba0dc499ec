// The calculator pop-up: an adding machine with a paper tape in a window 26 columns wide that
// covers rows 1 to 25 at the right or left of the screen, opened from anywhere with Alt+X.
//
// Screen rows (columns relative to the window's left column):
//   TopLine - 1      top border (only with tape lines shown); rows above it are not drawn over
//   TopLine .. 22    tape lines: "│", the value (22 characters), a blank, the operator, "│"
//   23               "├──┤" below the tape, the top border "┌──┐" when the tape is empty
//   24               the entry line: "│", the entry (22 characters), a blank, "E" while the
//                    error mark is raised or a blank, "│"
//   25               bottom border
//
// While it runs the active-key lists are saved and emptied, the normal colour slot is selected
// and the cursor is hidden; all three are put back when it closes, and the state is written to
// the state file (calculator/state_file.h) whichever way it closes.
#ifndef TEXLISTA_CALCULATOR_CALCULATOR_POPUP_H_
#define TEXLISTA_CALCULATOR_CALCULATOR_POPUP_H_

#include <functional>
#include <string>

#include "console/screen.h"
#include "input/active_keys.h"
#include "input/key_reader.h"
#include "session/session.h"

namespace texlista::calculator {

// Runs the pop-up until F, Alt+F or Esc. Returns the result in hundredths as digits ("15000"
// for 150, "123.4" for 1.234, no sign), or an empty text after Esc.
std::string CalculatorPopup(console::Screen& screen, input::KeyReader& keys,
                            input::ActiveKeys& active_keys, session::Session& session);

// The pop-up as the key reader's Alt+X hot key (KeyReader::SetCalculator). Every argument must
// outlive the function returned.
std::function<std::string()> MakeCalculatorPopup(console::Screen& screen, input::KeyReader& keys,
                                                 input::ActiveKeys& active_keys,
                                                 session::Session& session);

}  // namespace texlista::calculator

#endif  // TEXLISTA_CALCULATOR_CALCULATOR_POPUP_H_
