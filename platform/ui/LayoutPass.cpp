#include "platform/ui/LayoutPass.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

#include "platform/ui/StackDistribution.h"
#include "platform/ui/Stacks.h"
#include "platform/ui/SymbolImages.h"
#include "platform/ui/TextFitting.h"
#include "platform/ui/VisibleText.h"

namespace platform::ui {

namespace {

using Axis = Node::Axis;

// Ideal size of views that take whatever they are offered, when offered nothing.
constexpr double defaultFlexibleLength = 10;

double keyOf(std::optional<double> v) { return v ? *v : -1; }

std::optional<double> shrink(std::optional<double> v, double by) {
  if (!v) return v;
  return std::max(0.0, *v - by);
}

double main(Size s, Axis a) { return a == Axis::horizontal ? s.width : s.height; }
double cross(Size s, Axis a) { return a == Axis::horizontal ? s.height : s.width; }
std::optional<double> main(Proposal p, Axis a) {
  return a == Axis::horizontal ? p.width : p.height;
}
std::optional<double> cross(Proposal p, Axis a) {
  return a == Axis::horizontal ? p.height : p.width;
}
Size sizeOn(Axis a, double m, double c) { return a == Axis::horizontal ? Size{m, c} : Size{c, m}; }
Proposal proposalOn(Axis a, std::optional<double> m, std::optional<double> c) {
  return a == Axis::horizontal ? Proposal{m, c} : Proposal{c, m};
}

double offset(HorizontalAlignment a, double container, double child) {
  switch (a) {
    case HorizontalAlignment::leading: return 0;
    case HorizontalAlignment::center: return (container - child) / 2;
    case HorizontalAlignment::trailing: return container - child;
  }
  return 0;
}

double offset(VerticalAlignment a, double container, double child) {
  switch (a) {
    case VerticalAlignment::top:
    case VerticalAlignment::firstTextBaseline: return 0;
    case VerticalAlignment::center: return (container - child) / 2;
    case VerticalAlignment::bottom: return container - child;
  }
  return 0;
}

Rect aligned(const Rect& container, Size child, Alignment alignment) {
  return Rect(container.minX() + offset(alignment.horizontal, container.width(), child.width),
              container.minY() + offset(alignment.vertical, container.height(), child.height),
              child.width, child.height);
}

DisplayNode makeGroup(const Rect& frame, std::vector<DisplayNode> children) {
  DisplayNode node;
  node.frame = frame;
  node.children = std::move(children);
  return node;
}

DisplayNode makeShape(const Rect& frame, Path path, ShapePaint paint) {
  DisplayNode node;
  node.kind = DisplayNode::Kind::shape;
  node.frame = frame;
  node.path = std::move(path);
  node.paint = std::move(paint);
  return node;
}

Color foreground(const Environment& env) {
  return env.foregroundColor.value_or(env.primaryColor());
}

// Modifiers that neither size nor draw anything themselves: a spacer wrapped in one is still a
// spacer.
bool isTransparent(Node::Kind kind) {
  return kind == Node::Kind::tag || kind == Node::Kind::environment ||
         kind == Node::Kind::widgetURL;
}

std::optional<double> spacerMinimum(const View& view) {
  const Node* node = &view.node();
  while (isTransparent(node->kind)) node = &node->children[0].node();
  if (node->kind != Node::Kind::spacer) return std::nullopt;
  return node->get<double>();
}

void flatten(const std::vector<View>& views, std::vector<const View*>& out) {
  for (const auto& view : views) {
    const auto kind = view.node().kind;
    if (kind == Node::Kind::empty) continue;
    if (kind == Node::Kind::group) {
      flatten(view.node().children, out);
    } else {
      out.push_back(&view);
    }
  }
}

const Node::Stack& stackOf(const Node& node) {
  // A group standing alone lays its views out as a centred vertical stack.
  static const Node::Stack groupStack{Axis::vertical, Alignment::center, std::nullopt};
  return node.kind == Node::Kind::group ? groupStack : node.get<Node::Stack>();
}

const DisplayNode* firstText(const DisplayNode& node) {
  if (node.kind == DisplayNode::Kind::text) return &node;
  for (const auto& child : node.children) {
    if (const auto* found = firstText(child)) return found;
  }
  return nullptr;
}

Proposal flexibleChildProposal(const FlexibleFrame& f, Proposal p) {
  auto clampAxis = [](std::optional<double> v, std::optional<double> lo, std::optional<double> hi) {
    if (!v) return v;
    double x = *v;
    if (lo && x < *lo) x = *lo;
    if (hi && x > *hi) x = *hi;
    return std::optional<double>(x);
  };
  return {clampAxis(p.width, f.minWidth, f.maxWidth),
          clampAxis(p.height, f.minHeight, f.maxHeight)};
}

double flexibleLength(double child, std::optional<double> proposed, std::optional<double> lo,
                      std::optional<double> hi) {
  if (!lo && !hi) return child;
  double r = child;
  if (proposed) {
    if (lo) r = std::max(*lo, std::min(r, *proposed));
    if (hi) r = std::min(*hi, std::max(r, *proposed));
  } else {
    if (lo) r = std::max(r, *lo);
    if (hi) r = std::min(r, *hi);
  }
  return r;
}

// Leaves nothing of `node` that reaches below `bottom`: a text goes with all its lines, so no line
// is ever cut through.
void dropBelow(DisplayNode& node, double bottom) {
  auto& children = node.children;
  children.erase(std::remove_if(children.begin(), children.end(),
                                [bottom](const DisplayNode& child) {
                                  return child.kind != DisplayNode::Kind::group &&
                                         child.frame.maxY() > bottom + 1e-9;
                                }),
                 children.end());
  for (auto& child : children) dropBelow(child, bottom);
}

}  // namespace

std::size_t LayoutPass::KeyHash::operator()(const Key& k) const {
  std::size_t h = std::hash<const void*>{}(k.node);
  auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(std::hash<int>{}(k.env));
  mix(std::hash<double>{}(k.width));
  mix(std::hash<double>{}(k.height));
  return h;
}

LayoutResult LayoutPass::run(const View& root, Size size, const Environment& environment) {
  canvas_ = size;
  environments_.push_back(environment);
  const Env rootEnv{0, &environments_.back()};
  const Proposal whole{size.width, size.height};
  const Rect bounds({0, 0}, size);
  const Size chosen = this->size(root, whole, rootEnv);
  DisplayNode content = place(root, aligned(bounds, chosen, Alignment::center), whole, rootEnv);

  LayoutResult result;
  result.size = size;
  result.widgetURL = widgetURL_;
  std::vector<DisplayNode> layers;
  if (chrome_) {
    const Size backgroundSize = this->size(chrome_->background, whole, chrome_->env);
    layers.push_back(place(chrome_->background, aligned(bounds, backgroundSize, chrome_->alignment),
                           whole, chrome_->env));
  }
  layers.push_back(std::move(content));
  result.root = makeGroup(bounds, std::move(layers));
  return result;
}

Size LayoutPass::size(const View& view, Proposal proposal, Env env) {
  const Node& node = view.node();
  const Key key{&node, env.id, keyOf(proposal.width), keyOf(proposal.height)};
  if (const auto it = sizes_.find(key); it != sizes_.end()) return it->second;
  const Size s = computeSize(node, proposal, env);
  sizes_.emplace(key, s);
  return s;
}

LayoutPass::Env LayoutPass::childEnvironment(const Node& node, Env env) {
  const Key key{&node, env.id, 0, 0};
  if (const auto it = derivedEnvironments_.find(key); it != derivedEnvironments_.end()) {
    return {it->second, &environments_[static_cast<std::size_t>(it->second)]};
  }
  Environment changed = *env.values;
  node.get<std::function<void(Environment&)>>()(changed);
  environments_.push_back(std::move(changed));
  const int id = static_cast<int>(environments_.size() - 1);
  derivedEnvironments_.emplace(key, id);
  return {id, &environments_.back()};
}

const View& LayoutPass::readerContent(const Node& node, Env env, std::optional<Size> size) {
  const Key key{&node, env.id, size ? size->width : -1, size ? size->height : -1};
  if (const auto it = readerViews_.find(key); it != readerViews_.end()) return it->second;
  View content = node.kind == Node::Kind::geometryReader
                     ? node.get<std::function<View(const GeometryProxy&)>>()(
                           GeometryProxy{size.value_or(Size{})})
                     : node.get<std::function<View(const Environment&)>>()(*env.values);
  return readerViews_.emplace(key, std::move(content)).first->second;
}

double LayoutPass::firstBaseline(const View& view, Proposal proposal, Env env) {
  const Size s = size(view, proposal, env);
  ++speculative_;
  const DisplayNode placed = place(view, Rect({0, 0}, s), proposal, env);
  --speculative_;
  const DisplayNode* text = firstText(placed);
  return text ? text->frame.minY() + text->textMetrics.firstBaseline : s.height;
}

Size LayoutPass::computeSize(const Node& node, Proposal p, Env env) {
  using K = Node::Kind;
  switch (node.kind) {
    case K::empty: return {0, 0};
    case K::text: return textSize(node, p, env, nullptr);
    case K::image:
      return symbolSize(node.get<Node::Symbol>().name, env.values->resolvedFont())
          .value_or(Size{0, 0});
    case K::color:
    case K::shape:
    case K::gradient:
    case K::geometryReader:
      return {p.width.value_or(defaultFlexibleLength), p.height.value_or(defaultFlexibleLength)};
    case K::spacer: {
      const double minimum = node.get<double>();
      return {std::max(minimum, p.width.value_or(minimum)),
              std::max(minimum, p.height.value_or(minimum))};
    }
    case K::stack:
    case K::group: return stackSize(node, p, env, nullptr, nullptr);
    case K::environmentReader: return size(readerContent(node, env, std::nullopt), p, env);
    case K::padding: {
      const auto& in = node.get<EdgeInsets>();
      const Size c = size(
          node.children[0],
          {shrink(p.width, in.leading + in.trailing), shrink(p.height, in.top + in.bottom)}, env);
      return {c.width + in.leading + in.trailing, c.height + in.top + in.bottom};
    }
    case K::fixedFrame: {
      const auto& f = node.get<FixedFrame>();
      if (f.width && f.height) return {*f.width, *f.height};
      const Size c = size(node.children[0],
                          {f.width ? f.width : p.width, f.height ? f.height : p.height}, env);
      return {f.width.value_or(c.width), f.height.value_or(c.height)};
    }
    case K::flexibleFrame: {
      const auto& f = node.get<FlexibleFrame>();
      const Proposal cp = flexibleChildProposal(f, p);
      const Size c = size(node.children[0], cp, env);
      return {flexibleLength(c.width, cp.width, f.minWidth, f.maxWidth),
              flexibleLength(c.height, cp.height, f.minHeight, f.maxHeight)};
    }
    case K::hidingOverflow: {
      const Size c = size(node.children[0], p, env);
      return {c.width, p.height ? std::min(c.height, *p.height) : c.height};
    }
    case K::overlay:
    case K::background:
    case K::mask:
    case K::containerBackground:
    case K::opacity:
    case K::widgetURL:
    case K::tag: return size(node.children[0], p, env);
    case K::environment: return size(node.children[0], p, childEnvironment(node, env));
  }
  return {0, 0};
}

Size LayoutPass::textSize(const Node& node, Proposal p, Env env, DisplayNode* out) {
  // Only what can show in the picture is laid out, so a text's cost stays that of its lines.
  const VisiblePart visible =
      visiblePart(node.get<TextContent>(), *env.values, p.width, p.height, canvas_);
  Environment limited;
  const Environment* environment = env.values;
  if (visible.lineLimit) {
    limited = *env.values;
    limited.lineLimit = visible.lineLimit;
    environment = &limited;
  }
  FittedText fitted = fitText(resolveRuns(visible.content, *environment), p.width, p.height,
                              *environment, measurer_);
  const Size s = fitted.metrics.size;
  if (out) {
    out->kind = DisplayNode::Kind::text;
    out->frame.size = s;
    out->text = std::move(fitted.request);
    out->textMetrics = fitted.metrics;
  }
  return s;
}

std::vector<const View*> LayoutPass::stackChildren(const Node& node, Proposal p, Env env) {
  std::vector<const View*> children;
  flatten(node.children, children);
  const auto& stack = stackOf(node);
  if (!stack.hidesOverflow || !p.height || std::isinf(*p.height)) return children;
  // Every child takes at least its least length, so one that begins below the height even then
  // is never seen; leaving it out keeps the work to the rows that can show.
  const double spacing = stack.spacing.value_or(defaultStackSpacing);
  double top = 0;
  std::size_t shown = 0;
  for (; shown < children.size() && top < *p.height; ++shown) {
    const View& child = *children[shown];
    const auto minimum = spacerMinimum(child);
    top += (minimum ? *minimum : size(child, {p.width, 0.0}, env).height) + spacing;
  }
  children.resize(shown);
  return children;
}

Size LayoutPass::stackSize(const Node& node, Proposal p, Env env, std::vector<Size>* childSizes,
                           std::vector<Proposal>* childProposals) {
  const auto& stack = stackOf(node);
  const std::vector<const View*> children = stackChildren(node, p, env);
  const std::size_t n = children.size();
  std::vector<Size> sizes(n);
  std::vector<Proposal> proposals(n, p);
  if (n == 0) return {0, 0};

  if (stack.axis == Axis::depth) {
    Size own{0, 0};
    for (std::size_t i = 0; i < n; ++i) {
      sizes[i] = size(*children[i], p, env);
      own = {std::max(own.width, sizes[i].width), std::max(own.height, sizes[i].height)};
    }
    if (childSizes) *childSizes = std::move(sizes);
    if (childProposals) *childProposals = std::move(proposals);
    return own;
  }

  const Axis axis = stack.axis;
  const double spacing = stack.spacing.value_or(defaultStackSpacing) * static_cast<double>(n - 1);
  const auto mainProposal = main(p, axis);
  const auto crossProposal = cross(p, axis);
  std::vector<std::size_t> spacers, others;
  for (std::size_t i = 0; i < n; ++i) (spacerMinimum(*children[i]) ? spacers : others).push_back(i);

  if (!mainProposal) {
    for (std::size_t i : others) {
      proposals[i] = proposalOn(axis, std::nullopt, crossProposal);
      sizes[i] = size(*children[i], proposals[i], env);
    }
    for (std::size_t i : spacers) {
      const double length = *spacerMinimum(*children[i]);
      proposals[i] = proposalOn(axis, length, crossProposal);
      sizes[i] = sizeOn(axis, length, 0);
    }
  } else {
    // Spacers are held at their minimum while the other children are offered what is left, least
    // flexible first (see offerChildren); the spacers then share the rest.
    double reserved = 0;
    for (std::size_t i : spacers) reserved += *spacerMinimum(*children[i]);
    double remaining = *mainProposal - spacing - reserved;
    std::vector<LengthRange> ranges(n);
    for (std::size_t i : others) {
      ranges[i] = {main(size(*children[i], proposalOn(axis, 0.0, crossProposal), env), axis),
                   main(size(*children[i], proposalOn(axis, infinity, crossProposal), env), axis)};
    }
    const auto offer = [&](std::size_t i, double length) {
      proposals[i] = proposalOn(axis, length, crossProposal);
      sizes[i] = size(*children[i], proposals[i], env);
      return main(sizes[i], axis);
    };
    const double taken =
        offerChildren(others, ranges, remaining, offer,
                      axis == Axis::horizontal ? Sharing::equally : Sharing::fromTop);
    if (!std::isinf(remaining)) remaining -= taken;
    double pool = std::isinf(remaining) ? remaining : std::max(0.0, remaining) + reserved;
    std::stable_sort(spacers.begin(), spacers.end(), [&](std::size_t a, std::size_t b) {
      return *spacerMinimum(*children[a]) > *spacerMinimum(*children[b]);
    });
    std::size_t left = spacers.size();
    for (std::size_t i : spacers) {
      const double minimum = *spacerMinimum(*children[i]);
      const double length =
          std::max(minimum, std::isinf(pool) ? pool : pool / static_cast<double>(left));
      if (!std::isinf(pool)) pool = std::max(0.0, pool - length);
      proposals[i] = proposalOn(axis, length, crossProposal);
      sizes[i] = sizeOn(axis, length, 0);
      --left;
    }
  }

  double length = spacing;
  for (const auto& s : sizes) length += main(s, axis);
  double crossLength = 0;
  if (axis == Axis::horizontal &&
      stack.alignment.vertical == VerticalAlignment::firstTextBaseline) {
    double above = 0, below = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double baseline = firstBaseline(*children[i], proposals[i], env);
      above = std::max(above, baseline);
      below = std::max(below, sizes[i].height - baseline);
    }
    crossLength = above + below;
  } else {
    for (const auto& s : sizes) crossLength = std::max(crossLength, cross(s, axis));
  }
  if (childSizes) *childSizes = std::move(sizes);
  if (childProposals) *childProposals = std::move(proposals);
  return sizeOn(axis, length, crossLength);
}

DisplayNode LayoutPass::placeStack(const Node& node, const Rect& rect, Proposal p, Env env) {
  const auto& stack = stackOf(node);
  const std::vector<const View*> children = stackChildren(node, p, env);
  std::vector<Size> sizes;
  std::vector<Proposal> proposals;
  stackSize(node, p, env, &sizes, &proposals);
  std::vector<DisplayNode> placed;
  placed.reserve(children.size());

  if (stack.axis == Axis::depth) {
    for (std::size_t i = 0; i < children.size(); ++i) {
      placed.push_back(
          place(*children[i], aligned(rect, sizes[i], stack.alignment), proposals[i], env));
    }
    return makeGroup(rect, std::move(placed));
  }

  const Axis axis = stack.axis;
  const double spacing = stack.spacing.value_or(defaultStackSpacing);
  const bool byBaseline =
      axis == Axis::horizontal && stack.alignment.vertical == VerticalAlignment::firstTextBaseline;
  std::vector<double> baselines(children.size(), 0);
  double maxBaseline = 0;
  if (byBaseline) {
    for (std::size_t i = 0; i < children.size(); ++i) {
      baselines[i] = firstBaseline(*children[i], proposals[i], env);
      maxBaseline = std::max(maxBaseline, baselines[i]);
    }
  }
  double position = 0;
  for (std::size_t i = 0; i < children.size(); ++i) {
    const Size s = sizes[i];
    double crossOffset = 0;
    if (axis == Axis::horizontal) {
      crossOffset = byBaseline ? maxBaseline - baselines[i]
                               : offset(stack.alignment.vertical, rect.height(), s.height);
    } else {
      crossOffset = offset(stack.alignment.horizontal, rect.width(), s.width);
    }
    const Rect childRect =
        axis == Axis::horizontal
            ? Rect(rect.minX() + position, rect.minY() + crossOffset, s.width, s.height)
            : Rect(rect.minX() + crossOffset, rect.minY() + position, s.width, s.height);
    placed.push_back(place(*children[i], childRect, proposals[i], env));
    position += main(s, axis) + spacing;
  }
  return makeGroup(rect, std::move(placed));
}

DisplayNode LayoutPass::placeLayered(const Node& node, const Rect& rect, Env env) {
  const Proposal exact{rect.width(), rect.height()};
  const View& layer = node.children[1];
  const Alignment alignment = node.get<Node::Layer>().alignment;
  DisplayNode base = place(node.children[0], rect, exact, env);
  DisplayNode top = place(layer, aligned(rect, size(layer, exact, env), alignment), exact, env);
  if (node.kind == Node::Kind::mask) {
    DisplayNode group = makeGroup(rect, {std::move(base)});
    group.mask = std::make_shared<const DisplayNode>(std::move(top));
    return group;
  }
  if (node.kind == Node::Kind::background)
    return makeGroup(rect, {std::move(top), std::move(base)});
  return makeGroup(rect, {std::move(base), std::move(top)});
}

DisplayNode LayoutPass::place(const View& view, const Rect& rect, Proposal p, Env env) {
  using K = Node::Kind;
  const Node& node = view.node();
  const Environment& values = *env.values;
  switch (node.kind) {
    case K::empty:
    case K::spacer: return makeGroup(rect, {});
    case K::text: {
      DisplayNode text;
      textSize(node, p, env, &text);
      text.frame.origin = rect.origin;
      return text;
    }
    case K::image:
      return makeGroup(rect, symbolShapes(node.get<Node::Symbol>().name, rect,
                                          values.resolvedFont(), foreground(values)));
    case K::color: return makeShape(rect, Rectangle().path(rect), ShapePaint{node.get<Color>()});
    case K::shape: {
      ShapePaint paint = node.get<ShapePaint>();
      if (!paint.color) paint.color = foreground(values);
      return makeShape(rect, node.path(rect), std::move(paint));
    }
    case K::gradient: {
      DisplayNode gradient;
      gradient.kind = DisplayNode::Kind::gradient;
      gradient.frame = rect;
      gradient.gradient = node.get<RadialGradientSpec>();
      return gradient;
    }
    case K::geometryReader: {
      const View& content = readerContent(node, env, rect.size);
      const Proposal exact{rect.width(), rect.height()};
      const Size s = size(content, exact, env);
      return makeGroup(rect, {place(content, Rect(rect.origin, s), exact, env)});
    }
    case K::environmentReader: return place(readerContent(node, env, std::nullopt), rect, p, env);
    case K::stack:
    case K::group: return placeStack(node, rect, p, env);
    case K::padding: {
      const auto& in = node.get<EdgeInsets>();
      const Proposal cp{shrink(p.width, in.leading + in.trailing),
                        shrink(p.height, in.top + in.bottom)};
      const Size c = size(node.children[0], cp, env);
      return place(node.children[0],
                   Rect(rect.minX() + in.leading, rect.minY() + in.top, c.width, c.height), cp,
                   env);
    }
    case K::fixedFrame: {
      const auto& f = node.get<FixedFrame>();
      const Proposal cp{f.width ? f.width : p.width, f.height ? f.height : p.height};
      const Size c = size(node.children[0], cp, env);
      return makeGroup(rect, {place(node.children[0], aligned(rect, c, f.alignment), cp, env)});
    }
    case K::flexibleFrame: {
      const auto& f = node.get<FlexibleFrame>();
      const Proposal cp = flexibleChildProposal(f, p);
      const Size c = size(node.children[0], cp, env);
      return makeGroup(rect, {place(node.children[0], aligned(rect, c, f.alignment), cp, env)});
    }
    case K::overlay:
    case K::background:
    case K::mask: return placeLayered(node, rect, env);
    case K::hidingOverflow: {
      const Size c = size(node.children[0], p, env);
      DisplayNode content = place(node.children[0], Rect(rect.origin, c), p, env);
      dropBelow(content, rect.maxY());
      return makeGroup(rect, {std::move(content)});
    }
    case K::containerBackground:
      if (speculative_ == 0 && !chrome_) {
        chrome_ = Chrome{node.children[1], node.get<Node::Layer>().alignment, env};
      }
      return place(node.children[0], rect, p, env);
    case K::widgetURL:
      if (speculative_ == 0 && !widgetURL_) widgetURL_ = node.get<std::string>();
      return place(node.children[0], rect, p, env);
    case K::opacity: {
      DisplayNode group = makeGroup(rect, {place(node.children[0], rect, p, env)});
      group.opacity = node.get<double>();
      return group;
    }
    case K::environment: return place(node.children[0], rect, p, childEnvironment(node, env));
    case K::tag: {
      DisplayNode group = makeGroup(rect, {place(node.children[0], rect, p, env)});
      group.tag = node.get<std::string>();
      return group;
    }
  }
  return makeGroup(rect, {});
}

}  // namespace platform::ui
