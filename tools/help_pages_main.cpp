// texlista_help_pages: writes the help files of the installation from their readable texts
// (markup in popups/help_page.h).
//
// Usage: texlista_help_pages SOURCE_DIR OUTPUT_DIR
//   turns every SOURCE_DIR/<TOPIC>.txt into OUTPUT_DIR/<TOPIC>.HLP, 80-byte records in code
//   page 850. Exit code 0 done, 1 a text is wrong or a file cannot be read or written (one line
//   on stderr says which, with the line of the text), 2 wrong usage.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "popups/help_page.h"
#include "tools/program_info.h"

namespace {

constexpr const char* kUsage =
    "usage: texlista_help_pages SOURCE_DIR OUTPUT_DIR\n"
    "       texlista_help_pages --help | --version\n"
    "\n"
    "Turns every SOURCE_DIR/<TOPIC>.txt into the help page OUTPUT_DIR/<TOPIC>.HLP.\n"
    "Exit codes: 0 done, 1 a text is wrong or a file cannot be read or written, 2 wrong usage.\n"
    "See texlista_help_pages(1).\n";

int Fail(const std::string& message) {
  std::cerr << "texlista_help_pages: " << message << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = texlista::tools::AnswerHelpOrVersion(
          {argv + 1, argv + argc}, "texlista_help_pages", kUsage, TEXLISTA_VERSION)) {
    return *answered;
  }
  if (argc != 3) {
    std::cerr << kUsage;
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path source = argv[1];
  const fs::path output = argv[2];
  std::error_code error;
  std::vector<fs::path> texts;
  for (const fs::directory_entry& entry : fs::directory_iterator(source, error)) {
    if (entry.is_regular_file() && entry.path().extension() == ".txt") texts.push_back(entry.path());
  }
  if (error) return Fail(source.string() + ": cannot read the folder");
  std::ranges::sort(texts);
  fs::create_directories(output, error);
  for (const fs::path& text_path : texts) {
    std::ifstream in(text_path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) return Fail(text_path.string() + ": cannot read");
    const auto help = texlista::popups::EncodeHelpPage(text);
    if (!help.ok()) return Fail(text_path.string() + ": " + help.status().reason());
    const fs::path target = output / (text_path.stem().string() + ".HLP");
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out << *help;
    if (!out.flush()) return Fail(target.string() + ": cannot write");
  }
  return 0;
}
