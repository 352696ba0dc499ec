// The keys that end a field edit and what each returns (ActiveKeyList and KeyTranslationList),
// with one saved level, and the mask character of secret fields (InputMask).
//
// Commands are letters applied in order (case-insensitive, others ignored):
//   A  append each entry of the key text ("4d00", or "4f00=1b": listed key = returned key)
//   D  remove the first occurrence of each entry's key, with its translation
//   E  empty both lists
//   +  save both lists when no level is saved yet (one level only)
//   -  restore the saved level, if any, and forget it
//   H  InputMask = 'X'            V  InputMask off
// Entries are hexadecimal without prefix, read up to the first other character; only the low 16
// bits count (8500, F11, is -31488).
//
// The text form is for key lists that a file supplies (the form's KeyList); lists the program
// writes itself are typed lists of KeyCodes, handed to ListOnly and Append, each key returned as
// itself.
#ifndef TEXLISTA_INPUT_ACTIVE_KEYS_H_
#define TEXLISTA_INPUT_ACTIVE_KEYS_H_

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "input/key_codes.h"

namespace texlista::input {

class ActiveKeys {
 public:
  void KeyListCommand(std::string_view command, std::string_view keys);

  // Empties both lists and lists `keys` ("ea").
  void ListOnly(std::span<const KeyCode> keys);
  void ListOnly(std::initializer_list<KeyCode> keys) { ListOnly(std::span(keys)); }
  // Lists `keys` after those already listed ("a").
  void Append(std::span<const KeyCode> keys);
  void Append(std::initializer_list<KeyCode> keys) { Append(std::span(keys)); }

  // The KeyCode returned for `key`: the translation of its first entry, or nothing when unlisted.
  std::optional<KeyCode> Lookup(KeyCode key) const;
  bool IsListed(KeyCode key) const { return Lookup(key).has_value(); }
  bool Empty() const { return active_.empty(); }

  // The mask character of secret fields, 0 when off.
  uint8_t InputMask() const { return input_mask_; }

 private:
  struct Lists {
    std::vector<KeyCode> Active;
    std::vector<KeyCode> Translation;
  };
  std::vector<KeyCode> active_;
  std::vector<KeyCode> translation_;
  std::optional<Lists> saved_;
  uint8_t input_mask_ = 0;
};

// Puts the active keys back exactly as they were when it was made (both lists, the saved level
// and the mask), however the scope that holds it is left. For whatever opens over a field being
// edited: the one saved level is then the field's already, so a "+" there saves nothing and its
// "-" would hand back the lists of before the field instead of the field's own.
class ActiveKeysScope {
 public:
  explicit ActiveKeysScope(ActiveKeys& keys) : keys_(keys), saved_(keys) {}
  ~ActiveKeysScope() { keys_ = saved_; }
  ActiveKeysScope(const ActiveKeysScope&) = delete;
  ActiveKeysScope& operator=(const ActiveKeysScope&) = delete;

 private:
  ActiveKeys& keys_;
  const ActiveKeys saved_;
};

// The one saved level of the lists ("+") for the life of the guard, restored ("-") however the
// scope is left. Like the commands it stands for, it saves nothing when a level is saved
// already, and its "-" then restores that level: this is the level a screen's field visit keeps.
class KeyLevelScope {
 public:
  explicit KeyLevelScope(ActiveKeys& keys) : keys_(keys) { keys_.KeyListCommand("+", ""); }
  ~KeyLevelScope() { keys_.KeyListCommand("-", ""); }
  KeyLevelScope(const KeyLevelScope&) = delete;
  KeyLevelScope& operator=(const KeyLevelScope&) = delete;

 private:
  ActiveKeys& keys_;
};

}  // namespace texlista::input

#endif  // TEXLISTA_INPUT_ACTIVE_KEYS_H_
