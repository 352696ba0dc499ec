/*
 * Compares the record count and each key's unique-value count, decoded from a file's stored
 * specification, with the counts found in its rows, adding one finding per disagreement. Any
 * finding makes it return kStatusIoError, including findings the caller's earlier checks added.
 * Only a clean result appends the summary line.
 */
#include "recordmanager/file_check.h"

#include "recordmanager/protocol.h"

namespace texlista::recordmanager {

int16_t CheckCounts(std::string_view stat, int64_t records, const std::vector<int64_t>& unique,
                    Findings& findings, std::string* report) {
  FileSpecification counted;
  if (DecodeSpecification(stat, &counted) != kStatusSuccess) {
    findings.Add("the stored file specification does not decode");
    return kStatusIoError;
  }
  if (counted.Records != records) {
    findings.Add("record count " + std::to_string(counted.Records) + ", records found " +
                 std::to_string(records));
  }
  for (size_t k = 0; k < unique.size() && k < counted.Keys.size(); ++k) {
    // The stored unique count is read from each key's first segment. Keys past the shorter of the
    // two lists are not compared.
    const uint32_t stored = counted.Keys[k].Segments.front().UniqueValues;
    if (stored != unique[k]) {
      findings.Add("key " + std::to_string(k) + ": unique values " + std::to_string(stored) +
                   ", found " + std::to_string(unique[k]));
    }
  }
  if (findings.count() > 0) return kStatusIoError;
  if (report != nullptr) {
    *report += std::to_string(records) + " records, " + std::to_string(unique.size()) +
               " keys: sound\n";
  }
  return kStatusSuccess;
}

}  // namespace texlista::recordmanager
