// Reads one value from the suite's sectioned settings files ("Sessio.ini", "OrvoTerm.ini",
// "Orvo.ini"). It never writes and keeps nothing between calls: a file rewritten by another
// program between two calls is seen by the second.
//
// The rules are those the other programs of the suite read the same files by:
//   - ";" starts a comment anywhere on a line, inside quotes too;
//   - a line whose first non-blank character is "[" is a section header; the name runs to the
//     first "]" (or the line end), blanks at its ends and letter case do not count;
//   - an entry is a line holding "=": the key is what stands before the first "=" (trailing
//     blanks and letter case do not count), the value everything after it, untrimmed;
//   - only the first section of a name is searched, and the first matching key in it wins;
//   - a value longer than one character that begins and ends with a double quote loses both.
#ifndef TEXLISTA_SESSION_INI_FILE_H_
#define TEXLISTA_SESSION_INI_FILE_H_

#include <string>
#include <string_view>

namespace texlista::session {

// The value of `key` in `section` of the settings file `file_name` (a system path), or the empty
// text when the file, the section or the key is missing.
std::string IniValue(std::string_view file_name, std::string_view section, std::string_view key);

// The same lookup on a file's content already in memory.
std::string IniValueIn(std::string_view content, std::string_view section, std::string_view key);

}  // namespace texlista::session

#endif  // TEXLISTA_SESSION_INI_FILE_H_
