// texlista_sample_data: writes the sequential load files of the sample records from the readable
// lists of install/data (tools/sample_data.h).
//
// Usage: texlista_sample_data DATA_DIR OUTPUT_DIR
//   reads DATA_DIR/finques.txt, departaments.txt, textos.txt and writes OUTPUT_DIR/FinquesV.seq,
//   DepartaV.seq, Textos.seq. Exit code 0 done, 1 a list is wrong or a file cannot be
//   read or written (one line on stderr says which), 2 wrong usage.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "tools/program_info.h"
#include "tools/sample_data.h"
#include "tools/sequential_file.h"

namespace {

using texlista::tools::SampleList;

struct Output {
  SampleList List;
  const char* Source;
  const char* Target;
};

constexpr Output kOutputs[] = {
    {SampleList::kProperties, "finques.txt", "FinquesV.seq"},
    {SampleList::kDepartments, "departaments.txt", "DepartaV.seq"},
    {SampleList::kTexts, "textos.txt", "Textos.seq"},
};

constexpr const char* kUsage =
    "usage: texlista_sample_data DATA_DIR OUTPUT_DIR\n"
    "       texlista_sample_data --help | --version\n"
    "\n"
    "Writes FinquesV.seq, DepartaV.seq and Textos.seq in OUTPUT_DIR from the readable lists\n"
    "finques.txt, departaments.txt and textos.txt of DATA_DIR, for recfile load.\n"
    "Exit codes: 0 done, 1 a list is wrong or a file cannot be read or written, 2 wrong usage.\n"
    "See texlista_sample_data(1).\n";

int Fail(const std::string& message) {
  std::cerr << "texlista_sample_data: " << message << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = texlista::tools::AnswerHelpOrVersion(
          {argv + 1, argv + argc}, "texlista_sample_data", kUsage, TEXLISTA_VERSION)) {
    return *answered;
  }
  if (argc != 3) {
    std::cerr << kUsage;
    return 2;
  }
  const std::filesystem::path data = argv[1];
  const std::filesystem::path output = argv[2];
  for (const Output& o : kOutputs) {
    const std::string source = (data / o.Source).string();
    std::ifstream in(source, std::ios::binary);
    if (!in) return Fail(source + ": cannot read");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto records = texlista::tools::SampleRecords(o.List, text, source);
    if (!records.ok()) return Fail(records.status().reason());

    const std::string target = (output / o.Target).string();
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    for (const std::string& record : *records) {
      texlista::tools::WriteSequentialRecord(out, record);
    }
    out.close();
    if (!out) return Fail(target + ": cannot write");
    std::cout << "wrote " << records->size() << " records to " << target << '\n';
  }
  return 0;
}
