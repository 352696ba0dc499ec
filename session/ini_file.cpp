/*
 * Scans settings content line by line, noting whether each line lies in the wanted section, and
 * stops at the wanted key or at that section's end; IniValue reads the file and passes its content
 * on.
 */
#include "session/ini_file.h"

#include "platform/files.h"
#include "util/text.h"

namespace texlista::session {
namespace {


std::string Normalised(std::string_view name) { return util::FoldText(util::TrimBlanks(name)); }

// Splits off the next line; a line ends in LF, CR LF or a lone CR.
std::string_view NextLine(std::string_view& rest) {
  // For "a\r\nb" the line is "a" and rest becomes "b"; for "a\rb" one byte is skipped; with no
  // line end the whole rest is the line and rest empties.
  std::size_t end = rest.find_first_of("\r\n");
  std::string_view line = rest.substr(0, end);
  if (end == std::string_view::npos) {
    rest = {};
  } else {
    std::size_t skip = (rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n') ? 2 : 1;
    rest.remove_prefix(end + skip);
  }
  return line;
}

}  // namespace

std::string IniValueIn(std::string_view content, std::string_view section, std::string_view key) {
  const std::string wanted_section = Normalised(section);
  const std::string wanted_key = Normalised(key);
  bool in_section = false;
  std::string value;

  std::string_view rest = content;
  while (!rest.empty()) {
    std::string_view line = NextLine(rest);
    // The cut comes before any parsing, so a ';' inside quotes ends the line too.
    line = line.substr(0, line.find(';'));
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    // Only spaces were dropped above; a line of other blanks is skipped here.
    if (util::TrimBlanks(line).empty()) continue;

    if (line.front() == '[') {
      // Later sections of the same name are never searched.
      if (in_section) break;  // the section ended without the key
      std::string_view name = line.substr(1);
      name = name.substr(0, name.find(']'));
      in_section = Normalised(name) == wanted_section;
      continue;
    }
    if (!in_section) continue;
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view name = line.substr(0, equals);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    // Leading spaces went with the line's; trailing ones go here, and the name is folded like the
    // wanted key.
    if (util::FoldText(name) == wanted_key) {
      value.assign(line.substr(equals + 1));
      break;
    }
  }

  // Quotes go only when they stand at the value's two ends: ' "x"' keeps both, and a lone '"'
  // stays.
  if (value.size() > 1 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

std::string IniValue(std::string_view file_name, std::string_view section, std::string_view key) {
  // Settings files are a few hundred bytes; a megabyte is far beyond any real one.
  auto content = platform::ReadFile(file_name, std::size_t{16} << 20);
  // A missing file or a folder fails the read and gives the empty text.
  if (!content.ok()) return {};
  return IniValueIn(*content, section, key);
}

}  // namespace texlista::session
