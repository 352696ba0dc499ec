/*
 * Turns readable help text into fixed-length code page 850 records and reads such records back.
 * EncodeHelpPage splits the text into lines and numbers each one, and EncodeLine turns each line
 * into one blank-padded record with toggling style bytes. HelpPage holds a whole file and finds
 * its records by arithmetic on the record length.
 */
#include "popups/help_page.h"

#include <array>

#include "util/cp850.h"

namespace texlista::popups {
namespace {

// A tag's name, without braces or slash, and the byte it becomes; an opening and a closing tag
// give the same byte, since the byte toggles.
struct StyleTag {
  std::string_view Name;
  char Byte;
};
constexpr std::array<StyleTag, 3> kStyleTags = {{
    {"h", kEmphasisByte},
    {"u", kInputStyleByte},
    {"r", kReverseByte},
}};

std::string LineError(int line, std::string_view what) {
  return "line " + std::to_string(line) + ": " + std::string(what);
}

std::string TagError(std::string_view before, std::string_view tag, std::string_view after) {
  std::string error(before);
  error.append("{").append(tag).append("}").append(after);
  return error;
}

// One readable line as a record; an error text instead when it cannot be one.
bool EncodeLine(std::string_view text, std::size_t record_length, std::string& record,
                std::string& error) {
  // One flag for each entry of kStyleTags, true while that style is open; shown counts columns,
  // which style bytes do not take.
  std::array<bool, kStyleTags.size()> on{};
  int shown = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.substr(i, 2) == "{{") {
      record += '{';
      ++shown;
      i += 2;
      continue;
    }
    if (text[i] == '{') {
      const std::size_t close = text.find('}', i);
      if (close == std::string_view::npos) {
        error = "a \"{\" without \"}\" (\"{{\" stands for a \"{\" alone)";
        return false;
      }
      const std::string_view tag = text.substr(i + 1, close - i - 1);
      const bool closing = tag.starts_with('/');
      const std::string_view name = closing ? tag.substr(1) : tag;
      std::size_t k = 0;
      while (k < kStyleTags.size() && kStyleTags[k].Name != name) ++k;
      if (k == kStyleTags.size()) {
        error = TagError("unknown tag ", tag, "");
        return false;
      }
      // Refuses opening a style that is on (on true, opening tag) and closing one that is off (on
      // false, closing tag).
      if (on[k] != closing) {
        error = TagError("", tag, closing ? " was not opened" : " is already open");
        return false;
      }
      on[k] = !closing;
      record += kStyleTags[k].Byte;
      i = close + 1;
      continue;
    }
    char32_t code_point = 0;
    const int length = util::DecodeUtf8(text.substr(i), &code_point);
    const std::optional<uint8_t> byte =
        length > 0 ? util::Cp850Byte(code_point) : std::optional<uint8_t>();
    // A length of zero or less, or a character outside code page 850, gives no byte; bytes below a
    // blank are refused too, so a tab or a raw 30, 31 or 16 cannot pass as text.
    if (!byte || *byte < ' ') {
      error = "a character code page 850 cannot show";
      return false;
    }
    record += static_cast<char>(*byte);
    ++shown;
    i += static_cast<std::size_t>(length);
  }
  for (std::size_t k = 0; k < on.size(); ++k) {
    if (on[k]) {
      error = TagError("", kStyleTags[k].Name, " is not closed");
      return false;
    }
  }
  // Width counts characters and length counts bytes: 76 characters with six style bytes make 82
  // bytes, over 80.
  if (shown > kShownColumns) {
    error = "wider than " + std::to_string(kShownColumns) + " characters";
    return false;
  }
  if (record.size() > record_length) {
    error = "more than " + std::to_string(record_length) + " bytes with its style bytes";
    return false;
  }
  // record is only appended to, so the caller passes it empty, as EncodeHelpPage does.
  record.resize(record_length, ' ');
  return true;
}

}  // namespace

int HelpPage::LineCount() const {
  // Adding half a record rounds to the nearest: with 80-byte records, (39 + 40) / 80 = 0 and (40 +
  // 40) / 80 = 1.
  return static_cast<int>((bytes_.size() + record_length_ / 2) / record_length_);
}

std::string_view HelpPage::Line(int line) const {
  if (line < 1) return {};
  const std::size_t start = static_cast<std::size_t>(line - 1) * record_length_;
  if (start >= bytes_.size()) return {};
  return std::string_view(bytes_).substr(start, record_length_);
}

util::Result<std::string> EncodeHelpPage(std::string_view utf8_text, std::size_t record_length) {
  std::string records;
  int number = 0;
  // The loop ends when the text runs out, so a final LF adds no empty record and an empty text
  // gives none.
  while (!utf8_text.empty()) {
    const std::size_t end = utf8_text.find('\n');
    std::string_view line = utf8_text.substr(0, end);
    utf8_text = end == std::string_view::npos ? std::string_view() : utf8_text.substr(end + 1);
    // Counted before notes are skipped, so the numbers in errors are those of the readable file.
    ++number;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with("%%")) continue;
    std::string record;
    std::string error;
    if (!EncodeLine(line, record_length, record, error)) {
      return util::Status::Failure(LineError(number, error));
    }
    records += record;
  }
  return records;
}

}  // namespace texlista::popups
