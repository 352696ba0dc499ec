#include "session/catalogue.h"

#include <algorithm>
#include <utility>

#include "platform/files.h"
#include "util/items.h"

namespace texlista::session {
namespace {

// Position of the wanted translation after the key: 1 Galician, 2 Occitan, 3 Spanish.
int TranslationIndex(std::string_view language_code) {
  if (language_code == "GLG") return 1;
  if (language_code == "OCI") return 2;
  if (language_code == "SPA") return 3;
  return 0;
}

}  // namespace

LanguageCatalogue::LanguageCatalogue(std::string root_dir, std::string language_code,
                                     std::string program_id)
    : root_dir_(std::move(root_dir)),
      language_code_(std::move(language_code)),
      program_id_(std::move(program_id)) {}

std::string LanguageCatalogue::FilePath() const {
  return root_dir_ + "LOCALE\\" + program_id_ + ".LNG";
}

std::string LanguageCatalogue::Translate(std::string_view text) const {
  if (language_code_ == "CAT") return std::string(text);
  if (!index_) {
    const std::string path = FilePath();
    // Opening for writing creates the empty catalogue a new installation starts from; a file that
    // cannot be created (no LOCALE folder, read-only media) is simply read, or missed.
    (void)platform::TouchFile(path);
    auto content = platform::ReadFile(path);
    index_ = content.ok() ? IndexCatalogue(*content, language_code_) : CatalogueIndex();
  }
  auto found = index_->find(text);
  return found == index_->end() ? std::string(text) : found->second;
}

CatalogueIndex IndexCatalogue(std::string_view content, std::string_view language_code) {
  CatalogueIndex index;
  const int wanted = TranslationIndex(language_code);
  if (wanted == 0) return index;
  // One entry a line, as catalogues are written: sized once rather than rehashed as it grows.
  index.reserve(static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n')) + 1);
  util::ItemReader reader(content);
  while (!reader.AtEnd()) {
    std::string key = reader.ReadText();
    // An entry that ends right after its key is not an entry.
    if (reader.AtEnd()) break;
    for (int i = 1; i < wanted; ++i) reader.SkipItem();
    std::string translation = reader.ReadText();
    for (int i = wanted; i < 3; ++i) reader.SkipItem();
    index.try_emplace(std::move(key), std::move(translation));
  }
  return index;
}

std::string TranslateIn(std::string_view content, std::string_view language_code,
                        std::string_view text) {
  const int wanted = TranslationIndex(language_code);
  util::ItemReader reader(content);
  while (!reader.AtEnd()) {
    const bool match = reader.ReadText() == text;
    // An entry that ends right after its key is not an entry.
    if (reader.AtEnd()) break;
    if (!match) {
      for (int i = 0; i < 3; ++i) reader.SkipItem();
      continue;
    }
    if (wanted == 0) return std::string(text);
    for (int i = 1; i < wanted; ++i) reader.SkipItem();
    return reader.ReadText();
  }
  return std::string(text);
}

}  // namespace texlista::session
