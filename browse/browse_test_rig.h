// What the pick-list tests build around a BrowseLists: the shared screen rig (testing/) with the
// three record files of the program over the real engine, filled with records made for the case,
// and a form whose lists have 10-row windows.
#ifndef TEXLISTA_BROWSE_BROWSE_TEST_RIG_H_
#define TEXLISTA_BROWSE_BROWSE_TEST_RIG_H_

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "browse/browse_lists.h"
#include "forms/form.h"
#include "input/active_keys.h"
#include "recordmanager/protocol.h"
#include "recordmanager/sqlite/engine_record_manager.h"
#include "records/record_files.h"
#include "records/record_variables.h"
#include "testing/screen_test_rig.h"
#include "util/calendar.h"

namespace texlista::browse {

inline constexpr std::size_t kRecordLength = 64;

// A record of `length` blanks with `fields` written at their offsets.
inline std::string MakeRecord(std::initializer_list<std::pair<std::size_t, std::string>> fields) {
  std::string record(kRecordLength, ' ');
  for (const auto& [offset, text] : fields) record.replace(offset, text.size(), text);
  return record;
}
inline std::string PropertyRecord(int number, std::string_view name) {
  return MakeRecord({{0, util::PackDigits(std::to_string(10000 + number).substr(1))},
                     {8, std::string(name)}});
}
inline std::string DepartmentRecord(int property, int department, std::string_view name,
                                    std::string_view kind) {
  return MakeRecord({{0, util::PackDigits(std::to_string(10000 + property).substr(1) +
                                          std::to_string(10000 + department).substr(1))},
                     {8, std::string(name)},
                     {38, std::string(kind)}});
}
inline std::string TextRecord(std::string_view group, std::string_view name,
                              std::string_view description) {
  return MakeRecord({{0, std::string(name)}, {8, std::string(description)}, {48, std::string(group)}});
}

inline forms::BrowseList MakeList(int16_t file, int16_t key, int16_t left, int16_t right,
                                  int16_t search_screen, std::string heading,
                                  int16_t nested = 0) {
  return {file, key, 3, left, 14, right, search_screen, std::move(heading), nested};
}

// The engine, except that reads of one operation fail with a given status from a given call on,
// as a damaged file would make them.
class DamagedFile final : public recordmanager::RecordManager {
 public:
  explicit DamagedFile(recordmanager::RecordManager& engine) : engine_(engine) {}

  // Calls of `operation` after the first `healthy` ones give `status` without reading.
  void Fail(int16_t operation, int healthy, int16_t status) {
    operation_ = operation;
    healthy_ = healthy;
    status_ = status;
  }

  int16_t Call(int16_t operation, void* position_block, void* data_buffer, uint32_t* data_length,
               void* key_buffer, uint8_t key_length, int8_t key_number) override {
    if (operation == operation_ && healthy_-- <= 0) return status_;
    return engine_.Call(operation, position_block, data_buffer, data_length, key_buffer,
                        key_length, key_number);
  }

 private:
  recordmanager::RecordManager& engine_;
  int16_t operation_ = -1;
  int healthy_ = 0;
  int16_t status_ = 0;
};

// The definitions of the program's three record files, with records of kRecordLength bytes.
inline testing::RigInstallation BrowseInstallation() {
  constexpr uint16_t kCaseBlind = recordmanager::kSegmentCaseInsensitive;
  testing::RigInstallation installation;
  installation.Files = {
      testing::RecordFileDefinition("FinquesV", kRecordLength, {{{1, 2, 0}}}),
      testing::RecordFileDefinition("DepartaV", kRecordLength, {{{1, 4, 0}}}),
      testing::RecordFileDefinition("Textos", kRecordLength,
                                    {{{1, 8, kCaseBlind}}, {{49, 8, kCaseBlind}, {1, 8, kCaseBlind}}}),
  };
  return installation;
}

struct BrowseRig : testing::ScreenRig {
  BrowseRig() : ScreenRig(BrowseInstallation()) {
    std::filesystem::create_directories(dir.Path() / "DADES");
    files.OpenRecordFile(records::kPropertiesFile, Path("FinquesV"), Area(variables.Property));
    files.OpenRecordFile(records::kDepartmentsFile, Path("DepartaV"), Area(variables.Department));
    files.OpenRecordFile(records::kTextsFile, Path("Textos"), Area(variables.Text));

    form.MaxFieldCount = 4;
    form.Screens.resize(2);
    for (forms::Screen& screen : form.Screens) {
      screen.FieldCount = 4;
      screen.Fields.resize(4);
      for (forms::Field& field : screen.Fields) field.Width = 8;
    }
    form.Lists = {MakeList(506, 0, 40, 60, 0, "Num  Nom_de_la_finca"),
                  MakeList(507, 0, 30, 78, 0, "Num  Nom"),
                  MakeList(507, 0, 30, 78, 0, "Num  Nom"),
                  MakeList(60, 1, 9, 40, 2, "Grup      Nom       Descripcio")};
    lists.SetScreenRunner([this](int16_t& screen, input::KeyCode& key) {
      form.SetValue(screen, 1, search_text);
      key = search_key;
    });
  }
  ~BrowseRig() { files.CloseAllRecordFiles(); }

  static std::span<char> Area(std::string& variable) { return {variable.data(), variable.size()}; }
  std::string Path(std::string_view base) const {
    return session.Settings().RootDir + "DADES\\" + std::string(base);
  }
  // Inserts through a position block of its own, as another program of the suite would.
  void Insert(std::string_view base, const std::vector<std::string>& records) {
    testing::InsertRecords(engine, Path(base) + ".dat", records);
  }

  int16_t Run(int16_t list) { return lists.RunBrowseList(list); }
  std::string BrowseFile() const { return session.Settings().TmpDir + "Browse.tmp"; }

  input::ActiveKeys active_keys;
  recordmanager::sqlite::EngineRecordManager engine;
  DamagedFile damage{engine};
  records::RecordFiles files{damage, screen, session.Settings()};
  records::RecordVariables variables;
  forms::FormDefinition form;
  BrowseLists lists{form, screen, keys, active_keys, files, variables, session.Settings()};
  std::string search_text;
  input::KeyCode search_key = input::kEnter;
};

}  // namespace texlista::browse

#endif  // TEXLISTA_BROWSE_BROWSE_TEST_RIG_H_
