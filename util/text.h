// Small text operations shared by every layer: zero-padded numbers, the blank-field test, blank
// trimming, the last three digits of a code and the upper-case folding of code page 850 text.
//
// Texts are code page 850 bytes (see util/cp850.h); nothing here looks at UTF-8. The folding
// tables are fixed and built at compile time, so folding never depends on the C library's locale.
// There is no process-wide folding switch: the caller says which table it wants.
#ifndef TEXLISTA_UTIL_TEXT_H_
#define TEXLISTA_UTIL_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace texlista::util {

// `value` written in plain decimal without its sign, zero-filled on the left and cut to its
// rightmost `width` characters: ZeroPad(7, 2) is "07", ZeroPad(12345, 4) is "2345", and
// ZeroPad(-5, 2) is "05". Whole numbers are written with all their digits; a fraction is written
// in the shortest decimal form that reads back as the same double ("1.5"). NaN and infinities
// have no digits and give `width` zeros. A width of 0 or less gives an empty text.
std::string ZeroPad(double value, int16_t width);

// True when every byte of `text` is the byte `character` (an empty text is therefore true).
// IsAllOf(value, ' ') is the usual test for an empty, blank-filled field. A `character` outside
// 0-255 matches no byte.
bool IsAllOf(std::string_view text, int16_t character);

// `text` without its leading and trailing blanks (only ' ': fields are padded with blanks, and a
// tab or a control byte is content). The view points into `text`.
std::string_view TrimBlanks(std::string_view text);
// `text` without its trailing blanks.
std::string_view TrimTrailingBlanks(std::string_view text);

// The last three characters of a code's digits ("000123" gives "123"), or all of them when it has
// fewer: how properties and departments are shown and typed.
std::string_view LastThree(std::string_view digits);

enum class FoldMode {
  // Letters become their code page 850 capitals, accents kept: "gèr" folds to "GÈR".
  kKeepAccents,
  // Every letter of 64-237 becomes a plain capital A-Z and every other byte of that range a blank:
  // "gèr" folds to "GER", "@" and "[" to blanks. Used where a typed letter is matched against
  // the first letter of a label regardless of accents.
  kStripAccents,
};

// The folded form of one byte. Bytes below 64 and from 238 up are never changed.
uint8_t FoldByte(uint8_t byte, FoldMode mode);

// `text` with every byte folded by FoldByte; the result has the length of `text`.
std::string FoldText(std::string_view text, FoldMode mode = FoldMode::kKeepAccents);

}  // namespace texlista::util

#endif  // TEXLISTA_UTIL_TEXT_H_
