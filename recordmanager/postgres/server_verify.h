// Checking a record file on the record server from outside the running program, for the data
// utility's `check`: what can be checked there from the rows themselves. The server keeps its own
// pages and indexes sound; what it cannot know is our layout on top of them, so the check reads
// every row in one snapshot and looks at
//  - the stored file specification (it must decode),
//  - every record: its position (1 to 0xFFFFFFFF, never above the file's last position handed
//    out, or a later insert would take it again), its length, each key column against the
//    collation form recomputed from the record,
//  - each key's unique index: present and valid (without it the order still holds, but a unique
//    key no longer refuses a second equal value, and every seek reads the whole table),
//  - the record count and each key's unique-value count against what the rows hold.
// Not used by the program.
#ifndef TEXLISTA_RECORDMANAGER_POSTGRES_SERVER_VERIFY_H_
#define TEXLISTA_RECORDMANAGER_POSTGRES_SERVER_VERIFY_H_

#include <cstdint>
#include <filesystem>
#include <string>

namespace texlista::recordmanager::postgres {

// Checks the record file at `path` (a host path under `root`) on the server `conninfo`. Returns
// what the local check returns: 0 sound, 12 no such file, 2 damaged (one line per finding in
// `report`; a summary line when sound), 85 when another holder has it exclusively, or the status
// of a server that cannot be reached or refuses (its reason in LastServerError()). Takes the
// file's gate shared, so it may run beside the program.
int16_t VerifyServerFile(const std::string& conninfo, const std::string& root,
                         const std::filesystem::path& path, std::string* report);

}  // namespace texlista::recordmanager::postgres

#endif  // TEXLISTA_RECORDMANAGER_POSTGRES_SERVER_VERIFY_H_
