// The text help files of the suite, AJUDA\<topic>.HLP: how they are laid out, read and written.
//
// A help file is a run of fixed-length records, one line of text each, in code page 850, with no
// line ends. The record length is the console width the file is prepared for (80 here); a
// record's unused end is blanks. Three control bytes switch display styles inside a line and take
// no column; every line starts with all three off, so a style never runs on into the next line:
//
//   | byte | style      | shown in (display command) |
//   |------|------------|----------------------------|
//   | 30   | emphasis   | "h", unless input is on    |
//   | 31   | input      | "u"                        |
//   | 16   | reverse    | "r"                        |
//
// Each byte toggles its style. At most kShownColumns characters of a line are shown: the viewer's
// window leaves a frame and a blank on each side.
//
// The installation keeps its help texts readable (UTF-8 with LF) and writes the records at
// preparation with EncodeHelpPage. Markup of the readable text:
//   {h}...{/h}  emphasis       {u}...{/u}  input style      {r}...{/r}  reverse
//   {{          a literal "{"
//   a line that starts with "%%" is a note for whoever edits the text and is left out.
// Tags map to the toggling bytes one to one; a style still on at the end of a line, an unknown
// tag, a line wider than kShownColumns or a character code page 850 lacks is an error, so that
// a text that would show differently from how it reads is caught when the installation is made.
#ifndef TEXLISTA_POPUPS_HELP_PAGE_H_
#define TEXLISTA_POPUPS_HELP_PAGE_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "util/status.h"

namespace texlista::popups {

inline constexpr char kEmphasisByte = 30;
inline constexpr char kInputStyleByte = 31;
inline constexpr char kReverseByte = 16;
inline constexpr int kShownColumns = 76;
inline constexpr std::size_t kHelpRecordLength = 80;

// The records of a help file, read whole.
class HelpPage {
 public:
  HelpPage() = default;
  // REQUIRES: record_length > 0.
  HelpPage(std::string bytes, std::size_t record_length)
      : bytes_(std::move(bytes)), record_length_(record_length) {}

  // The file's length in records, rounded to the nearest whole record (a last record cut short
  // by less than half still counts).
  int LineCount() const;
  // Record `line` (1-based); what there is of it for a last record cut short, and an empty
  // text for a line the file does not hold.
  std::string_view Line(int line) const;

 private:
  std::string bytes_;
  std::size_t record_length_ = kHelpRecordLength;
};

// Turns the readable text (UTF-8, LF or CR LF line ends, markup above) into help records of
// `record_length` bytes. A failure's reason is "line N: what is wrong".
util::Result<std::string> EncodeHelpPage(std::string_view utf8_text,
                                         std::size_t record_length = kHelpRecordLength);

}  // namespace texlista::popups

#endif  // TEXLISTA_POPUPS_HELP_PAGE_H_
