// How a Find (storage.h) is answered by one ordered query along a key column (key_columns.h):
// both engines plan their seeks here and differ only in how they send the query.
#ifndef TEXLISTA_RECORDMANAGER_SEEK_PLAN_H_
#define TEXLISTA_RECORDMANAGER_SEEK_PLAN_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "recordmanager/storage.h"

namespace texlista::recordmanager {

// One query along a key column: the first row in the key's order (kFirst, kGreaterOrEqual,
// kGreater, from the bound on) or the last (kLast, kLessOrEqual, kLess, up to the bound), or the
// row at a position.
enum class Query { kFirst, kLast, kGreaterOrEqual, kGreater, kLessOrEqual, kLess, kAt };
inline constexpr int kQueryKinds = 7;

struct SeekPlan {
  recordmanager::Query Query = Query::kFirst;
  std::string Bound;  // the column value the query starts from; empty for kFirst, kLast, kAt
  // kEqual: the row found must hold the value sought, or nothing lies there.
  bool SameValue = false;
};

// `value` is the collation form for the value seeks and the cursor for kNext and kPrevious;
// `duplicates` whether the key allows them.
SeekPlan PlanSeek(Seek seek, bool duplicates, std::string_view value);

// The status of a Find from the status of its query and the row it found: 9 for a kEqual whose
// row holds another value.
int16_t SeekOutcome(const SeekPlan& plan, int16_t status, const StoredRecord& found);

// Whether a query runs towards the end of the key (its first row in key order).
inline bool Upward(Query query) {
  return query == Query::kFirst || query == Query::kGreaterOrEqual || query == Query::kGreater;
}

}  // namespace texlista::recordmanager

#endif  // TEXLISTA_RECORDMANAGER_SEEK_PLAN_H_
