// Checking a record file from outside the running program, for the data utility's `check`
// command: the stored specification, every key column against the collation form recomputed
// from its record, each record against its checksum where the file keeps them, the soundness of
// the indexes and the counts. Not used by the program.
#ifndef TEXLISTA_RECORDMANAGER_SQLITE_VERIFY_H_
#define TEXLISTA_RECORDMANAGER_SQLITE_VERIFY_H_

#include <cstdint>
#include <string>

namespace texlista::recordmanager::sqlite {

// Checks the record file at `path` (a host path). Returns 0 when the file is sound, 12 when it
// does not exist, 30 when it is not a record file, 2 when it is damaged (a key that does not
// match its record, an unsound index, counts that disagree), 85 when another process holds it
// exclusively. `report`, when not null, receives one line per finding (and a summary line on
// success). Takes the file's gate lock shared, so it may run beside the program.
int16_t VerifyRecordFile(const std::string& path, std::string* report);

}  // namespace texlista::recordmanager::sqlite

#endif  // TEXLISTA_RECORDMANAGER_SQLITE_VERIFY_H_
