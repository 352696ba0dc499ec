/*
 * Implements the text helpers over code page 850 bytes: zero padding through std::to_chars, the
 * all-of-one-byte test, blank trimming and upper-case folding. Folding uses two 256-entry tables
 * computed at compile time from the letter pairs below. FoldByte and FoldText pick a table by
 * FoldMode and look each byte up, so no locale is involved. The trims return views into their
 * argument, so that text must outlive the result.
 */
#include "util/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>

namespace texlista::util {
namespace {

using FoldTable = std::array<uint8_t, 256>;

// Lower-case letters of code page 850 and their capitals in the same code page. ÿ, ø, ß, µ and þ
// have no capital there and stay as they are.
constexpr std::pair<uint8_t, uint8_t> kCapitals[] = {
    {129, 154}, {130, 144}, {131, 182}, {132, 142}, {133, 183}, {134, 143}, {135, 128},
    {136, 210}, {137, 211}, {138, 212}, {139, 216}, {140, 215}, {141, 222}, {145, 146},
    {147, 226}, {148, 153}, {149, 227}, {150, 234}, {151, 235}, {160, 181}, {161, 214},
    {162, 224}, {163, 233}, {164, 165}, {198, 199}, {208, 209}, {228, 229}, {236, 237},
};

// Code page 850 letters, either case, and the plain capital each is matched as.
constexpr std::pair<uint8_t, char> kPlainLetters[] = {
    {128, 'C'}, {135, 'C'},
    {129, 'U'}, {150, 'U'}, {151, 'U'}, {154, 'U'}, {163, 'U'}, {233, 'U'}, {234, 'U'},
    {235, 'U'},
    {130, 'E'}, {136, 'E'}, {137, 'E'}, {138, 'E'}, {144, 'E'}, {210, 'E'}, {211, 'E'},
    {212, 'E'}, {213, 'E'},
    {131, 'A'}, {132, 'A'}, {133, 'A'}, {134, 'A'}, {142, 'A'}, {143, 'A'}, {145, 'A'},
    {146, 'A'}, {160, 'A'}, {166, 'A'}, {181, 'A'}, {182, 'A'}, {183, 'A'}, {198, 'A'},
    {199, 'A'},
    {139, 'I'}, {140, 'I'}, {141, 'I'}, {161, 'I'}, {214, 'I'}, {215, 'I'}, {216, 'I'},
    {222, 'I'},
    {147, 'O'}, {148, 'O'}, {149, 'O'}, {153, 'O'}, {155, 'O'}, {157, 'O'}, {162, 'O'},
    {167, 'O'}, {224, 'O'}, {226, 'O'}, {227, 'O'}, {228, 'O'}, {229, 'O'},
    {152, 'Y'}, {236, 'Y'}, {237, 'Y'},
    {164, 'N'}, {165, 'N'},
    {208, 'D'}, {209, 'D'},
    {225, 'S'},
    {231, 'T'}, {232, 'T'},
};

// Only this range is ever folded; outside it both tables are the identity.
constexpr int kFoldFirst = 64;
constexpr int kFoldLast = 237;

// Every byte maps to itself, so each builder starts from here and bytes it never touches fold to
// themselves.
constexpr FoldTable Identity() {
  FoldTable table{};
  for (int b = 0; b < 256; ++b) table[b] = static_cast<uint8_t>(b);
  return table;
}

constexpr FoldTable BuildCapitals() {
  FoldTable table = Identity();
  // ASCII letters first, then the code page 850 pairs overwrite their small letters; capitals are
  // not keys, so they map to themselves.
  for (int b = 'a'; b <= 'z'; ++b) table[b] = static_cast<uint8_t>(b - 'a' + 'A');
  for (auto [lower, upper] : kCapitals) table[lower] = upper;
  return table;
}

constexpr FoldTable BuildPlainCapitals() {
  FoldTable table = Identity();
  // The whole range is blanked first, and the next loops write letters back, so a byte of 64-237
  // written by neither ('@', '[') folds to a blank.
  for (int b = kFoldFirst; b <= kFoldLast; ++b) table[b] = ' ';
  for (int b = 'A'; b <= 'Z'; ++b) table[b] = static_cast<uint8_t>(b);
  for (int b = 'a'; b <= 'z'; ++b) table[b] = static_cast<uint8_t>(b - 'a' + 'A');
  // Applied last, so a listed letter of either case replaces the blank set above.
  for (auto [byte, letter] : kPlainLetters) table[byte] = static_cast<uint8_t>(letter);
  return table;
}

constexpr FoldTable kCapitalTable = BuildCapitals();
constexpr FoldTable kPlainCapitalTable = BuildPlainCapitals();

}  // namespace

std::string ZeroPad(double value, int16_t width) {
  if (width <= 0) return {};
  const auto size = static_cast<size_t>(width);
  // Starting from all zeros means NaN, infinity and a failed conversion all return `width` zeros
  // unchanged.
  std::string out(size, '0');
  if (!std::isfinite(value)) return out;

  // The shortest fixed form of any double fits: at most 309 integer digits, or "0." and 324
  // decimals.
  std::array<char, 400> buffer;
  // fabs drops the sign, so -5 is written "5"; fixed format with no precision gives the shortest
  // form that reads back the same, so 1.5 is "1.5".
  auto [end, error] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                    std::chars_format::fixed);
  if (error != std::errc{}) return out;
  const auto length = static_cast<size_t>(end - buffer.data());
  // 12345 with width 4 writes 5 characters, so kept is 4 and "2345" covers all the zeros; 7 with
  // width 2 gives kept 1 and "07".
  const size_t kept = std::min(length, size);
  out.replace(size - kept, kept, end - kept, kept);
  return out;
}

bool IsAllOf(std::string_view text, int16_t character) {
  for (char c : text) {
    // Comparing as uint8_t keeps bytes above 127 from going negative; a character below 0 or above
    // 255 never equals a byte, so only an empty text passes then.
    if (static_cast<uint8_t>(c) != character) return false;
  }
  return true;
}

uint8_t FoldByte(uint8_t byte, FoldMode mode) {
  return mode == FoldMode::kStripAccents ? kPlainCapitalTable[byte] : kCapitalTable[byte];
}

std::string FoldText(std::string_view text, FoldMode mode) {
  const FoldTable& table = mode == FoldMode::kStripAccents ? kPlainCapitalTable : kCapitalTable;
  std::string out(text);
  // The byte is cast to uint8_t before indexing, so a char above 127 indexes 128-255 instead of a
  // negative position.
  for (char& c : out) c = static_cast<char>(table[static_cast<uint8_t>(c)]);
  return out;
}

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  // An empty or all-blank text has no non-blank byte, and npos would give a wrong length below.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string_view TrimTrailingBlanks(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string_view LastThree(std::string_view digits) {
  // A text of three or fewer characters, empty included, is returned whole.
  return digits.size() > 3 ? digits.substr(digits.size() - 3) : digits;
}

}  // namespace texlista::util
