#include "VornKit/backend/MissingReference.h"

#include "VornKit/model/VornError.h"
#include "platform/backend/BackendError.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vorn {
namespace {

using platform::backend::BackendError;

TEST(MissingReferenceTest, OnlyTheForeignKeyRefusalThroughAnyWrappingCounts) {
  const auto missing = std::make_exception_ptr(BackendError(409, "violates foreign key", "23503"));
  const auto wrapped = std::make_exception_ptr(VornError::databaseError(missing));
  struct Case {
    const char* name;
    std::exception_ptr error;
    bool expected;
  };
  const Case cases[] = {
      {"bare", missing, true},
      {"wrapped", wrapped, true},
      {"wrapped twice", std::make_exception_ptr(VornError::databaseError(wrapped)), true},
      {"unique violation",
       std::make_exception_ptr(
           VornError::databaseError(std::make_exception_ptr(BackendError(409, "dup", "23505")))),
       false},
      {"timeout", std::make_exception_ptr(std::runtime_error("timed out")), false},
      {"not signed in", std::make_exception_ptr(VornError::notAuthenticated()), false},
      {"none", nullptr, false},
  };
  for (const auto& c : cases) EXPECT_EQ(refusedForMissingReference(c.error), c.expected) << c.name;
}

}  // namespace
}  // namespace vorn
