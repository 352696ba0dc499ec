// Checking a record file from outside the running program, for the data utility's `check`
// command: the stored specification, every key column against the collation form recomputed
// from its record, each record against its checksum where the file keeps them, the soundness of
// the indexes and the counts. Not used by the program.
#ifndef TEXLISTA_RECORDMANAGER_SQLITE_VERIFY_H_
#define TEXLISTA_RECORDMANAGER_SQLITE_VERIFY_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace texlista::recordmanager::sqlite {

// What a check found, a line each; the report keeps the first 100, for a wrecked file must not
// fill the screen, and the count keeps them all.
class Findings {
 public:
  explicit Findings(std::string* report) : report_(report) {}
  void Add(const std::string& line) {
    ++count_;
    if (report_ != nullptr && count_ <= kMaxLines) *report_ += line + "\n";
  }
  int count() const { return count_; }

 private:
  static constexpr int kMaxLines = 100;
  std::string* report_;
  int count_ = 0;
};

// The counts a file keeps (`stat`, the bytes of its Stat) against the `records` and each key's
// `unique` values its rows hold: a finding for each that disagrees. Returns 2 when there is any
// finding, earlier ones included; else 0, with the summary line added to `report`.
int16_t CheckCounts(std::string_view stat, int64_t records, const std::vector<int64_t>& unique,
                    Findings& findings, std::string* report);

// Checks the record file at `path` (a host path). Returns 0 when the file is sound, 12 when it
// does not exist, 30 when it is not a record file, 2 when it is damaged (a key that does not
// match its record, an unsound index, counts that disagree), 85 when another process holds it
// exclusively. `report`, when not null, receives one line per finding (and a summary line on
// success). Takes the file's gate lock shared, so it may run beside the program.
int16_t VerifyRecordFile(const std::string& path, std::string* report);

}  // namespace texlista::recordmanager::sqlite

#endif  // TEXLISTA_RECORDMANAGER_SQLITE_VERIFY_H_
