#include "terminal/glyphs.h"

#include <gtest/gtest.h>

#include <string>

namespace texlista::terminal {
namespace {

// What `cp850` looks like written cell by cell in `charset`.
std::string Drawn(std::string_view cp850, Charset charset) {
  std::string out;
  for (const char c : cp850) out += GlyphOf(static_cast<uint8_t>(c), charset);
  return out;
}

// A frame's corner, line and side, the option arrows, ç, É, ñ, ü, a shade, ¤ and the control
// symbol ☺: what each set draws for them. Then the first and last character code page 850 has of
// each range of stand-ins: À and ÿ of the accented letters, ┌ and ╬ of the frames, ▀ and ▓ of
// the blocks and shades.
constexpr std::string_view kSample =
    "\xDA\xC4\xBF\xB3\xC9\xCD\xBA\x10\x11\x87\x90\xA4\x81\xB1\xCF\x01"
    "\xB7\x98\xDA\xCE\xDF\xB2";

TEST(TerminalGlyphsTest, EachSetDrawsWhatItHasAndAStandInForTheRest) {
  const struct {
    Charset Set;
    std::string Bytes;
  } cases[] = {
      {Charset::kUtf8, "┌─┐│╔═║►◄çÉñü▒¤☺" "Àÿ┌╬▀▓"},
      {Charset::kLatin1, "+-+|+-|><\xE7\xC9\xF1\xFC#\xA4o" "\xC0\xFF++##"},
      {Charset::kLatin9, "+-+|+-|><\xE7\xC9\xF1\xFC#*o" "\xC0\xFF++##"},
      {Charset::kAscii, "+-+|+-|><cEnu#*o" "Ay++##"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Set));
    EXPECT_EQ(Drawn(kSample, c.Set), c.Bytes);
  }
}

TEST(TerminalGlyphsTest, NoSetIsEverSentAControl) {
  for (const Charset set : {Charset::kUtf8, Charset::kLatin1, Charset::kLatin9, Charset::kAscii}) {
    for (int b = 0; b < 256; ++b) {
      const std::string_view glyph = GlyphOf(static_cast<uint8_t>(b), set);
      ASSERT_FALSE(glyph.empty());
      for (const char c : glyph) {
        const auto byte = static_cast<uint8_t>(c);
        EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << b;
        // In the 8-bit sets and ASCII the bytes 0x80-0x9F are C1 controls.
        EXPECT_FALSE(set != Charset::kUtf8 && byte >= 0x80 && byte < 0xA0) << b;
        EXPECT_FALSE(set == Charset::kAscii && byte >= 0x80) << b;
      }
    }
  }
}

TEST(TerminalGlyphsTest, BytesOfAnEightBitSetAreItsCharacters) {
  EXPECT_EQ(CharacterOfByte(0xE7, Charset::kLatin1), U'ç');
  EXPECT_EQ(CharacterOfByte(0xA4, Charset::kLatin1), U'¤');
  EXPECT_EQ(CharacterOfByte(0xA4, Charset::kLatin9), U'€');
  EXPECT_EQ(CharacterOfByte(0xE9, Charset::kLatin9), U'é');
  EXPECT_EQ(CharacterOfByte(0x8D, Charset::kLatin1), 0U);
  EXPECT_EQ(CharacterOfByte(0xE7, Charset::kAscii), 0U);
}

TEST(TerminalGlyphsTest, CodesetNames) {
  const struct {
    const char* Name;
    Charset Set;
  } cases[] = {
      {"UTF-8", Charset::kUtf8},          {"utf8", Charset::kUtf8},
      {"ISO-8859-1", Charset::kLatin1},   {"iso88591", Charset::kLatin1},
      {"ISO-8859-15", Charset::kLatin9},  {"ANSI_X3.4-1968", Charset::kAscii},
      {"KOI8-R", Charset::kAscii},        {"", Charset::kAscii},
  };
  for (const auto& c : cases) EXPECT_EQ(CharsetNamed(c.Name), c.Set) << c.Name;
}

// The environment names the terminal's locale; one that is not installed still says its codeset.
TEST(TerminalGlyphsTest, TheEnvironmentsLocaleChoosesTheSet) {
  const struct {
    platform::FixedEnvironment Environment;
    Charset Set;
  } cases[] = {
      {{}, Charset::kAscii},
      {{{"LC_ALL", "C"}, {"LANG", "C.UTF-8"}}, Charset::kAscii},
      {{{"LC_ALL", "C.UTF-8"}}, Charset::kUtf8},
      {{{"LC_CTYPE", "C.UTF-8"}, {"LANG", "C"}}, Charset::kUtf8},
      {{{"LANG", "xx_YY.ISO-8859-15@euro"}}, Charset::kLatin9},
      {{{"LC_ALL", "xx_YY"}}, Charset::kAscii},
  };
  int index = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(TerminalCharset(c.Environment), c.Set) << index++;
  }
}

}  // namespace
}  // namespace texlista::terminal
