// What the data utility's check of a record file reports, whichever engine keeps the file: the
// findings, a line each, and the comparison of the counts a file keeps with what its rows hold.
// Each engine's check (sqlite/verify.h, postgres/server_verify.h) reads its own rows.
#ifndef TEXLISTA_RECORDMANAGER_FILE_CHECK_H_
#define TEXLISTA_RECORDMANAGER_FILE_CHECK_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace texlista::recordmanager {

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

}  // namespace texlista::recordmanager

#endif  // TEXLISTA_RECORDMANAGER_FILE_CHECK_H_
