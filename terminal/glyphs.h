// How a cell's code page 850 byte looks on a UTF-8 terminal.
//
// Bytes 0x20-0xFF are drawn as the characters of code page 850, bytes 0x01-0x1F and 0x7F as the
// symbols a PC console shows for them (☺ ☻ ♥ … ► ◄ … ▲ ▼, ⌂), 0x00 as a blank. A glyph is
// never a C0 or C1 control, whatever the conversion table says, so no cell can send the terminal
// a command.
#ifndef TEXLISTA_TERMINAL_GLYPHS_H_
#define TEXLISTA_TERMINAL_GLYPHS_H_

#include <cstdint>
#include <string_view>

namespace texlista::terminal {

// The UTF-8 bytes (one to three) that draw `byte`.
std::string_view GlyphOf(uint8_t byte);

}  // namespace texlista::terminal

#endif  // TEXLISTA_TERMINAL_GLYPHS_H_
