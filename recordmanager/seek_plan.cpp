/*
 * Turns each kind of seek into one ordered query with a starting bound, and then judges the status
 * that query returned. A duplicates key needs its bounds moved past every duplicate of the value.
 * An equal seek needs the row it finds checked against the value.
 */
#include "recordmanager/seek_plan.h"

#include "recordmanager/key_columns.h"

namespace texlista::recordmanager {

SeekPlan PlanSeek(Seek seek, bool duplicates, std::string_view value) {
  // Past every duplicate of the value: its column values all lie below UpperBound.
  const auto past_value = [&] { return duplicates ? UpperBound(value) : std::string(value); };
  switch (seek) {
    case Seek::kFirst: return {Query::kFirst, {}, false};
    case Seek::kLast: return {Query::kLast, {}, false};
    // There is no exact-match query, so the seek finds the first row at or above the value and
    // SeekOutcome checks that it holds the value.
    case Seek::kEqual: return {Query::kGreaterOrEqual, std::string(value), true};
    case Seek::kAtOrAfter: return {Query::kGreaterOrEqual, std::string(value), false};
    case Seek::kAfter: return {Query::kGreater, past_value(), false};
    case Seek::kAtOrBefore: return {Query::kLessOrEqual, past_value(), false};
    case Seek::kBefore: return {Query::kLess, std::string(value), false};
    // Next and Previous take the cursor itself, so the row strictly beyond the current one is
    // returned.
    case Seek::kNext: return {Query::kGreater, std::string(value), false};
    case Seek::kPrevious: return {Query::kLess, std::string(value), false};
    case Seek::kAt: return {Query::kAt, {}, false};
  }
  // Reached only by a Seek value outside the enumerators.
  return {Query::kAt, {}, false};
}

int16_t SeekOutcome(const SeekPlan& plan, int16_t status, const StoredRecord& found) {
  // Only the bound's length of the cursor is compared, so bytes beyond the value do not stop a
  // match.
  if (status == kStatusSuccess && plan.SameValue &&
      found.Cursor.compare(0, plan.Bound.size(), plan.Bound) != 0) {
    return kStatusEndOfFile;
  }
  return status;
}

}  // namespace texlista::recordmanager
