// The language catalogue: the translations of the program's Catalan texts into Spanish,
// Galician and Aranese Occitan.
//
// The file is RootDir + "LOCALE\" + ProgramId + ".LNG", an item stream (see util/items.h) of
// entries of four texts: the Catalan key exactly as the program holds it, then the Galician, the
// Occitan and the Spanish text. No header, no comments, no count.
//
// The file is read once per catalogue object, at its first lookup, and indexed by key, so a
// lookup costs the same whatever the size of the file and a start-up grows with the size of the
// file read, not with labels times entries. A catalogue changed by another program while the
// session runs is therefore not seen until the next session.
#ifndef TEXLISTA_SESSION_CATALOGUE_H_
#define TEXLISTA_SESSION_CATALOGUE_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace texlista::session {

// Translations by key; looked up with a string_view without building a string.
struct CatalogueHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using CatalogueIndex = std::unordered_map<std::string, std::string, CatalogueHash, std::equal_to<>>;

// The translations for "GLG", "OCI" or "SPA" of a catalogue's content, by key, the first entry of
// a key winning; empty for any other code.
CatalogueIndex IndexCatalogue(std::string_view content, std::string_view language_code);

class LanguageCatalogue {
 public:
  // `root_dir` and `language_code` come from the session, `program_id` names the file.
  LanguageCatalogue(std::string root_dir, std::string language_code, std::string program_id);

  // The translation of `text` for the session's language. "CAT" touches no file and gives the
  // text back. Otherwise, at the first lookup, the catalogue file is created empty when missing
  // and read; then the first entry
  // whose key equals `text` byte for byte gives its translation as stored (an empty translation
  // included); no entry, a file that cannot be read, or a language that is not one of the three
  // translations give the text unchanged.
  std::string Translate(std::string_view text) const;

  std::string FilePath() const;

 private:
  std::string root_dir_;
  std::string language_code_;
  std::string program_id_;
  // The session's translation of every key; filled at the first lookup. Not for use by several
  // threads at once.
  mutable std::optional<CatalogueIndex> index_;
};

// The translation of `text` in a catalogue's content already in memory; item 2, 3 or 4 of the
// matching entry for "GLG", "OCI" and "SPA".
std::string TranslateIn(std::string_view content, std::string_view language_code,
                        std::string_view text);

}  // namespace texlista::session

#endif  // TEXLISTA_SESSION_CATALOGUE_H_
