/*
 * Builds, on first use, one shared table from each code page 850 byte to its Unicode code point by
 * asking iconv. It also keeps the same pairs sorted by code point for the way back. ToUtf8 maps
 * bytes through the table and encodes each code point with AppendUtf8. FromUtf8 decodes one
 * character at a time with DecodeUtf8 and looks each up with Cp850Byte. It writes the replacement
 * for any character without a byte, and for each byte of malformed input.
 */
#include "util/cp850.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

namespace texlista::util {
namespace {

// ToUnicode is indexed by byte value. FromUnicode holds all 256 (code point, byte) pairs.
struct Cp850Tables {
  std::array<char32_t, 256> ToUnicode{};
  // (code point, byte) sorted by code point, for the way back.
  std::vector<std::pair<char32_t, uint8_t>> FromUnicode;
};

// Asks iconv for the code point of every byte. UCS-4 in host order keeps the answer a plain
// number; a byte iconv cannot convert keeps its own value.
Cp850Tables BuildTables() {
  Cp850Tables tables;
  iconv_t cd = iconv_open("UCS-4LE", "IBM850");
  for (int b = 0; b < 256; ++b) {
    tables.ToUnicode[b] = static_cast<char32_t>(b);
    // If iconv_open failed, every byte keeps the identity mapping set just above.
    if (cd == reinterpret_cast<iconv_t>(-1)) continue;
    char in = static_cast<char>(b);
    unsigned char out[4] = {};
    char* in_ptr = &in;
    char* out_ptr = reinterpret_cast<char*>(out);
    size_t in_left = 1;
    size_t out_left = sizeof out;
    // A byte is taken only when the call succeeded and filled all four output bytes, that is,
    // exactly one code point.
    if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<size_t>(-1) &&
        out_left == 0) {
      // The bytes are assembled least significant first, matching the little-endian UCS-4
      // requested from iconv_open.
      tables.ToUnicode[b] = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 |
                                                   static_cast<uint32_t>(out[3]) << 24);
    }
    // This resets iconv's shift state, so a failed byte cannot affect the next one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  for (int b = 0; b < 256; ++b) {
    tables.FromUnicode.emplace_back(tables.ToUnicode[b], static_cast<uint8_t>(b));
  }
  // Pairs sort by code point and then by byte, so among equal code points the smallest byte comes
  // first.
  std::sort(tables.FromUnicode.begin(), tables.FromUnicode.end());
  return tables;
}

const Cp850Tables& Tables() {
  // A function-local static is built once, and its initialisation is thread-safe.
  static const Cp850Tables tables = BuildTables();
  return tables;
}

}  // namespace

char32_t Cp850CodePoint(uint8_t byte) { return Tables().ToUnicode[byte]; }

std::optional<uint8_t> Cp850Byte(char32_t code_point) {
  const auto& table = Tables().FromUnicode;
  // Searching with byte 0 lands on the first pair for the code point, if there is one.
  auto it = std::lower_bound(table.begin(), table.end(), std::make_pair(code_point, uint8_t{0}));
  if (it == table.end() || it->first != code_point) return std::nullopt;
  return it->second;
}

void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // Two bytes carry 11 bits: è (U+00E8) becomes 0xC3 0xA8.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string ToUtf8(std::string_view cp850) {
  const auto& table = Tables().ToUnicode;
  std::string out;
  out.reserve(cp850.size() * 2);
  for (char c : cp850) AppendUtf8(table[static_cast<uint8_t>(c)], out);
  return out;
}

int DecodeUtf8(std::string_view s, char32_t* code_point) {
  if (s.empty()) return 0;
  const auto lead = static_cast<uint8_t>(s[0]);
  int length;
  char32_t cp;
  if (lead < 0x80) {
    *code_point = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return -1;
  }
  for (int i = 1; i < length; ++i) {
    // When the input ends inside a character, the result is 0 (partial) rather than -1.
    if (i >= static_cast<int>(s.size())) return 0;
    const auto next = static_cast<uint8_t>(s[i]);
    if ((next & 0xC0) != 0x80) return -1;
    cp = cp << 6 | (next & 0x3F);
  }
  // Overlong forms, surrogates and code points past U+10FFFF are malformed.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // kSmallest is indexed by length. For example, E0 80 80 decodes to 0, which is below 0x800, so
  // it is overlong and rejected.
  if (cp < kSmallest[length] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return -1;
  *code_point = cp;
  return length;
}

std::string FromUtf8(std::string_view utf8, char replacement) {
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    char32_t cp = 0;
    int used = DecodeUtf8(utf8, &cp);
    // A partial character and a malformed one are treated alike: one replacement, then the scan
    // restarts at the next byte.
    if (used <= 0) {
      // A broken or cut-off sequence: one replacement for its first byte, then resynchronise.
      if (replacement != 0) out += replacement;
      utf8.remove_prefix(1);
      continue;
    }
    utf8.remove_prefix(static_cast<size_t>(used));
    if (auto byte = Cp850Byte(cp)) {
      out += static_cast<char>(*byte);
    } else if (replacement != 0) {
      out += replacement;
    }
  }
  return out;
}

}  // namespace texlista::util
