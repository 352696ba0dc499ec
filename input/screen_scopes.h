// Scope guards for what is pushed onto the screen and must be popped however the scope that
// pushed it is left: a window, a colour level, the cursor's shape. With the active keys'
// ActiveKeysScope and KeyLevelScope (input/active_keys.h) these are what every pop-up, list and
// dialogue above the input layer holds instead of a push and a pop written by hand.
//
// Guards are destroyed in the reverse order of their making, which is the order the pops must
// come in; declare them in the order of the pushes.
#ifndef TEXLISTA_INPUT_SCREEN_SCOPES_H_
#define TEXLISTA_INPUT_SCREEN_SCOPES_H_

#include <cstdint>
#include <string_view>
#include <utility>

#include "console/console.h"
#include "console/screen.h"

namespace texlista::input {

// Runs `undo` when the scope that holds it is left, however it is left.
template <typename Undo>
class OnExit {
 public:
  explicit OnExit(Undo undo) : undo_(std::move(undo)) {}
  ~OnExit() { undo_(); }
  OnExit(const OnExit&) = delete;
  OnExit& operator=(const OnExit&) = delete;

 private:
  Undo undo_;
};

// A window pushed for the life of the guard.
class WindowScope {
 public:
  WindowScope(console::WindowStack& windows, int16_t top, int16_t left, int16_t bottom,
              int16_t right)
      : windows_(windows) {
    windows_.PushWindow(top, left, bottom, right);
  }
  ~WindowScope() { windows_.PopWindow(); }
  WindowScope(const WindowScope&) = delete;
  WindowScope& operator=(const WindowScope&) = delete;

 private:
  console::WindowStack& windows_;
};

// A colour level: `push` ("+n", "+h"...) on making, "-" on leaving.
class ColourScope {
 public:
  ColourScope(console::ColourSelector& colours, std::string_view push) : colours_(colours) {
    colours_.SelectColour(push);
  }
  ~ColourScope() { colours_.SelectColour("-"); }
  ColourScope(const ColourScope&) = delete;
  ColourScope& operator=(const ColourScope&) = delete;

 private:
  console::ColourSelector& colours_;
};

// The console's cursor shape set to `shape` for the life of the guard, then put back as the
// caller had it.
class CursorShapeScope {
 public:
  CursorShapeScope(console::Console& console, int shape)
      : console_(console), saved_(console.CursorShape()) {
    console_.SetCursorShape(shape);
  }
  ~CursorShapeScope() { console_.SetCursorShape(saved_); }
  CursorShapeScope(const CursorShapeScope&) = delete;
  CursorShapeScope& operator=(const CursorShapeScope&) = delete;

 private:
  console::Console& console_;
  const int saved_;
};

}  // namespace texlista::input

#endif  // TEXLISTA_INPUT_SCREEN_SCOPES_H_
