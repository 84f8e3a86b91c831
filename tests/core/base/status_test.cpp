/*
 * Ties each kind of Status to a process exit code and shows that a Result holds either a value,
 * with an ok status, or the Status that explains the failure.
 */
#include "base/status.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrik {
namespace {

TEST(Status, KindsMapToExitStatuses) {
  EXPECT_EQ(Status::ok().exit_status(), 0);
  EXPECT_EQ(Status::input_error("a").exit_status(), 1);
  EXPECT_EQ(Status::usage_error("b").exit_status(), 2);
  EXPECT_EQ(Status::internal_error("c").exit_status(), 101);
  // An interruption exits with 128 plus the signal number, the shell convention: 128 + 2 = 130 and
  // 128 + 15 = 143.
  EXPECT_EQ(Status::interrupted(2, "d").exit_status(), 130);
  EXPECT_EQ(Status::interrupted(15, "e").exit_status(), 143);
  EXPECT_TRUE(Status::ok().is_ok());
  EXPECT_FALSE(Status::input_error("a").is_ok());
  EXPECT_EQ(Status::input_error("Cannot open x").message(), "Cannot open x");
}

TEST(Result, HoldsAValueOrTheFailure) {
  Result<std::string> good(std::string("text"));
  ASSERT_TRUE(good.is_ok());
  EXPECT_EQ(*good, "text");
  EXPECT_TRUE(good.status().is_ok());

  Result<std::string> bad(Status::internal_error("boom"));
  ASSERT_FALSE(bad.is_ok());
  EXPECT_EQ(bad.status().code(), StatusCode::internal_error);
  EXPECT_EQ(bad.status().message(), "boom");
}

}  // namespace
}  // namespace tavrik
