/*
 * Writes field values, cutting or blank-padding text to the field's Width.
 */
#include "forms/form.h"

#include <algorithm>

namespace texlista::forms {

void FormDefinition::SetValue(int s, int j, std::string_view text) {
  Field& field = GetField(s, j);
  // A negative Width clamps to zero, so Value ends up empty.
  const std::size_t width = static_cast<std::size_t>(std::max<int16_t>(field.Width, 0));
  field.Value.assign(text.substr(0, width));
  field.Value.resize(width, ' ');
}

}  // namespace texlista::forms
