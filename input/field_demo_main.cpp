// A small program that edits two fields on the terminal console: a text field and an option
// field. Each ending key is reported on row 10 with the value, so a test in tmux can type real
// keys and read the result back. Esc in the text field ends the program.
#include <cstdio>
#include <string>

#include "console/screen.h"
#include "input/active_keys.h"
#include "input/field_editor.h"
#include "input/key_reader.h"
#include "platform/environment.h"
#include "terminal/terminal_console.h"
#include "util/cp850.h"

namespace {

using namespace texlista;

void Report(console::Console& console, int row, const std::string& text) {
  console.Locate(row, 1);
  console.Print(text + std::string(80 - text.size() % 80, ' '));
}

}  // namespace

int main() {
  const platform::ProcessEnvironment environment;
  auto opened = terminal::TerminalConsole::Open(util::ToUtf8(environment.Get("TERM")), environment,
                                                util::Language::kCatalan);
  if (!opened.ok()) {
    std::fprintf(stderr, "%s\n", opened.status().reason().c_str());
    return 2;
  }
  console::Console& console = **opened;
  session::SessionSettings settings;
  settings.ColourTable = session::ParseColourString(session::kDefaultColours);
  console::Screen screen(console, settings);
  input::KeyReader keys(console);
  input::ActiveKeys active_keys;
  const input::FieldEditorContext context{screen, keys, active_keys};

  screen.Colours.SelectColour("n");
  console.ClearScreen();
  console.Locate(5, 10);
  console.Print("Nom:");
  console.Locate(7, 10);
  console.Print("Tipus:");
  Report(console, 20, "READY");

  std::string name(20, ' ');
  std::string kind = "C";
  int field = 1;
  while (true) {
    std::string& value = field == 1 ? name : kind;
    keys.SetOptionList(field == 1 ? "" : "|C,Carta|A,Annex|I,Informe");
    const input::FieldEditResult edited = input::EditField(
        context, {.Value = value, .Row = static_cast<int16_t>(field == 1 ? 5 : 7), .Column = 20});
    value = edited.Value;
    const input::KeyCode key = edited.Key;
    const int16_t cursor = edited.Cursor;
    char line[120];
    std::snprintf(line, sizeof line, "KEY %d FIELD %d NAME [%s] KIND [%s] CURSOR %d", key, field,
                  name.c_str(), kind.c_str(), cursor);
    Report(console, 10, line);
    if (key == input::kEsc && field == 1) return 0;
    if (key == input::kDown || key == input::kEnter) field = 2;
    if (key == input::kUp) field = 1;
  }
}
