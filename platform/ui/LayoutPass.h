#pragma once

#include <deque>
#include <optional>
#include <unordered_map>

#include "platform/ui/DisplayNode.h"
#include "platform/ui/Node.h"
#include "platform/ui/TextMeasurer.h"

namespace platform::ui {

// What a parent offers a child: a length per axis, or nothing for "your ideal size".
struct Proposal {
  std::optional<double> width;
  std::optional<double> height;
};

// One layout of one tree. Sizes are memoised per (node, environment, proposal): stacks ask their
// children several times (flexibility probes, then the real offer, then placement).
class LayoutPass {
 public:
  explicit LayoutPass(TextMeasurer& measurer) : measurer_(measurer) {}

  LayoutResult run(const View& root, Size size, const Environment& environment);

  // Environments are interned so that memo keys can name them by number.
  struct Env {
    int id;
    const Environment* values;
  };

  Size size(const View& view, Proposal proposal, Env env);
  DisplayNode place(const View& view, const Rect& rect, Proposal proposal, Env env);

 private:
  struct Key {
    const Node* node;
    int env;
    double width, height;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };
  struct Chrome {
    View background;
    Alignment alignment;
    Env env;
  };

  Size computeSize(const Node& node, Proposal proposal, Env env);
  Env childEnvironment(const Node& node, Env env);
  const View& readerContent(const Node& node, Env env, std::optional<Size> size);
  double firstBaseline(const View& view, Proposal proposal, Env env);

  std::vector<const View*> stackChildren(const Node& node, Proposal p, Env env);
  Size stackSize(const Node& node, Proposal proposal, Env env, std::vector<Size>* childSizes,
                 std::vector<Proposal>* childProposals);
  Size textSize(const Node& node, Proposal proposal, Env env, DisplayNode* out);
  DisplayNode placeStack(const Node& node, const Rect& rect, Proposal proposal, Env env);
  DisplayNode placeLayered(const Node& node, const Rect& rect, Env env);

  TextMeasurer& measurer_;
  Size canvas_{};  // the picture's size: no text shows more than fits in it
  std::deque<Environment> environments_;
  std::unordered_map<Key, Size, KeyHash> sizes_;
  std::unordered_map<Key, int, KeyHash> derivedEnvironments_;
  std::unordered_map<Key, View, KeyHash> readerViews_;
  std::optional<Chrome> chrome_;
  std::optional<std::string> widgetURL_;
  int speculative_ = 0;  // > 0 while placing only to read a baseline
};

}  // namespace platform::ui
