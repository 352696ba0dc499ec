#include "recordmanager/key_columns.h"

namespace texlista::recordmanager {

std::string KeyColumnName(int key) {
  std::string name = "k";
  name += std::to_string(key);
  return name;
}

// The bare collation form sorts before every column value of that value of a duplicates key
// (a prefix sorts first), the form followed by five 0xFF after all of them (positions are 4 bytes).
std::string UpperBound(std::string_view form) { return std::string(form) + std::string(5, '\xFF'); }

std::string KeyColumn(const FileSpecification& file, const KeyDefinition& key,
                      std::string_view record, uint32_t position) {
  std::string column = CollationForm(file, key, RawKey(key, record));
  if (key.Duplicates) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      column.push_back(static_cast<char>((position >> shift) & 0xFF));
    }
  }
  return column;
}

}  // namespace texlista::recordmanager
