// What the criteria tests build around a Criteria: the shared screen rig (testing/) with a language
// catalogue and a texts file over the real record engine, the form of the listing, and a screen 2
// run by a script instead of the dialogue.
//
// The form:
//   screen 1  the twelve criteria fields (labels and rows as laid out in `CriteriaScreen`)
//   screen 2  the confirmation answer, one character
//   screen 3  fields shown in ways screen 1 has none of: lines, a hidden value, a continuation
#ifndef TEXLISTA_CRITERIA_CRITERIA_TEST_RIG_H_
#define TEXLISTA_CRITERIA_CRITERIA_TEST_RIG_H_

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "criteria/criteria.h"
#include "forms/form.h"
#include "input/key_codes.h"
#include "recordmanager/sqlite/engine_record_manager.h"
#include "records/record_files.h"
#include "records/record_variables.h"
#include "testing/screen_test_rig.h"

namespace texlista::criteria {

inline constexpr std::size_t kTextRecordLength = 56;
inline constexpr int16_t kFieldsPerScreen = 12;

inline forms::Field MakeField(int16_t row, int16_t column, std::string label, int16_t width,
                              int16_t kind, std::string_view value) {
  forms::Field field;
  field.Row = row;
  field.Column = column;
  field.Label = std::move(label);
  field.Width = width;
  field.Kind = kind;
  field.Value = std::string(value.substr(0, static_cast<std::size_t>(width)));
  field.Value.resize(static_cast<std::size_t>(width), ' ');
  return field;
}

inline forms::Screen MakeScreen(std::vector<forms::Field> fields) {
  forms::Screen screen;
  screen.FieldCount = static_cast<int16_t>(fields.size());
  screen.Fields = std::move(fields);
  screen.Fields.resize(kFieldsPerScreen);
  return screen;
}

inline forms::FormDefinition CriteriaForm() {
  constexpr std::string_view kYesNo = "|S,Si, amb detall|N,No";
  std::vector<forms::Field> criteria = {
      MakeField(3, 2, "Data: ", 8, kKindDate, "050124"),
      MakeField(4, 2, "De la finca: ", 3, kKindNumber, "1"),
      MakeField(4, 30, "dept.: ", 3, kKindNumber, "0"),
      MakeField(5, 2, "A la finca: ", 3, kKindNumber, "999"),
      MakeField(5, 30, "dept.: ", 3, kKindNumber, "999"),
      MakeField(6, 2, "Del mes: ", 2, kKindNumber, "01"),
      MakeField(6, 30, "al mes: ", 2, kKindNumber, "12"),
      MakeField(7, 2, "Variant: ", 1, 0, "I"),
      MakeField(8, 2, "Text: ", 8, kKindTextName, ""),
      MakeField(10, 2, "Opcio 1: ", 1, 0, "N"),
      MakeField(10, 30, "Opcio 2: ", 1, 0, "N"),
      MakeField(11, 2, "Opcio 3: ", 1, 0, "N"),
  };
  for (std::size_t j = 9; j < 12; ++j) {
    criteria[j].OptionList = kYesNo;
    criteria[j].TrailWidth = 4;
  }
  std::vector<forms::Field> extras = {
      MakeField(14, 2, "Notes: ", 120, 0, ""),
      MakeField(18, 2, "Clau: ", 6, 0, "SECRET"),
      MakeField(19, 2, "Segueix: ", 1, kKindContinuation, ""),
      MakeField(20, 2, "Tipus: ", 1, 0, "X"),
  };
  extras[0].LineWidth = 40;
  extras[1].Flags = forms::kHidden;
  extras[3].OptionList = kYesNo;

  forms::FormDefinition form;
  form.MaxFieldCount = kFieldsPerScreen;
  form.Screens = {MakeScreen(std::move(criteria)),
                  MakeScreen({MakeField(12, 2, "Conforme (S/N): ", 1, 0, "")}),
                  MakeScreen(std::move(extras))};
  return form;
}

// The installation's files: settings, the catalogue's two texts and the texts file's definition.
inline testing::RigInstallation CriteriaInstallation(std::string_view language,
                                                     std::string_view title) {
  testing::RigInstallation installation;
  installation.Language = language;
  installation.Title = title;
  installation.Files = {
      {"LOCALE/TEXLISTA.LNG",
       "\"*** text inexistent ***\",gl,oc,\"*** texto inexistente ***\"\r\n"
       "\"HEU D'INDICAR UN NOM DE TEXT\",gl,oc,\"DEBE INDICAR UN NOMBRE DE TEXTO\"\r\n"},
      testing::RecordFileDefinition("Textos", kTextRecordLength, {{{1, 8, 0}}}),
  };
  return installation;
}

struct CriteriaRig : testing::ScreenRig {
  explicit CriteriaRig(std::string_view language = "CAT",
                       std::string_view title = "LLISTAT DE TEXT")
      : ScreenRig(CriteriaInstallation(language, title)) {
    std::filesystem::create_directories(dir.Path() / "DADES");
    files.OpenRecordFile(records::kTextsFile, session.Settings().RootDir + "DADES\\Textos",
                         std::span<char>(variables.Text.data(), variables.Text.size()));
    InsertTexts({{"CARTA", "Carta de reclamacio"}, {"AVIS", "Avis de pagament"}});
    criteria.SetScreenRunner([this](int16_t& screen, input::KeyCode& key) {
      confirmations.push_back(form.GetField(screen, 1).Value);
      form.SetValue(screen, 1, answer);
      key = answer_key;
    });
  }
  ~CriteriaRig() { files.CloseAllRecordFiles(); }

  struct TextRecord {
    std::string_view Name;
    std::string_view Description;
  };
  void InsertTexts(std::initializer_list<TextRecord> texts) {
    std::vector<std::string> records;
    for (const TextRecord& text : texts) {
      std::string record(text.Name);
      record.resize(8, ' ');
      record += text.Description;
      record.resize(kTextRecordLength, ' ');
      records.push_back(std::move(record));
    }
    testing::InsertRecords(engine, session.Settings().RootDir + "DADES\\Textos.dat", records);
  }

  recordmanager::sqlite::EngineRecordManager engine;
  records::RecordFiles files{engine, screen, session.Settings()};
  records::RecordVariables variables;
  forms::FormDefinition form = CriteriaForm();
  Criteria criteria{form, screen, keys, session, files, variables};

  // The script of screen 2: the answer it leaves, the key that ends it, and the answer each run
  // found on entering.
  std::string answer = "S";
  input::KeyCode answer_key = input::kEnter;
  std::vector<std::string> confirmations;
};

}  // namespace texlista::criteria

#endif  // TEXLISTA_CRITERIA_CRITERIA_TEST_RIG_H_
