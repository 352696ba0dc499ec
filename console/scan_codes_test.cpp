#include "console/scan_codes.h"

#include <gtest/gtest.h>

namespace texlista::console::scan {
namespace {

// The codes a PC keyboard sends, written out rather than derived, so a wrong entry or a wrong
// offset in the table shows.
TEST(ScanCodesTest, ModifiedKeysGiveThePcKeyboardsCodes) {
  struct Case {
    uint8_t ScanCode;
    uint16_t State;
    uint8_t Expected;
  };
  const Case cases[] = {
      {kF1, 0, 0x3B},          {kF1, kShift, 0x54},         {kF1, kLeftCtrl, 0x5E},
      {kF1, kRightAlt, 0x68},  {FunctionKey(4), kLeftCtrl, 0x61}, {FunctionKey(4), kLeftAlt, 0x6B},
      {kF10, kShift, 0x5D},    {kF10, kLeftAlt, 0x71},      {kF11, 0, 0x85},
      {kF12, kShift, 0x88},    {kF11, kLeftCtrl, 0x89},     {kF12, kLeftAlt, 0x8C},
      {kHome, kLeftCtrl, 0x77}, {kLeft, kRightCtrl, 0x73},  {kRight, kLeftCtrl, 0x74},
      {kHome, kShift, kHome},  {kUp, kLeftCtrl, kUp},       {Letter('e'), kLeftAlt, 0x12},
      // Alt wins over Ctrl, Ctrl over Shift.
      {kF1, kLeftAlt | kLeftCtrl | kShift, 0x68}, {kF1, kLeftCtrl | kShift, 0x5E},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ModifiedScanCode(c.ScanCode, c.State), c.Expected)
        << int{c.ScanCode} << " " << c.State;
  }
}

TEST(ScanCodesTest, KeypadKeysInTheirCursorMeaningAreDigits) {
  const uint8_t keys[] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
  for (uint8_t digit = 0; digit < 10; ++digit) EXPECT_EQ(KeypadDigitOf(keys[digit]), digit);
  EXPECT_EQ(KeypadDigitOf(kDel), std::nullopt);
  EXPECT_EQ(KeypadDigitOf(0), std::nullopt);
  EXPECT_EQ(Letter('A'), Letter('a'));
  EXPECT_EQ(Letter('z'), 0x2C);
  EXPECT_EQ(FunctionKey(12), 0x86);
}

}  // namespace
}  // namespace texlista::console::scan
