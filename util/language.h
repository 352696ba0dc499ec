// The operator's language, chosen by the three-character LanguageCode of the session.
//
// The code is compared exactly, letter case and blanks included: "Spa" or "SP " are not Spanish,
// and every code that is not one of the three translations shows the built-in Catalan texts.
#ifndef TEXLISTA_UTIL_LANGUAGE_H_
#define TEXLISTA_UTIL_LANGUAGE_H_

#include <string_view>

namespace texlista::util {

enum class Language { kCatalan, kSpanish, kGalician, kOccitan };

constexpr Language LanguageFromCode(std::string_view code) {
  if (code == "SPA") return Language::kSpanish;
  if (code == "GLG") return Language::kGalician;
  if (code == "OCI") return Language::kOccitan;
  return Language::kCatalan;
}

// Picks the text of the language from the four, given in the order CAT, SPA, GLG, OCI.
constexpr std::string_view InLanguage(Language language, std::string_view catalan,
                                      std::string_view spanish, std::string_view galician,
                                      std::string_view occitan) {
  switch (language) {
    case Language::kSpanish: return spanish;
    case Language::kGalician: return galician;
    case Language::kOccitan: return occitan;
    case Language::kCatalan: break;
  }
  return catalan;
}

// The start of the operator's message for a file the program could not write (UTF-8; the file's
// name and the reason follow).
constexpr std::string_view CannotWriteFileText(Language language) {
  return InLanguage(language, "NO ES POT ESCRIURE EL FITXER ", "NO SE PUEDE ESCRIBIR EL FICHERO ",
                    "NOM SE PODE ESCREVER O FICHEIRO ", "NON SE PÒT ESCRÍUER ETH FICHÈR ");
}

}  // namespace texlista::util

#endif  // TEXLISTA_UTIL_LANGUAGE_H_
