#pragma once

#include <exception>

namespace vorn {

// Whether a failed table write was refused because a row it refers to no longer exists: the
// database's foreign-key refusal (23503), as for the progress or review of a word that another
// device deleted. Such a write can never land, so it is not kept for a retry. Looks through
// VornError's wrapping at the backend's error; false for every other error and for none.
bool refusedForMissingReference(const std::exception_ptr& error) noexcept;

}  // namespace vorn
