#include "platform/ui/StackDistribution.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::ui {

namespace {

double flexibility(const LengthRange& range) {
  const double flexibility = range.most - range.least;
  return std::isfinite(flexibility) ? flexibility : std::numeric_limits<double>::infinity();
}

// Sums over the first positions of a sequence whose values change: a Fenwick tree.
class PrefixSums {
 public:
  explicit PrefixSums(std::size_t size) : tree_(size + 1, 0) {}
  void add(std::size_t position, double value) {
    for (std::size_t i = position + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += value;
  }
  // The sum over the positions before `position`.
  double before(std::size_t position) const {
    double sum = 0;
    for (std::size_t i = position; i > 0; i -= i & (~i + 1)) sum += tree_[i];
    return sum;
  }

 private:
  std::vector<double> tree_;
};

}  // namespace

double offerChildren(std::vector<std::size_t> children, const std::vector<LengthRange>& ranges,
                     double length, const std::function<double(std::size_t, double)>& offer,
                     Sharing sharing) {
  if (std::isinf(length)) {
    for (std::size_t i : children) offer(i, length);
    return length;
  }
  // What bounded children may still grow by, by position in the stack.
  std::vector<std::size_t> position(ranges.size(), 0);
  PrefixSums growth(children.size());
  for (std::size_t p = 0; p < children.size(); ++p) {
    const std::size_t i = children[p];
    position[i] = p;
    if (!std::isinf(flexibility(ranges[i]))) growth.add(p, flexibility(ranges[i]));
  }
  std::stable_sort(children.begin(), children.end(), [&](std::size_t a, std::size_t b) {
    return flexibility(ranges[a]) < flexibility(ranges[b]);
  });
  double pendingLeast = 0;
  std::size_t unbounded = 0;
  for (std::size_t i : children) {
    pendingLeast += ranges[i].least;
    if (std::isinf(flexibility(ranges[i]))) ++unbounded;
  }
  double remaining = length, taken = 0;
  std::size_t left = children.size();
  for (std::size_t i : children) {
    pendingLeast -= ranges[i].least;
    double proposal = 0;
    if (std::isinf(flexibility(ranges[i]))) {
      // The bounded children are all placed by now: the rest share equally what they left.
      proposal = std::max(0.0, remaining / static_cast<double>(unbounded--));
    } else {
      growth.add(position[i], -flexibility(ranges[i]));
      const double over = remaining - ranges[i].least - pendingLeast;
      // With nothing over, the child is offered nothing: it takes its least length, as when it was
      // asked for that, without being laid out once more.
      const double extra = sharing == Sharing::equally ? over / static_cast<double>(left)
                                                       : over - growth.before(position[i]);
      proposal = extra > 0 ? ranges[i].least + extra : 0;
    }
    --left;
    const double took = offer(i, proposal);
    remaining -= took;
    taken += took;
  }
  return taken;
}

}  // namespace platform::ui
