/*
 * Tests that a Status is ok or carries a failure reason, that Prefixed puts context before a
 * failure's reason but leaves an ok status's reason empty, and that a Result holds either a value
 * or the failure that replaced it.
 */
#include "util/status.h"

#include <string>

#include <gtest/gtest.h>

namespace texlista::util {
namespace {

// Returns a failure naming the number when it is odd, so Half(7) fails with "7 is odd" and Half(8)
// gives 4.
Result<int> Half(int n) {
  if (n % 2 != 0) return Status::Failure(std::to_string(n) + " is odd");
  return n / 2;
}

TEST(StatusTest, CarriesTheReasonOfAFailureAndItsContext) {
  EXPECT_TRUE(Status::Ok().ok());
  EXPECT_EQ(Status::Ok().Prefixed("pent.tmp: ").reason(), "");
  Status failed = Status::Failure("disk full").Prefixed("pent.tmp: ");
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(failed.reason(), "pent.tmp: disk full");
}

TEST(StatusTest, AResultIsAValueOrTheFailureInItsPlace) {
  Result<int> half = Half(8);
  ASSERT_TRUE(half.ok());
  EXPECT_EQ(*half, 4);
  Result<int> odd = Half(7);
  ASSERT_FALSE(odd.ok());
  EXPECT_EQ(odd.status().reason(), "7 is odd");
}

}  // namespace
}  // namespace texlista::util
