// The language catalogue: the translations of the program's Catalan texts into Spanish,
// Galician and Aranese Occitan.
//
// The file is RootDir + "LOCALE\" + ProgramId + ".LNG", an item stream (see util/items.h) of
// entries of four texts: the Catalan key exactly as the program holds it, then the Galician, the
// Occitan and the Spanish text. No header, no comments, no count.
//
// Every lookup reads the file afresh from its start, so a catalogue replaced by another program
// between two lookups is seen at once; there is no cache to go stale. The file is read into memory
// in one go and scanned without building the texts it passes over, which keeps a lookup of the
// last of ten thousand entries well under a few milliseconds.
#ifndef TEXLISTA_SESSION_CATALOGUE_H_
#define TEXLISTA_SESSION_CATALOGUE_H_

#include <string>
#include <string_view>

namespace texlista::session {

class LanguageCatalogue {
 public:
  // `root_dir` and `language_code` come from the session, `program_id` names the file.
  LanguageCatalogue(std::string root_dir, std::string language_code, std::string program_id);

  // The translation of `text` for the session's language. "CAT" touches no file and gives the
  // text back. Otherwise the catalogue file is created empty when missing, and the first entry
  // whose key equals `text` byte for byte gives its translation as stored (an empty translation
  // included); no entry, a file that cannot be read, or a language that is not one of the three
  // translations give the text unchanged.
  std::string Translate(std::string_view text) const;

  std::string FilePath() const;

 private:
  std::string root_dir_;
  std::string language_code_;
  std::string program_id_;
};

// The translation of `text` in a catalogue's content already in memory; item 2, 3 or 4 of the
// matching entry for "GLG", "OCI" and "SPA".
std::string TranslateIn(std::string_view content, std::string_view language_code,
                        std::string_view text);

}  // namespace texlista::session

#endif  // TEXLISTA_SESSION_CATALOGUE_H_
