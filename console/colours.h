// Display commands: the only way the system changes the console colour.
//
// A display command is a short text of letters that picks one of the five colour slots of the
// session's ColourTable and may save or restore the slot before it, so that a terminal's colours
// are set in its settings file and nowhere in the code. The letters (any case):
//
//   +  push the current slot on the colour stack (before anything else)
//   -  the new slot is the one popped from the stack (slot 0 when it is empty); U, R, N ignored
//   U  slot 4, the field being edited and input areas
//   R  slot 2, reverse: message boxes, headings, marked lines (slot 3 with N)
//   N  slot 1, normal text of windows and screens
//      none of them: slot 0, highlighted text ("h" by convention)
//
// Every other character is ignored. A command that is empty or all blanks does nothing at all.
// Each "+" is meant to be matched by a later "-" from the same window or pop-up; the stack has no
// size limit. A ColourScope makes the pair: it pushes when built and pops when it goes, on every
// way out of the block.
//
// A ColourSelector is the process's one current slot and colour stack; start-up builds it and
// hands it down, tests build their own. It holds a reference to the console, which must outlive it.
#ifndef TEXLISTA_CONSOLE_COLOURS_H_
#define TEXLISTA_CONSOLE_COLOURS_H_

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "session/session_settings.h"

namespace texlista::console {

using ColourTable = std::array<session::ColourPair, 5>;

enum ColourSlot : int16_t {
  kSlotHighlight = 0,
  kSlotNormal = 1,
  kSlotReverse = 2,
  kSlotReverseNormal = 3,
  kSlotInput = 4,
};

class ColourSelector {
 public:
  ColourSelector(Console& console, const ColourTable& table) : console_(console), table_(table) {}

  // Applies a display command: moves the current slot as the letters say and sets the console
  // colour to the slot's foreground and background.
  void SelectColour(std::string_view command);

  int16_t CurrentSlot() const { return current_slot_; }
  std::size_t StackDepth() const { return stack_.size(); }
  const ColourTable& Table() const { return table_; }

 private:
  Console& console_;
  ColourTable table_;
  int16_t current_slot_ = kSlotHighlight;
  std::vector<int16_t> stack_;
};

// Saves the current slot and selects the slot of `command` ("n", "rh", ...: the letters without
// the "+"); puts the saved slot back when it goes. The selector must outlive it.
class ColourScope {
 public:
  [[nodiscard]] ColourScope(ColourSelector& colours, std::string_view command);
  ColourScope(const ColourScope&) = delete;
  ColourScope& operator=(const ColourScope&) = delete;
  ~ColourScope() { colours_.SelectColour("-"); }

 private:
  ColourSelector& colours_;
};

}  // namespace texlista::console

#endif  // TEXLISTA_CONSOLE_COLOURS_H_
