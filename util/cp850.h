// Code page 850, the one encoding of text inside the program.
//
// Every text the program holds (settings, form, catalogue, records, screen cells, clipboard) is a
// std::string of code page 850 bytes. UTF-8 exists only where text meets the terminal, file
// names and the environment; those boundaries convert with the functions here.
//
// The byte-to-character table is taken from the C library's iconv ("IBM850") the first time it
// is needed, not typed in by hand. Bytes 0x00-0x1F map to the C0 controls there; how the console
// draws them is the console's business.
//
// The system's own quoted texts are written in the sources as UTF-8 and turned into code page 850
// with FromUtf8 (usually once, into a static table), so "È" is the byte 0xD4 at run time.
#ifndef TEXLISTA_UTIL_CP850_H_
#define TEXLISTA_UTIL_CP850_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace texlista::util {

// The Unicode code point that code page 850 byte `byte` stands for.
char32_t Cp850CodePoint(uint8_t byte);

// The code page 850 byte for `code_point`, if it has one.
std::optional<uint8_t> Cp850Byte(char32_t code_point);

// Code page 850 text to UTF-8, byte for byte through the table.
std::string ToUtf8(std::string_view cp850);

// UTF-8 text to code page 850. A character that code page 850 lacks becomes `replacement`
// (0 drops it); a malformed UTF-8 sequence counts as one such character per byte.
std::string FromUtf8(std::string_view utf8, char replacement = '?');

// Decodes one UTF-8 character at the start of `utf8`. Returns the number of bytes it takes
// (0 when `utf8` is empty or holds only the beginning of a character, -1 when it is malformed).
int DecodeUtf8(std::string_view utf8, char32_t* code_point);

// Appends the UTF-8 form of `code_point` to `out`.
void AppendUtf8(char32_t code_point, std::string& out);

}  // namespace texlista::util

#endif  // TEXLISTA_UTIL_CP850_H_
