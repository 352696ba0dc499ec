// Loads the form definition file (FORMS\<ProgramId>.PNL under the root) into a FormDefinition.
//
// The file is an item stream (util/items.h): a header (ScreenCount, MaxFields), the screen
// records each followed by its field records, the pick-list count and the pick-list records.
// Comment lines (first non-blank character "'") may stand only at the start of a group. Labels,
// option lists and headings are translated while they are read.
//
// Unlike the other data files of the suite, a form that is missing, cut short or breaks the
// model's limits is refused: the program cannot run without its form, and a half-read form would
// run screens that do not exist. The error names the file and what is wrong.
#ifndef TEXLISTA_FORMS_FORM_LOADER_H_
#define TEXLISTA_FORMS_FORM_LOADER_H_

#include <functional>
#include <string>
#include <string_view>

#include "forms/form.h"
#include "util/status.h"

namespace texlista::forms {

using TranslateText = std::function<std::string(std::string_view)>;

// Reads and checks the form at `system_path`; puts the defaults into screen 1, field 1 getting
// `working_date_edit_text` (the working date as the operator types it). A failure's reason is
// "<file>: <what is wrong> (line n)".
util::Result<FormDefinition> LoadFormDefinition(std::string_view system_path,
                                                const TranslateText& translate,
                                                std::string_view working_date_edit_text);

// The same on a file's content already in memory; `name` is used in messages.
util::Result<FormDefinition> ParseFormDefinition(std::string_view content, std::string_view name,
                                                 const TranslateText& translate,
                                                 std::string_view working_date_edit_text);

}  // namespace texlista::forms

#endif  // TEXLISTA_FORMS_FORM_LOADER_H_
