// The one shape of an expected failure: a Status says whether an operation worked and, when it
// did not, why, in words fit for the operator's message (code page 850, naming the file or the
// program concerned). A Result<T> is a value or the Status that stands for its absence.
//
// Both are [[nodiscard]]: a caller that drops one does not compile (warnings are errors in the
// developers' builds and CI), so a failure can no longer be passed over silently.
//
// What this is not: the record manager's numeric statuses, which the protocol passes through
// unchanged (recordmanager/protocol.h); a layer that has one to report puts it in the reason.
#ifndef TEXLISTA_UTIL_STATUS_H_
#define TEXLISTA_UTIL_STATUS_H_

#include <cassert>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace texlista::util {

class [[nodiscard]] Status {
 public:
  // Success.
  Status() = default;
  static Status Ok() { return Status(); }
  // A failure; `reason` must not be empty.
  static Status Failure(std::string reason) {
    assert(!reason.empty());
    return Status(std::move(reason));
  }

  bool ok() const { return reason_.empty(); }
  // Why it failed; empty on success.
  const std::string& reason() const { return reason_; }

  // The same failure with what was being done put in front: "pent.tmp: " + reason.
  Status Prefixed(std::string_view context) const {
    if (ok()) return *this;
    return Status(std::string(context) + reason_);
  }

 private:
  explicit Status(std::string reason) : reason_(std::move(reason)) {}
  std::string reason_;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: a value converts to its result
  Result(Status failure) : status_(std::move(failure)) { assert(!status_.ok()); }  // NOLINT

  bool ok() const { return value_.has_value(); }
  const Status& status() const { return status_; }

  // REQUIRES: ok().
  T& value() & { assert(ok()); return *value_; }
  const T& value() const& { assert(ok()); return *value_; }
  T&& value() && { assert(ok()); return std::move(*value_); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace texlista::util

#endif  // TEXLISTA_UTIL_STATUS_H_
