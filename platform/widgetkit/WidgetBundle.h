#pragma once

#include <concepts>
#include <vector>

#include "platform/widgetkit/WidgetConfiguration.h"

namespace platform::widgetkit {

// A widget: a value whose body is its configuration.
template <class W>
concept Widget = std::default_initializable<W> && requires(const W& widget) {
  { widget.body() } -> std::convertible_to<WidgetConfiguration>;
};

// A bundle: the widgets one extension offers, in the order its body lists them.
template <class B>
concept WidgetBundle = std::default_initializable<B> && requires(const B& bundle) {
  { bundle.body() } -> std::convertible_to<std::vector<WidgetConfiguration>>;
};

// The configurations of `widgets`, in order: a bundle's body.
template <Widget... W>
std::vector<WidgetConfiguration> bundleBody(const W&... widgets) {
  return {WidgetConfiguration(widgets.body())...};
}

}  // namespace platform::widgetkit
