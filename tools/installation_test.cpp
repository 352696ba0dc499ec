// The installation that ships with the program, as scripts/prepare-installation.sh lays it out:
// the form and the catalogue arrive in code page 850 with CR LF and describe what the program
// needs, every translatable text has its translations, and the record files hold the samples.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "testing/temp_dir.h"
#include "tools/record_file.h"
#include "tools/sample_data.h"
#include "util/cp850.h"
#include "util/items.h"

namespace texlista::tools {
namespace {

namespace fs = std::filesystem;

// The console is 25 rows by 80 columns. Windows must end above row 24, leaving the last two rows
// free.
constexpr int kConsoleRows = 25;
constexpr int kConsoleColumns = 80;

// Reads the file as raw bytes, with line ends untouched. A file that cannot be opened yields an
// empty string, which the comparisons then report as a mismatch.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The form as the program reads it; only what the checks below need.
struct Field {
  // Only the field items the checks use are kept; ParseForm reads the line width and flags and
  // drops them. A field covers its label, then width columns of value, then trail columns.
  int16_t row, column, width, trail, kind, Browse;
  std::string label, Options;
};
struct Screen {
  // A top of 0 marks a screen that fills the console. Otherwise top, left, bottom and Right frame
  // a window, and the fields are placed inside its frame.
  int16_t next, top, left, bottom, Right;
  std::vector<Field> Fields;
};
struct List {
  int16_t File, Key, Top, Left, Bottom, Right, Search, Nested;
  std::string Heading;
};
struct Form {
  // MaxFields comes from the form's header, and no screen may hold more fields than it allows.
  int16_t MaxFields = 0;
  std::vector<Screen> Screens;
  std::vector<List> Lists;
};

// Comment lines stand only at the start of a group.
void SkipComments(util::ItemReader& in) {
  // A line that is blank, or whose first non-blank character is not an apostrophe, is put back by
  // seeking to its start. The next read then begins with that line.
  while (!in.AtEnd()) {
    const std::size_t start = in.Position();
    const std::string_view line = in.ReadLine();
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos || line[first] != '\'') {
      in.Seek(start);
      return;
    }
  }
}

// Reads the form in its fixed order: screen count and maximum fields; then for each screen its key
// list, field count, next screen and window, then its fields; then the list count and the lists.
Form ParseForm(std::string_view text) {
  util::ItemReader in(text);
  bool ok = true;
  // An item that is not a number gives 0 and clears ok, so parsing runs to the end and the failure
  // is reported once. A bad count becomes 0, and its loop reads nothing.
  auto number = [&] {
    const util::Result<int16_t> value = in.ReadNumber();
    ok = ok && value.ok();
    return value.ok() ? *value : int16_t{0};
  };
  Form form;
  // Comment lines may stand before each group: the header, every screen, the list count and every
  // list.
  SkipComments(in);
  const int16_t screen_count = number();
  form.MaxFields = number();
  for (int s = 0; s < screen_count; ++s) {
    SkipComments(in);
    Screen screen;
    // The key list is read only to step past it; the checks need nothing from it.
    in.ReadText();  // the key list
    const int16_t field_count = number();
    screen.next = number();
    screen.top = number();
    screen.left = number();
    screen.bottom = number();
    screen.Right = number();
    for (int f = 0; f < field_count; ++f) {
      Field field;
      field.row = number();
      field.column = number();
      field.label = in.ReadText();
      field.width = number();
      number();  // line width
      field.trail = number();
      number();  // flags
      field.kind = number();
      field.Browse = number();
      field.Options = in.ReadText();
      screen.Fields.push_back(field);
    }
    form.Screens.push_back(screen);
  }
  SkipComments(in);
  const int16_t list_count = number();
  for (int t = 0; t < list_count; ++t) {
    SkipComments(in);
    List list;
    list.File = number();
    list.Key = number();
    list.Top = number();
    list.Left = number();
    list.Bottom = number();
    list.Right = number();
    list.Search = number();
    list.Heading = in.ReadText();
    list.Nested = number();
    form.Lists.push_back(list);
  }
  // Trailing comments are allowed after the last list. Anything else left over keeps AtEnd false.
  SkipComments(in);
  EXPECT_TRUE(ok) << "a number item is not a number";
  EXPECT_TRUE(in.AtEnd()) << "items after the last list, from line " << in.LineNumber();
  return form;
}

// Catalan key -> Galician, Aranese, Spanish.
std::map<std::string, std::vector<std::string>> ParseCatalogue(std::string_view text) {
  // Each entry is four text items: the key, then three translations, read until the text ends. A
  // key that repeats is reported, and std::map's emplace keeps the first entry.
  util::ItemReader in(text);
  std::map<std::string, std::vector<std::string>> entries;
  while (!in.AtEnd()) {
    const int line = in.LineNumber();
    std::string key = in.ReadText();
    std::vector<std::string> translations;
    for (int i = 0; i < 3; ++i) translations.push_back(in.ReadText());
    EXPECT_FALSE(entries.contains(key)) << "line " << line << ": a key repeats; the first wins";
    entries.emplace(std::move(key), std::move(translations));
  }
  return entries;
}

// The values of an option list ("|S,Sí|N,No" -> "SN"), one character each here.
std::string OptionValues(std::string_view options) {
  // For each '|', the text up to the next ',' is taken, followed by ';'. Tracing "|S,Sí|N,No": '|'
  // at 0, ',' at 2 gives "S"; '|' at 5, ',' at 7 gives "N"; the result is "S;N;". A text with no
  // '|' gives "".
  std::string values;
  for (std::size_t at = options.find('|'); at != std::string_view::npos;
       at = options.find('|', at + 1)) {
    values += options.substr(at + 1, options.find(',', at) - at - 1);
    values += ';';
  }
  return values;
}

// Where the words of a heading start: each stands over a column of the list's rows.
std::vector<std::size_t> ColumnStarts(std::string_view heading) {
  // A column starts at a non-blank that is first in the heading or follows a blank. For example,
  // "Codi  Nom" gives {0, 6}.
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < heading.size(); ++i) {
    if (heading[i] != ' ' && (i == 0 || heading[i - 1] == ' ')) starts.push_back(i);
  }
  return starts;
}

// Counts the lines that are neither empty nor start with '#'. That count is the number of records
// the prepared file is expected to hold.
std::size_t SampleCount(const fs::path& list) {
  std::size_t count = 0;
  std::ifstream in(list);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') ++count;
  }
  return count;
}

// Prepares the installation once for the whole suite, in a temporary folder. dir_ stays null when
// iconv is missing, and every test then skips. prepared_ false makes every test fail at SetUp.
class InstallationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The probe runs through the shell. A nonzero result leaves dir_ null, so the script never
    // runs.
    if (std::system("command -v iconv > /dev/null 2>&1") != 0) return;
    dir_ = new testing::TempDir;
    // The script gets the target folder inst under the temporary folder, the argument CAT and the
    // build root. Each is single-quoted, so paths with spaces pass through the shell intact.
    const std::string command = "'" TEXLISTA_SOURCE_ROOT "/scripts/prepare-installation.sh' '" +
                                (dir_->Path() / "inst").string() + "' CAT '" TEXLISTA_BUILD_ROOT
                                "'";
    prepared_ = std::system(command.c_str()) == 0;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  void SetUp() override {
    if (dir_ == nullptr) GTEST_SKIP() << "iconv is not installed";
    ASSERT_TRUE(prepared_) << "prepare-installation.sh failed";
  }

  // Root is the installed tree the script lays out. Source is the repository's install folder,
  // which the prepared files are compared against.
  static fs::path Root() { return dir_->Path() / "inst" / "root"; }
  static fs::path Source() { return fs::path(TEXLISTA_SOURCE_ROOT) / "install"; }

  static testing::TempDir* dir_;
  static bool prepared_;
};

testing::TempDir* InstallationTest::dir_ = nullptr;
bool InstallationTest::prepared_ = false;

TEST_F(InstallationTest, TextFilesArriveInCodePage850WithCrLf) {
  // The same check runs for each of the three text files, with SCOPED_TRACE naming the file.
  for (const char* file : {"FORMS/TEXLISTA.PNL", "LOCALE/TEXLISTA.LNG", "Orvo.ini"}) {
    SCOPED_TRACE(file);
    const std::string source = ReadAll(Source() / "root" / file);
    // If the round trip through code page 850 does not give the source back, some character has no
    // place in the code page, and the file's remaining checks are abandoned.
    ASSERT_EQ(util::ToUtf8(util::FromUtf8(source, '\0')), source) << "outside code page 850";
    std::string expected;
    // The expected bytes are the source converted to code page 850, with each LF replaced by CR
    // LF.
    for (char c : util::FromUtf8(source)) {
      expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    EXPECT_EQ(ReadAll(Root() / file), expected);
  }
}

TEST_F(InstallationTest, FormDescribesTheScreensAndListsTheProgramNeeds) {
  const Form form = ParseForm(ReadAll(Root() / "FORMS/TEXLISTA.PNL"));
  ASSERT_EQ(form.Screens.size(), 4u);
  ASSERT_EQ(form.Lists.size(), 4u);
  EXPECT_GE(form.MaxFields, 12);
  ASSERT_EQ(form.Screens[0].Fields.size(), 12u);
  EXPECT_EQ(form.Screens[1].Fields.size(), 1u);  // the confirmation
  EXPECT_EQ(form.Screens[3].Fields.size(), 1u);  // the texts list's search

  // Screen 1: kinds and pick lists of the criteria.
  const int16_t kinds[] = {1, 2, 2, 2, 2, 2, 2, 3, 11, 0, 0, 0};
  const int16_t lists[] = {0, 1, 2, 1, 3, 0, 0, 0, 4, 0, 0, 0};
  for (int f = 0; f < 12; ++f) {
    SCOPED_TRACE("screen 1 field " + std::to_string(f + 1));
    EXPECT_EQ(form.Screens[0].Fields[f].kind, kinds[f]);
    EXPECT_EQ(form.Screens[0].Fields[f].Browse, lists[f]);
  }
  // The field at index 7, of kind 3, offers the values C, A and I. The confirmation field on the
  // second screen offers N and S.
  EXPECT_EQ(OptionValues(form.Screens[0].Fields[7].Options), "C;A;I;");
  EXPECT_EQ(OptionValues(form.Screens[1].Fields[0].Options), "N;S;");

  // files[t] is the file number each list must read. Only the fourth list has a Search value, 4.
  const int16_t files[] = {506, 507, 507, 60};
  for (int t = 0; t < 4; ++t) {
    SCOPED_TRACE("list " + std::to_string(t + 1));
    const List& list = form.Lists[t];
    EXPECT_EQ(list.File, files[t]);
    EXPECT_EQ(list.Search, t == 3 ? 4 : 0);
    EXPECT_EQ(list.Nested, 0);
    // A list window must lie within rows 1 to 23 and columns 1 to 80, with its top above its
    // bottom and its left before its right.
    EXPECT_TRUE(1 <= list.Top && list.Top < list.Bottom && list.Bottom < kConsoleRows - 1);
    EXPECT_TRUE(1 <= list.Left && list.Left < list.Right && list.Right <= kConsoleColumns);
  }

  // Everything inside the console, rows 24 and 25 left free; links point at what exists.
  for (std::size_t s = 0; s < form.Screens.size(); ++s) {
    SCOPED_TRACE("screen " + std::to_string(s + 1));
    const Screen& screen = form.Screens[s];
    EXPECT_LE(screen.Fields.size(), static_cast<std::size_t>(form.MaxFields));
    EXPECT_TRUE(screen.next >= 0 && screen.next <= 4);
    const bool window = screen.top != 0;
    if (window) {
      EXPECT_TRUE(1 <= screen.top && screen.top < screen.bottom &&
                  screen.bottom < kConsoleRows - 1);
      EXPECT_TRUE(1 <= screen.left && screen.left < screen.Right &&
                  screen.Right <= kConsoleColumns);
    }
    // Inside a window the frame takes a row and a column on each side: top 5, bottom 12 leaves 12
    // - 5 - 1 = 6 rows. A full screen has 23 rows and 80 columns.
    const int rows = window ? screen.bottom - screen.top - 1 : kConsoleRows - 2;
    const int columns = window ? screen.Right - screen.left - 1 : kConsoleColumns;
    for (const Field& field : screen.Fields) {
      SCOPED_TRACE(util::ToUtf8(field.label));
      // A field of kind 11 has a description on the row below it. It needs one row more, and its
      // 40-column description must also fit from the field's column.
      const int last_row = field.row + (field.kind == 11 ? 1 : 0);  // the description below
      // end is the last column the field covers. For example, column 2, a six-character label,
      // width 4 and trail 1 give 2 + 6 + 4 + 1 - 1 = 12.
      const int end = field.column + static_cast<int>(field.label.size()) + field.width +
                      field.trail - 1;
      EXPECT_TRUE(field.row >= 1 && last_row <= rows);
      EXPECT_TRUE(field.column >= 1 && end <= columns);
      if (field.kind == 11) {
        EXPECT_LE(field.column + 40 - 1, columns);  // the description
      }
      EXPECT_TRUE(field.Browse >= 0 && field.Browse <= 4);
    }
  }
}

TEST_F(InstallationTest, CatalogueTranslatesEveryTextOfTheForm) {
  const Form form = ParseForm(ReadAll(Root() / "FORMS/TEXLISTA.PNL"));
  const auto catalogue = ParseCatalogue(ReadAll(Root() / "LOCALE/TEXLISTA.LNG"));
  // Two texts that the program shows by itself are added, converted from UTF-8 so that they
  // compare with the form's code page 850 bytes.
  std::set<std::string> texts = {util::FromUtf8("*** text inexistent ***"),
                                 util::FromUtf8("HEU D'INDICAR UN NOM DE TEXT")};
  for (const Screen& screen : form.Screens) {
    for (const Field& field : screen.Fields) {
      texts.insert(field.label);
      // An option list counts as a text of its own, except when it is empty.
      if (!field.Options.empty()) texts.insert(field.Options);
    }
  }
  std::set<std::string> headings;
  for (const List& list : form.Lists) headings.insert(list.Heading);
  texts.insert(headings.begin(), headings.end());

  for (const std::string& text : texts) {
    SCOPED_TRACE(util::ToUtf8(text));
    auto entry = catalogue.find(text);
    ASSERT_NE(entry, catalogue.end()) << "no entry";
    for (const std::string& translation : entry->second) {
      EXPECT_FALSE(translation.empty());
      // The program compares option values, never labels: every language keeps them.
      EXPECT_EQ(OptionValues(translation), OptionValues(text));
      // Values line up below each other in every language, and headings stand over their rows.
      if (text.find(" ..") != std::string::npos) {
        // Both texts are code page 850, one byte per character, so an equal size means an equal
        // number of characters.
        EXPECT_EQ(translation.size(), text.size()) << util::ToUtf8(translation);
      }
      if (headings.contains(text)) {
        EXPECT_EQ(ColumnStarts(translation), ColumnStarts(text)) << util::ToUtf8(translation);
      }
    }
  }
  // Every form text was already found in the catalogue, so an equal size means the catalogue holds
  // no other key.
  EXPECT_EQ(catalogue.size(), texts.size()) << "entries for texts the form does not hold";
}

TEST_F(InstallationTest, RecordFilesHoldTheSamples) {
  struct Case {
    const char* File;
    const char* List;
  } cases[] = {
      {"DADES/FinquesV.dat", "finques.txt"},
      {"DADES/DepartaV.dat", "departaments.txt"},
      {"DADES/Textos.dat", "textos.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    // SystemPath's result is what Open takes. If it fails, its reason is printed and the case
    // stops.
    auto path = SystemPath((Root() / c.File).string());
    ASSERT_TRUE(path.ok()) << path.status().reason();
    RecordFile file;
    // Open gets mode 0 and an empty owner. Stat then gives the record length and the number of
    // records that are checked.
    ASSERT_EQ(file.Open(*path, 0, ""), 0);
    recordmanager::FileSpecification file_spec;
    ASSERT_EQ(file.Stat(&file_spec), 0);
    EXPECT_EQ(file_spec.RecordLength, kSampleRecordLength);
    EXPECT_EQ(file_spec.Records, SampleCount(Source() / "data" / c.List));
    EXPECT_GT(file_spec.Records, 100u);
  }
}

// The sample lists' reader, on its own.
TEST(SampleRecordsTest, PacksCodesAndRefusesWhatItWouldHaveToCut) {
  // The comment and blank lines are skipped, so only the third line gives a record. The "d" passed
  // is the name that would start any failure reason.
  auto records = SampleRecords(SampleList::kDepartments, "# c\n\n12;3;Àtic;Habitatge\n", "d");
  ASSERT_TRUE(records.ok()) << records.status().reason();
  ASSERT_EQ(records->size(), 1u);
  const std::string& r = records->front();
  // Bytes 0 to 3 are compared as given. Bytes 4 to 7 are not checked.
  EXPECT_EQ(r.substr(0, 4), std::string("\x80\x8C\x80\x83", 4));  // 0012 0003, packed
  // The name is converted to code page 850 before padding, so "Àtic" takes 4 bytes and 26 blanks
  // fill out the 30.
  EXPECT_EQ(r.substr(8, 30), util::FromUtf8("Àtic") + std::string(26, ' '));
  EXPECT_EQ(r.substr(38, 10), "Habitatge ");
  EXPECT_EQ(r.size(), kSampleRecordLength);

  struct Case {
    SampleList List;
    std::string Text;
    std::string Error;
  } cases[] = {
      {SampleList::kProperties, "1;a;b\n", "p:1: 3 fields where 2 are due"},
      {SampleList::kProperties, "12345;Major\n", "p:1: code must be 1 to 4 digits"},
      {SampleList::kProperties, "x;Major\n", "p:1: code must be 1 to 4 digits"},
      {SampleList::kProperties, "1;" + std::string(31, 'a') + "\n", "p:1: name is longer than 30"},
      {SampleList::kTexts, "G;N;\xE2\x82\xAC\n", "p:1: description has a character code page"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    // A refusal's reason starts with the given name, "p", and the line number. rfind(c.Error, 0)
    // == 0 tests that the reason begins with the expected text.
    const auto refused = SampleRecords(c.List, c.Text, "p");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.status().reason().rfind(c.Error, 0), 0u) << refused.status().reason();
  }
}

}  // namespace
}  // namespace texlista::tools
