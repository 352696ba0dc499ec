#include "terminal/glyphs.h"

#include <array>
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

bool IsControl(char32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

struct GlyphTable {
  std::array<std::string, 256> utf8;

  GlyphTable() {
    for (int b = 0; b < 256; ++b) {
      char32_t code_point = b < 0x20    ? kControlGlyphs[b]
                            : b == 0x7F ? kDeleteGlyph
                                        : util::Cp850CodePoint(static_cast<uint8_t>(b));
      if (IsControl(code_point)) code_point = U'?';  // a conversion table that failed to load
      util::AppendUtf8(code_point, utf8[b]);
    }
  }
};

}  // namespace

std::string_view GlyphOf(uint8_t byte) {
  static const GlyphTable table;
  return table.utf8[byte];
}

}  // namespace texlista::terminal
