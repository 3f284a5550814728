#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace platform::ui {

// The lengths a stack's child takes along the stack's axis when offered none and when offered
// all; `most` is infinite for a child that takes whatever it is offered.
struct LengthRange {
  double least = 0;
  double most = 0;
};

// Divides `length` along a stack's axis among `children` (indices into `ranges`, in stack order),
// calling `offer(child, length)` once per child, which lays the child out in that length and
// returns the length it takes. Returns the total taken (infinite when `length` is).
//
// As in the original framework, the least flexible children (smallest most - least) are offered
// first and the children that take all they get share what is left equally. Children of bounded
// flexibility (texts, frames) are each offered their least length plus what the children not yet
// offered leave over their own least lengths, less what bounded children above them in the stack
// may still grow by: so no child is pushed below its least length while a bounded one is offered
// more, and when the space runs short the lowest children give up length first (a text gives up
// lines from the last text up) while those above keep theirs.
double offerChildren(std::vector<std::size_t> children, const std::vector<LengthRange>& ranges,
                     double length, const std::function<double(std::size_t, double)>& offer);

}  // namespace platform::ui
