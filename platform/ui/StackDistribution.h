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

// How children of bounded flexibility share a length that is short for all of them: a column's
// from the top (the lowest give up length first), a row's equally.
enum class Sharing { fromTop, equally };

// Divides `length` along a stack's axis among `children` (indices into `ranges`, in stack order),
// calling `offer(child, length)` once per child, which lays the child out in that length and
// returns the length it takes. Returns the total taken (infinite when `length` is).
//
// As in the original framework, the least flexible children (smallest most - least) are offered
// first and the children that take all they get share what is left equally. Every bounded child
// (texts, frames) is offered its least length plus a part of what the children not yet offered
// leave over their own least lengths, so no child is pushed below its least length while another
// is offered more:
// - `fromTop`: all of that part, less what bounded children above it in the stack may still grow
//   by; when the space runs short the lowest children give up length first (a text gives up lines
//   from the last text up) while those above keep theirs;
// - `equally`: an equal share among the children not yet offered, as the original's framework
//   shares a row; what a child leaves of its share goes to those offered after it.
// Linear in the children but for the sort (and a logarithm per child for `fromTop`).
double offerChildren(std::vector<std::size_t> children, const std::vector<LengthRange>& ranges,
                     double length, const std::function<double(std::size_t, double)>& offer,
                     Sharing sharing = Sharing::fromTop);

}  // namespace platform::ui
