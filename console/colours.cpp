/*
 * Turns display commands into a colour slot and sets the console to that slot's colour pair: "+"
 * saves the current slot on the stack first, "-" takes the slot back from it, and ColourScope
 * pairs the two by prefixing its command with "+" and sending "-" when it goes.
 */
#include "console/colours.h"

#include <string>

namespace texlista::console {
namespace {

// Finds the letter in either case; `upper` must be an upper-case letter for the lower-case form to
// be right.
bool Holds(std::string_view command, char upper) {
  for (char c : command) {
    if (c == upper || c == upper - 'A' + 'a') return true;
  }
  return false;
}

}  // namespace

void ColourSelector::SelectColour(std::string_view command) {
  if (command.find_first_not_of(' ') == std::string_view::npos) return;

  // Both signs in one command push and pop again, which leaves the slot where it was.
  if (command.find('+') != std::string_view::npos) stack_.push_back(current_slot_);

  int16_t slot;
  if (command.find('-') != std::string_view::npos) {
    slot = kSlotHighlight;
    if (!stack_.empty()) {
      slot = stack_.back();
      stack_.pop_back();
    }
  } else if (Holds(command, 'U')) {
    slot = kSlotInput;
  } else {
    // R gives 2 and N adds 1, so "rn" is 2 + 1 = 3 and "n" alone is 0 + 1 = 1.
    slot = static_cast<int16_t>((Holds(command, 'R') ? kSlotReverse : kSlotHighlight) +
                                (Holds(command, 'N') ? kSlotNormal : 0));
  }

  const session::ColourPair& pair = table_[static_cast<std::size_t>(slot)];
  console_.SetColour(pair.Foreground, pair.Background);
  current_slot_ = slot;
}

ColourScope::ColourScope(ColourSelector& colours, std::string_view command) : colours_(colours) {
  std::string pushing = "+";
  pushing += command;
  colours_.SelectColour(pushing);
}

}  // namespace texlista::console
