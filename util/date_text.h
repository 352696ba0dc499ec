// Dates as the operator reads and types them.
//
// FormatDate writes a PackedDate for display, in the order and with the separator the operator
// chose (DateDisplay) and with month names in the session's language; DateToEditText writes the
// compact text a date field is edited in; ParseDate and CheckDateText read what was typed.
//
// Not here: reading the settings file and the clock. The caller loads DateDisplay once from
// DatCaracter and DatOrdre and passes the current year, so every function is pure and tests need
// no files or clock. All texts are code page 850.
//
// Typed dates are always day, month, year, whatever the display order: either ddmmyy / ddmmyyyy
// without separators, or three parts separated by any of ". / -" (5/1/24, 05-01-2024). ParseDate
// completes a year not written with four digits (24, 024, not 0024) into current year - 50 ..
// current year + 49, the window DateToEditText writes two digits for, so the edit text of a date
// reads back as that date. CheckDateText completes only years below 100, into current year - 50 ..
// current year + 50; the suite's other programs read typed dates the same way.
//
// A PackedDate holds a day and a month up to 99 and a year up to 9999. A typed part beyond that
// (five or more digits, say) makes the text unreadable: ParseDate gives the zero date and
// CheckDateText -1, rather than a date silently cut short. Texts of any length, NUL bytes
// included, are scanned without fault; a NUL is just a character that is not allowed.
#ifndef TEXLISTA_UTIL_DATE_TEXT_H_
#define TEXLISTA_UTIL_DATE_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "util/calendar.h"

namespace texlista::util {

// How numeric dates are shown. Order names the parts by D (day), M (month) and A (year); a letter
// that is not one of those capitals (a lower-case "d", say) names no part and is left out.
struct DateDisplay {
  char Separator = '/';
  std::string Order = "DMA";
};

// Builds the display settings from the values of DatCaracter and DatOrdre, which the suite keeps in
// fixed fields of 1 and 3 characters: a shorter value is padded with blanks and a longer one cut.
// A blank (or empty) DatCaracter gives '/', a DatOrdre of three blanks "DMA".
DateDisplay MakeDateDisplay(std::string_view dat_caracter, std::string_view dat_ordre);

// Date styles of FormatDate.
inline constexpr int16_t kDateStyleYearMonthDay = -1;  // 2024-01-05; any negative style
inline constexpr int16_t kDateStyleNumeric = 0;        // 5/1/2024
inline constexpr int16_t kDateStyleShortMonth = 1;     // 5/gen/2024
inline constexpr int16_t kDateStyleLong = 2;           // 5 de gener del 2024; any style above 1

// Writes `date` for display. `components` names the parts to show by the letters D, M, A in any
// case and order ("dma" for fields, "m" for a month alone); the parts appear in display.Order.
// Numeric and short-month styles return a field of fixed width, padded with blanks: one less than
// the length of `components`, plus 2 for D, plus (style + 2) for M, plus 4 for A ("dma": 10 and
// 11). The long style returns just the words; the year-month-day style ignores components and
// display. The zero date shows as blanks (or, long style, as an empty text). A month outside 1-12
// has no name and is written as its number in every style.
std::string FormatDate(std::string_view date, int16_t style, std::string_view components,
                       const DateDisplay& display, std::string_view language_code);

// ddmmyy when the year lies in current_year - 50 .. current_year + 49, else ddmmyyyy; an empty text
// for a date with no day and no month. `current_year` is taken within 0-9999.
std::string DateToEditText(std::string_view date, int current_year);

// Reads a typed date (see above). No calendar check: 31/2/24 gives 31 February 2024. Unreadable
// text gives the zero date. `current_year` is taken within 0-9999.
PackedDate ParseDate(std::string_view text, int current_year);

// 0 when `text` is a real date, -1 when it is unreadable or no such day exists: leap years follow
// the Gregorian rule for every year, and 5-14 October 1582 never existed.
int16_t CheckDateText(std::string_view text, int current_year);

}  // namespace texlista::util

#endif  // TEXLISTA_UTIL_DATE_TEXT_H_
