// A small program on the terminal console: a frame, the sixteen colours, the PC glyphs, and the
// last key typed. For trying the console by hand and for the test that runs it inside tmux.
//
// Keys: Esc ends normally; x ends with std::exit(3) from inside a nested call, as the record
// layer's fatal end does; ! crashes on a bad address; i toggles the Insert lock (the cursor's
// look changes as in the field editor); h hides and shows the cursor; s scrolls the sample rectangle; b beeps; c puts the last
// key's line on the clipboard; w opens and closes a window on the bottom rows, which a terminal
// of 24 rows brings into sight. "READY <pid>" near the bottom tells a test that the first screen is
// out and whom to send signals.
//
// texlista_console_demo KEYLOG also appends each event's line to the file KEYLOG (and "READY" once
// the screen is out), so a script that types at a terminal can see what arrived.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/environment.h"
#include "terminal/terminal_console.h"
#include "util/cp850.h"

namespace {

using texlista::console::Console;
using texlista::console::InputEvent;

void Frame(Console& console) {
  console.SetColour(15, 1);
  console.ClearScreen();
  const std::string top = "\xC9" + std::string(78, '\xCD') + "\xBB";
  const std::string bottom = "\xC8" + std::string(78, '\xCD') + "\xBC";
  console.Locate(1, 1);
  console.Print(top);
  for (int row = 2; row <= 24; ++row) {
    console.Locate(row, 1);
    console.Print("\xBA");
    console.Locate(row, 80);
    console.Print("\xBA");
  }
  console.Locate(25, 1);
  console.Print(bottom);
  console.Locate(1, 30);
  console.Print(" texlista \x10 consola \x11 ");
}

void Samples(Console& console) {
  for (int colour = 0; colour < 16; ++colour) {
    console.Locate(3 + colour, 4);
    console.SetColour(colour, colour == 0 ? 7 : 0);
    console.Print("colour " + std::to_string(colour) + (colour < 10 ? " " : ""));
    console.SetColour(15, colour);
    console.Print(" fons ");
  }
  console.SetColour(14, 1);
  console.Locate(3, 30);
  console.Print(
      "\xDA\xC4\xC4\xC4\xC4\xBF  \x01\x02\x03\x04\x05\x06 \x18\x19\x1A\x1B \xB0\xB1\xB2\xDB");
  console.Locate(4, 30);
  console.Print("\xB3\x80\x87\x82\xFF\xB3  \xA4\xA5 \xE1 \x9C \xF8 \x7F");
  console.Locate(5, 30);
  console.Print("\xC0\xC4\xC4\xC4\xC4\xD9");
  console.SetColour(15, 1);
  console.Locate(20, 30);
  console.Print("Esc fi  x exit(3)  i Ins  h cursor  s b c");
}

void ShowKey(Console& console, const InputEvent& event, std::FILE* log) {
  char line[80];
  if (event.Kind == InputEvent::Type::kKey) {
    std::snprintf(line, sizeof line, "key char %3u scan 0x%02X state 0x%04X   ",
                  event.Key.Character, event.Key.ScanCode, event.Key.ControlState);
  } else {
    std::snprintf(line, sizeof line, "mouse row %2d column %2d buttons %u     ", event.Mouse.Row,
                  event.Mouse.Column, event.Mouse.Buttons);
  }
  console.SetColour(15, 1);
  console.Locate(22, 30);
  console.Print(line);
  if (log != nullptr) {
    std::fprintf(log, "%s\n", line);
    std::fflush(log);
  }
}

[[noreturn]] void EndFromDeepInside() { std::exit(3); }

void Crash() {
  // A volatile store to an unmapped page: neither optimised away nor turned into a sanitizer's
  // null-pointer report, so the fault is a real one.
  volatile std::uintptr_t address = 64;
  *reinterpret_cast<volatile int*>(address) = 1;
}

void UpdateCursor(Console& console, bool hidden) {
  console.SetCursorShape(hidden ? 0 : console.InsertLock() ? 50 : 99);
  console.Locate(22, 30);
}

void ToggleBottomWindow(Console& console, bool open) {
  console.SetColour(0, 7);
  console.Locate(25, 30);
  if (open) {
    console.Print(" finestra avall ");
    console.SetActiveWindow(23, 25);
  } else {
    console.SetColour(15, 1);
    console.Print(std::string(16, '\xCD'));
    console.SetActiveWindow(0, 0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::FILE* log = argc > 1 ? std::fopen(argv[1], "a") : nullptr;
  const texlista::platform::ProcessEnvironment environment;
  auto opened = texlista::terminal::TerminalConsole::Open(
      texlista::util::ToUtf8(environment.Get("TERM")), environment, texlista::util::Language::kCatalan);
  if (!opened.ok()) {
    std::fprintf(stderr, "texlista_console_demo: %s\n", opened.status().reason().c_str());
    return 1;
  }
  Console& console = **opened;
  Frame(console);
  Samples(console);
  console.SetMouseReporting(texlista::console::kMousePress | texlista::console::kMouseRelease);
  console.SetColour(10, 1);
  console.Locate(24, 3);
  console.Print("READY " + std::to_string(getpid()));
  bool hidden = false;
  bool window = false;
  UpdateCursor(console, hidden);
  console.Flush();
  if (log != nullptr) {
    std::fputs("READY\n", log);
    std::fflush(log);
  }
  for (;;) {
    console.WaitForInput(-1);
    const InputEvent event = console.NextInputEvent();
    if (event.Kind == InputEvent::Type::kNone) continue;
    ShowKey(console, event, log);
    if (event.Kind == InputEvent::Type::kKey) {
      switch (event.Key.Character) {
        case 27:
          return 0;
        case 'x':
          EndFromDeepInside();
        case '!':
          Crash();
          break;
        case 'i':
          console.SetInsertLock(!console.InsertLock());
          break;
        case 'h':
          hidden = !hidden;
          break;
        case 's':
          console.ScrollRectangle(3, 4, 18, 23, 1);
          break;
        case 'b':
          console.Beep();
          break;
        case 'c':
          console.SetClipboardText("texlista \x80\x87");
          break;
        case 'w':
          window = !window;
          ToggleBottomWindow(console, window);
          break;
      }
    }
    UpdateCursor(console, hidden);
  }
}
