#include "VornKit/backend/MissingReference.h"

#include "VornKit/model/VornError.h"
#include "platform/backend/BackendError.h"

namespace vorn {

namespace {
constexpr const char* foreignKeyViolation = "23503";
}

bool refusedForMissingReference(const std::exception_ptr& error) noexcept {
  // Bounded, as a wrapped error could in principle wrap itself.
  std::exception_ptr current = error;
  for (int depth = 0; current && depth < 16; ++depth) {
    try {
      std::rethrow_exception(current);
    } catch (const VornError& wrapped) {
      current = wrapped.underlying();
    } catch (const platform::backend::BackendError& refusal) {
      return refusal.code() == foreignKeyViolation;
    } catch (...) {
      return false;
    }
  }
  return false;
}

}  // namespace vorn
