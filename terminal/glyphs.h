// How a cell's code page 850 byte looks on the terminal, in the character set the terminal uses.
//
// Bytes 0x20-0xFF are drawn as the characters of code page 850, bytes 0x01-0x1F and 0x7F as the
// symbols a PC console shows for them (☺ ☻ ♥ … ► ◄ … ▲ ▼, ⌂), 0x00 as a blank. A glyph is
// never a C0 or C1 control, whatever the conversion table says, so no cell can send the terminal
// a command.
//
// The terminal's character set is the one its locale names (LC_ALL, LC_CTYPE, LANG). UTF-8 draws
// every character. The 8-bit sets (ISO-8859-1, ISO-8859-15) and ASCII, which is also what a set
// not known here is taken for, draw what they have as one byte and an ASCII stand-in for the
// rest: frames as + - |, blocks and shades as #, the option arrows ► ◄ as > <, a letter the set
// lacks as its letter without the accent. In an 8-bit set, the bytes 0x80-0x9F are C1 controls
// (0x8D moves the cursor up, 0x90 starts a control string), so none is ever written or read as
// text.
#ifndef TEXLISTA_TERMINAL_GLYPHS_H_
#define TEXLISTA_TERMINAL_GLYPHS_H_

#include <cstdint>
#include <string_view>

#include "platform/environment.h"

namespace texlista::terminal {

enum class Charset { kUtf8, kLatin1, kLatin9, kAscii };

// The set a codeset name stands for (as nl_langinfo(CODESET) gives it, or as written after the
// dot of a locale name: "UTF-8", "utf8", "ISO-8859-15"); ASCII for a name not known here.
Charset CharsetNamed(std::string_view codeset);

// The terminal's set, from the locale the environment names. When that locale is not installed,
// the codeset written in its name counts (LANG=ca_ES.UTF-8 still means UTF-8). The process's own
// locale is left as it was.
Charset TerminalCharset(const platform::Environment& environment);

// The bytes (one to three) that draw `byte` in `charset`.
std::string_view GlyphOf(uint8_t byte, Charset charset = Charset::kUtf8);

// The character an 8-bit or ASCII terminal means by `byte` (0x80-0xFF), or 0 when it means none
// (C1 controls, any such byte in ASCII). REQUIRES: charset is not kUtf8.
char32_t CharacterOfByte(uint8_t byte, Charset charset);

}  // namespace texlista::terminal

#endif  // TEXLISTA_TERMINAL_GLYPHS_H_
