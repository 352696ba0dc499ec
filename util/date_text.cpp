#include "util/date_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <utility>

#include "util/cp850.h"
#include "util/language.h"

namespace texlista::util {
namespace {

constexpr int16_t kValid = 0;
constexpr int16_t kInvalid = -1;

// The calendar switch: these dates were never lived.
constexpr int32_t kFirstDroppedDate = 15821005;
constexpr int32_t kLastDroppedDate = 15821014;

// ---- Month names and the small words of the long form -------------------------------------------

// As written in the sources (UTF-8); turned into code page 850 once, by TextsOf.
struct LanguageSource {
  Language Which;
  std::array<std::string_view, 12> Months;
  std::string_view BeforeConsonant;  // before a month name starting with a consonant
  std::string_view BeforeVowel;      // before a month name starting with a vowel
  std::string_view BeforeOther;      // before the day or the year
};

constexpr LanguageSource kLanguageSources[] = {
    {Language::kCatalan,
     {"gener", "febrer", "març", "abril", "maig", "juny", "juliol", "agost", "setembre", "octubre",
      "novembre", "desembre"},
     " de ", " d'", " del "},
    {Language::kSpanish,
     {"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre",
      "octubre", "noviembre", "diciembre"},
     " de ", " de ", " de "},
    {Language::kGalician,
     {"janeiro", "fevereiro", "março", "abril", "maio", "junho", "julho", "agosto", "setembro",
      "outubro", "novembro", "dezembro"},
     " de ", " de ", " do "},
    {Language::kOccitan,
     {"gèr", "hereuèr", "març", "abriu", "mai", "junh", "junhsega", "agost", "seteme", "octobre",
      "noveme", "deseme"},
     " de ", " d'", " deth "},
};

struct LanguageTexts {
  std::array<std::string, 12> Months;  // every name has at least three letters
  std::string BeforeConsonant;
  std::string BeforeVowel;
  std::string BeforeOther;
};

const LanguageTexts& TextsOf(Language language) {
  static const auto kTexts = [] {
    std::array<LanguageTexts, std::size(kLanguageSources)> texts;
    for (const LanguageSource& source : kLanguageSources) {
      LanguageTexts& target = texts[static_cast<size_t>(source.Which)];
      for (size_t m = 0; m < source.Months.size(); ++m) {
        target.Months[m] = FromUtf8(source.Months[m]);
      }
      target.BeforeConsonant = FromUtf8(source.BeforeConsonant);
      target.BeforeVowel = FromUtf8(source.BeforeVowel);
      target.BeforeOther = FromUtf8(source.BeforeOther);
    }
    return texts;
  }();
  return kTexts[static_cast<size_t>(language)];
}

// ---- Small text helpers -------------------------------------------------------------------------

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool StartsWithVowel(std::string_view word) {
  constexpr std::string_view kVowels = "AEIOU";
  return !word.empty() && kVowels.find(AsciiUpper(word[0])) != std::string_view::npos;
}

// `value` (0-9999) in decimal, zero-padded on the left to at least `width` digits.
void AppendNumber(std::string& text, int value, int width = 1) {
  char digits[8];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const int length = static_cast<int>(end - digits);
  if (length < width) text.append(static_cast<size_t>(width - length), '0');
  text.append(digits, end);
}

// ---- FormatDate ---------------------------------------------------------------------------------

// Whether `components` asks for `part`, one of the capitals D, M, A.
bool Shows(std::string_view components, char part) {
  if (part != 'D' && part != 'M' && part != 'A') return false;
  return std::any_of(components.begin(), components.end(),
                     [part](char c) { return AsciiUpper(c) == part; });
}

size_t FieldWidth(std::string_view components, int16_t style) {
  int64_t width = static_cast<int64_t>(components.size()) - 1;
  if (Shows(components, 'D')) width += 2;
  if (Shows(components, 'M')) width += style + 2;
  if (Shows(components, 'A')) width += 4;
  return static_cast<size_t>(std::max<int64_t>(width, 0));
}

// The month as a word for the named styles; empty for a month that has no name.
std::string_view MonthWord(const LanguageTexts& texts, int month, int16_t style) {
  if (month < 1 || month > 12) return {};
  const std::string_view name = texts.Months[static_cast<size_t>(month - 1)];
  return style >= kDateStyleLong ? name : name.substr(0, 3);
}

// Appends one part of a numeric or named date, with the separator or linking word before it
// when something precedes. `words` is null for the numeric style.
void AppendPart(std::string& text, char part, const CalendarDate& date, int16_t style,
                const LanguageTexts* words, char separator) {
  const std::string_view month_word =
      part == 'M' && words != nullptr ? MonthWord(*words, date.Month, style) : std::string_view();
  if (!text.empty()) {
    if (style < kDateStyleLong) {
      text += separator;
    } else if (part != 'M') {
      text += words->BeforeOther;
    } else {
      text += StartsWithVowel(month_word) ? words->BeforeVowel : words->BeforeConsonant;
    }
  }
  if (!month_word.empty()) {
    text += month_word;
  } else if (part == 'A') {
    AppendNumber(text, date.Year, 4);
  } else {
    AppendNumber(text, part == 'D' ? date.Day : date.Month);
  }
}

void AppendYearMonthDay(std::string& text, const CalendarDate& date) {
  AppendNumber(text, date.Year, 4);
  text += '-';
  AppendNumber(text, date.Month, 2);
  text += '-';
  AppendNumber(text, date.Day, 2);
}

// ---- Typed dates --------------------------------------------------------------------------------

// What a typed date says before its year is completed.
struct TypedDate {
  bool Readable = false;
  int Day = 0;
  int Month = 0;
  int Year = 0;
  bool FourDigitYear = false;
};

// Leading blanks skipped, then the digits up to the first other character; 0 when there are none.
// Stops growing past any value a part may have, so a run of digits cannot overflow.
int PartValue(std::string_view part) {
  constexpr int kBeyondAnyPart = 100000;
  size_t i = part.find_first_not_of(' ');
  int value = 0;
  for (; i < part.size() && IsDigit(part[i]); ++i) {
    value = std::min(value * 10 + (part[i] - '0'), kBeyondAnyPart);
  }
  return value;
}

bool IsFourDigitYear(std::string_view year_text) {
  const size_t first = year_text.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  return year_text.find_last_not_of(' ') - first + 1 > 3;
}

// Splits a typed date into its parts. Anything but digits, blanks and up to two separators makes
// it unreadable, as does a part too large for a PackedDate.
TypedDate ReadTypedDate(std::string_view text) {
  TypedDate typed;
  int separators = 0;
  size_t part_start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || IsDigit(c)) continue;
    if (c != '.' && c != '/' && c != '-') return typed;
    const std::string_view part = text.substr(part_start, i - part_start);
    if (separators == 0) {
      typed.Day = PartValue(part);
    } else if (separators == 1) {
      typed.Month = PartValue(part);
    } else {
      return typed;
    }
    ++separators;
    part_start = i + 1;
  }
  std::string_view year_text;
  if (separators == 0) {  // ddmmyy or ddmmyyyy
    typed.Day = PartValue(text.substr(0, 2));
    typed.Month = PartValue(text.substr(std::min<size_t>(2, text.size()), 2));
    year_text = text.substr(std::min<size_t>(4, text.size()));
  } else if (separators == 2) {
    year_text = text.substr(part_start);
  } else {
    return typed;
  }
  typed.Year = PartValue(year_text);
  typed.FourDigitYear = IsFourDigitYear(year_text);
  typed.Readable = typed.Day <= 99 && typed.Month <= 99 && typed.Year <= 9999;
  return typed;
}

// Typed years are completed with a century when they were not written with four digits. The
// store takes any such year into current_year - 50 .. current_year + 49; the check only moves
// years below 100, by at most a century toward the current year. The two differ on purpose only at
// the edges (a three-digit year, a year exactly fifty ahead), as the suite has always read them.
int CompleteYear(int year, int current_year, int most_ahead) {
  year += current_year / 100 * 100;
  if (year - current_year > most_ahead) {
    year -= 100;
  } else if (current_year - year > 50) {
    year += 100;
  }
  return year;
}

constexpr int kStoredYearsAhead = 49;
constexpr int kCheckedYearsAhead = 50;

int ClampYear(int year) { return std::clamp(year, 0, 9999); }

}  // namespace

DateDisplay MakeDateDisplay(std::string_view dat_caracter, std::string_view dat_ordre) {
  DateDisplay display;
  if (!dat_caracter.empty() && dat_caracter[0] != ' ') display.Separator = dat_caracter[0];
  std::string order(dat_ordre.substr(0, 3));
  order.resize(3, ' ');
  if (order != "   ") display.Order = std::move(order);
  return display;
}

std::string FormatDate(std::string_view date, int16_t style, std::string_view components,
                       const DateDisplay& display, std::string_view language_code) {
  const CalendarDate parts = UnpackDate(date);
  std::string text;
  if (style < kDateStyleNumeric) {
    AppendYearMonthDay(text, parts);
    return text;
  }
  // The zero date writes nothing (blanks once padded).
  if (parts.Month != 0 || parts.Day != 0) {
    const LanguageTexts* words =
        style > kDateStyleNumeric ? &TextsOf(LanguageFromCode(language_code)) : nullptr;
    for (const char part : display.Order) {
      if (Shows(components, part)) AppendPart(text, part, parts, style, words, display.Separator);
    }
  }
  if (style >= kDateStyleLong) return text;
  text.resize(FieldWidth(components, style), ' ');
  return text;
}

std::string DateToEditText(std::string_view date, int current_year) {
  const CalendarDate parts = UnpackDate(date);
  if (parts.Day == 0 && parts.Month == 0) return {};
  current_year = ClampYear(current_year);
  std::string text;
  AppendNumber(text, parts.Day, 2);
  AppendNumber(text, parts.Month, 2);
  if (parts.Year >= current_year - 50 && parts.Year <= current_year + 49) {
    AppendNumber(text, parts.Year % 100, 2);
  } else {
    AppendNumber(text, parts.Year, 4);
  }
  return text;
}

PackedDate ParseDate(std::string_view text, int current_year) {
  TypedDate typed = ReadTypedDate(text);
  if (!typed.Readable) return PackedDate(kZeroDate);
  // A date with no day or month is no date: its year is left as typed.
  if (typed.Day > 0 && typed.Month > 0 && !typed.FourDigitYear) {
    typed.Year = CompleteYear(typed.Year, ClampYear(current_year), kStoredYearsAhead);
  }
  return PackDate(typed.Year, typed.Month, typed.Day);
}

int16_t CheckDateText(std::string_view text, int current_year) {
  TypedDate typed = ReadTypedDate(text);
  if (!typed.Readable) return kInvalid;
  if (!typed.FourDigitYear && typed.Year < 100) {
    typed.Year = CompleteYear(typed.Year, ClampYear(current_year), kCheckedYearsAhead);
  }
  if (typed.Day < 1 || typed.Month < 1 || typed.Month > 12 ||
      typed.Day > DaysInMonth(typed.Month, typed.Year, LeapRule::kGregorian)) {
    return kInvalid;
  }
  const int32_t number = DateNumber(CalendarDate{typed.Year, typed.Month, typed.Day});
  if (number >= kFirstDroppedDate && number <= kLastDroppedDate) return kInvalid;
  return kValid;
}

}  // namespace texlista::util
