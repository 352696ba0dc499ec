/*
 * Turns key-list commands and their comma-separated hexadecimal key text into two parallel
 * vectors, active_ and translation_. The vectors stay index-aligned, so each listed key's returned
 * code sits at the same position as the key. KeyListCommand applies the command letters in order,
 * and ListOnly and Append list typed keys that return themselves. Lookup finds the first matching
 * listed key and reads its partner, and one copy of both lists can be saved and restored.
 */
#include "input/active_keys.h"

#include <algorithm>

namespace texlista::input {
namespace {

uint8_t UpperAscii(char c) {
  return static_cast<uint8_t>((c >= 'a' && c <= 'z') ? c - 32 : c);
}

// Hexadecimal digits from the start of `entry`, up to the first other character; low 16 bits.
KeyCode HexValue(std::string_view entry) {
  uint32_t value = 0;
  for (char c : entry) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (UpperAscii(c) >= 'A' && UpperAscii(c) <= 'F') {
      digit = UpperAscii(c) - 'A' + 10;
    } else {
      break;
    }
    // Masking at each step keeps only the last four digits, so "12345" reads as 0x2345.
    value = ((value << 4) | static_cast<uint32_t>(digit)) & 0xFFFF;
  }
  // Going through uint16_t gives the header's example: 8500 comes back as -31488.
  return static_cast<KeyCode>(static_cast<uint16_t>(value));
}

struct Entry {
  KeyCode Listed;
  KeyCode Returned;
};

// The entries of a key text; an empty text has none, an empty entry between commas reads as 0.
template <typename Visit>
void ForEachEntry(std::string_view keys, Visit visit) {
  if (keys.empty()) return;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = keys.find(',', start);
    // With no further comma, comma - start wraps to a huge count and substr takes the rest of the
    // text.
    const std::string_view entry = keys.substr(start, comma - start);
    const std::size_t equals = entry.find('=');
    const KeyCode listed = HexValue(entry.substr(0, equals));
    // Without '=' the key returns itself; "1b=d" lists 0x1b and returns 0x0d.
    visit(Entry{listed, equals == std::string_view::npos ? listed : HexValue(entry.substr(equals + 1))});
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
}

}  // namespace

void ActiveKeys::KeyListCommand(std::string_view command, std::string_view keys) {
  for (char letter : command) {
    switch (UpperAscii(letter)) {
      case 'A':
        ForEachEntry(keys, [this](Entry e) {
          active_.push_back(e.Listed);
          translation_.push_back(e.Returned);
        });
        break;
      case 'D':
        ForEachEntry(keys, [this](Entry e) {
          auto it = std::find(active_.begin(), active_.end(), e.Listed);
          if (it == active_.end()) return;
          // The translation is erased first, because erasing from active_ invalidates `it`, whose
          // offset gives the index.
          translation_.erase(translation_.begin() + (it - active_.begin()));
          active_.erase(it);
        });
        break;
      case 'E':
        active_.clear();
        translation_.clear();
        break;
      case '+':
        // A second "+" keeps the level the first one saved.
        if (!saved_) saved_ = Lists{active_, translation_};
        break;
      case '-':
        if (saved_) {
          active_ = std::move(saved_->Active);
          translation_ = std::move(saved_->Translation);
          saved_.reset();
        }
        break;
      case 'H':
        input_mask_ = 'X';
        break;
      case 'V':
        input_mask_ = 0;
        break;
      default:
        break;
    }
  }
}

void ActiveKeys::ListOnly(std::span<const KeyCode> keys) {
  active_.clear();
  translation_.clear();
  Append(keys);
}

void ActiveKeys::Append(std::span<const KeyCode> keys) {
  active_.insert(active_.end(), keys.begin(), keys.end());
  translation_.insert(translation_.end(), keys.begin(), keys.end());
}

std::optional<KeyCode> ActiveKeys::Lookup(KeyCode key) const {
  auto it = std::find(active_.begin(), active_.end(), key);
  if (it == active_.end()) return std::nullopt;
  return translation_[static_cast<std::size_t>(it - active_.begin())];
}

}  // namespace texlista::input
