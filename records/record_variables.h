// The program's three record variables, one per record file, each the size of its file's
// record; every record read for a file lands in its variable. The fields the program reads:
//
//   file 506 FinquesV  property    bytes 0-1   property code, 4 packed digits
//                                  bytes 8-37  property name, 30 characters
//   file 507 DepartaV  department  bytes 0-3   property and department codes, 8 packed digits
//                                  bytes 8-37  department name, 30 characters
//                                  bytes 38-47 a further column shown in the department list
//   file 60  Textos    text        bytes 0-7   text name, 8 characters (key 0)
//                                  bytes 8-47  description, 40 characters
//                                  bytes 48-55 group name, 8 characters
//
// Other bytes are carried but not read.
#ifndef TEXLISTA_RECORDS_RECORD_VARIABLES_H_
#define TEXLISTA_RECORDS_RECORD_VARIABLES_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace texlista::records {

inline constexpr int16_t kPropertiesFile = 506;
inline constexpr int16_t kDepartmentsFile = 507;
inline constexpr int16_t kTextsFile = 60;

// Room for the longest record a file may have; the record layer copies no more than a file's
// record length into a variable.
inline constexpr std::size_t kRecordVariableSize = 4096;

struct RecordVariables {
  std::string Property = std::string(kRecordVariableSize, ' ');
  std::string Department = std::string(kRecordVariableSize, ' ');
  std::string Text = std::string(kRecordVariableSize, ' ');
};

// Field views of the record variables.
inline std::string_view PropertyCode(const std::string& property) { return std::string_view(property).substr(0, 2); }
inline std::string_view PropertyName(const std::string& property) { return std::string_view(property).substr(8, 30); }
inline std::string_view DepartmentCode(const std::string& department) { return std::string_view(department).substr(0, 4); }
inline std::string_view DepartmentName(const std::string& department) { return std::string_view(department).substr(8, 30); }
inline std::string_view DepartmentColumn(const std::string& department) { return std::string_view(department).substr(38, 10); }
inline std::string_view TextName(const std::string& text) { return std::string_view(text).substr(0, 8); }
inline std::string_view TextDescription(const std::string& text) { return std::string_view(text).substr(8, 40); }
inline std::string_view TextGroup(const std::string& text) { return std::string_view(text).substr(48, 8); }

}  // namespace texlista::records

#endif  // TEXLISTA_RECORDS_RECORD_VARIABLES_H_
