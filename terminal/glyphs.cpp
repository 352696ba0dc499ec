#include "terminal/glyphs.h"

#include <langinfo.h>

#include <array>
#include <clocale>
#include <string>

#include "util/cp850.h"

namespace texlista::terminal {
namespace {

// What a PC console draws for the bytes 0x00-0x1F.
constexpr char32_t kControlGlyphs[32] = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
};
constexpr char32_t kDeleteGlyph = U'⌂';

// The positions where ISO-8859-15 differs from ISO-8859-1, and what it has there.
constexpr struct {
  uint8_t Byte;
  char32_t Character;
} kLatin9Differences[] = {
    {0xA4, U'€'}, {0xA6, U'Š'}, {0xA8, U'š'}, {0xB4, U'Ž'},
    {0xB8, U'ž'}, {0xBC, U'Œ'}, {0xBD, U'œ'}, {0xBE, U'Ÿ'},
};

// ASCII stand-ins for U+00C0-U+00FF: the letter without its accent.
constexpr std::string_view kLatinLetterStandIns =
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";

// ASCII stand-ins for the other characters of code page 850 and of the console's symbols.
constexpr struct {
  char32_t Character;
  char StandIn;
} kStandIns[] = {
    {U'\u00A0', ' '}, {U'¡', '!'}, {U'¢', 'c'}, {U'£', 'L'}, {U'¤', '*'}, {U'¥', 'Y'},
    {U'¦', '|'},      {U'§', 'S'}, {U'¨', '"'}, {U'©', 'c'}, {U'ª', 'a'}, {U'«', '<'},
    {U'¬', '-'},      {U'\u00AD', '-'}, {U'®', 'r'}, {U'¯', '-'}, {U'°', 'o'}, {U'±', '+'},
    {U'²', '2'},      {U'³', '3'}, {U'´', '\''}, {U'µ', 'u'}, {U'¶', 'P'}, {U'·', '.'},
    {U'¸', ','},      {U'¹', '1'}, {U'º', 'o'}, {U'»', '>'}, {U'¿', '?'}, {U'ı', 'i'},
    {U'ƒ', 'f'},      {U'‗', '_'}, {U'►', '>'}, {U'◄', '<'}, {U'▲', '^'}, {U'▼', 'v'},
    {U'↑', '^'},      {U'↓', 'v'}, {U'→', '>'}, {U'←', '<'}, {U'↕', '|'}, {U'↔', '-'},
    {U'↨', '|'},      {U'•', '*'}, {U'○', 'o'}, {U'◘', '#'}, {U'◙', '#'}, {U'☺', 'o'},
    {U'☻', 'o'},      {U'♥', '*'}, {U'♦', '*'}, {U'♣', '*'}, {U'♠', '*'}, {U'♂', '*'},
    {U'♀', '*'},      {U'♪', '*'}, {U'♫', '*'}, {U'☼', '*'}, {U'‼', '!'}, {U'▬', '-'},
    {U'∟', '+'},      {U'⌂', '^'},
};

bool IsControl(char32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

// The character a cell's byte stands for, as a PC console shows it.
char32_t CharacterOfCell(uint8_t byte) {
  const char32_t code_point = byte < 0x20    ? kControlGlyphs[byte]
                              : byte == 0x7F ? kDeleteGlyph
                                             : util::Cp850CodePoint(byte);
  return IsControl(code_point) ? U'?' : code_point;  // a conversion table that failed to load
}

char StandIn(char32_t c) {
  if (c == U'─' || c == U'═') return '-';
  if (c == U'│' || c == U'║') return '|';
  if (c >= 0x2500 && c < 0x2580) return '+';
  if ((c >= 0x2580 && c < 0x25A0) || c == U'■') return '#';
  if (c >= 0xC0 && c <= 0xFF) return kLatinLetterStandIns[c - 0xC0];
  for (const auto& entry : kStandIns) {
    if (entry.Character == c) return entry.StandIn;
  }
  return '?';
}

// The byte of `c` in an 8-bit or ASCII `charset`, or 0 when the set lacks it.
uint8_t ByteIn(char32_t c, Charset charset) {
  if (c >= 0x20 && c < 0x7F) return static_cast<uint8_t>(c);
  if (charset == Charset::kAscii || c < 0xA0) return 0;
  for (const auto& entry : kLatin9Differences) {
    if (charset == Charset::kLatin9 && entry.Character == c) return entry.Byte;
    if (charset == Charset::kLatin9 && entry.Byte == c) return 0;
  }
  return c <= 0xFF ? static_cast<uint8_t>(c) : 0;
}

struct GlyphTable {
  std::array<std::string, 256> Bytes;

  explicit GlyphTable(Charset charset) {
    for (int b = 0; b < 256; ++b) {
      const char32_t c = CharacterOfCell(static_cast<uint8_t>(b));
      if (charset == Charset::kUtf8) {
        util::AppendUtf8(c, Bytes[b]);
      } else {
        const uint8_t in_set = ByteIn(c, charset);
        Bytes[b] = std::string(1, in_set != 0 ? static_cast<char>(in_set) : StandIn(c));
      }
    }
  }
};

// The codeset written in a locale name: "ca_ES.UTF-8@euro" gives "UTF-8".
std::string_view CodesetOfLocaleName(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return {};
  name.remove_prefix(dot + 1);
  return name.substr(0, name.find('@'));
}

// The locale the environment names for characters, as the C library chooses it.
std::string LocaleNameInEnvironment(const platform::Environment& environment) {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    std::string value = environment.Get(variable);
    if (!value.empty()) return value;
  }
  return {};
}

}  // namespace

Charset CharsetNamed(std::string_view codeset) {
  std::string name;
  for (const char c : codeset) {
    if (c == '-' || c == '_') continue;
    name += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  if (name == "UTF8") return Charset::kUtf8;
  if (name == "ISO88591" || name == "LATIN1") return Charset::kLatin1;
  if (name == "ISO885915" || name == "LATIN9") return Charset::kLatin9;
  return Charset::kAscii;
}

Charset TerminalCharset(const platform::Environment& environment) {
  const std::string name = LocaleNameInEnvironment(environment);
  // A locale object of its own: only the terminal's bytes follow the locale, the program's own
  // text is code page 850, which no C library function may take for an 8-bit locale's letters.
  const locale_t locale = newlocale(LC_CTYPE_MASK, name.empty() ? "C" : name.c_str(), nullptr);
  if (locale == nullptr) return CharsetNamed(CodesetOfLocaleName(name));
  const Charset charset = CharsetNamed(nl_langinfo_l(CODESET, locale));
  freelocale(locale);
  return charset;
}

std::string_view GlyphOf(uint8_t byte, Charset charset) {
  static const std::array<GlyphTable, 4> tables = {
      GlyphTable(Charset::kUtf8), GlyphTable(Charset::kLatin1), GlyphTable(Charset::kLatin9),
      GlyphTable(Charset::kAscii)};
  return tables[static_cast<std::size_t>(charset)].Bytes[byte];
}

char32_t CharacterOfByte(uint8_t byte, Charset charset) {
  if (byte < 0xA0 || charset == Charset::kAscii) return byte < 0x80 ? byte : 0;
  if (charset == Charset::kLatin9) {
    for (const auto& entry : kLatin9Differences) {
      if (entry.Byte == byte) return entry.Character;
    }
  }
  return byte;
}

}  // namespace texlista::terminal
