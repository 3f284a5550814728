#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/LocalizedStringKey.h"
#include "platform/ui/View.h"

namespace platform::ui {

enum class TextCase : std::uint8_t { uppercase, lowercase };

// One run of a text with the attributes set on it; unset attributes come from the environment.
struct TextRun {
  std::string text{};
  std::optional<Color> color{};
  std::optional<Font> font{};
  std::optional<Font::Weight> weight{};
  bool italic = false;
  bool monospacedDigit = false;
  std::optional<double> tracking{};
  bool operator==(const TextRun&) const = default;
};

struct TextContent {
  std::vector<TextRun> runs{};
  std::optional<TextCase> textCase{};
  std::string plainText() const;
  bool operator==(const TextContent&) const = default;
};

// A text view. Its own modifiers return a Text and apply to every run that does not set the
// attribute itself, so `(a.foregroundColor(x) + b).foregroundColor(y)` keeps x for a and gives y to
// b. View modifiers (lineLimit, padding, frame...) return a View, as in the original framework.
class Text : public View {
 public:
  // Shows `verbatim` as it is, never looked up.
  explicit Text(std::string_view verbatim);
  // Looks the key up in the localisation table when the view is built.
  explicit Text(const LocalizedStringKey& key);
  explicit Text(TextContent content);

  const TextContent& content() const;

  Text foregroundColor(Color color) const;
  Text foregroundStyle(Color color) const { return foregroundColor(color); }
  Text font(Font font) const;
  Text fontWeight(Font::Weight weight) const;
  Text bold() const { return fontWeight(Font::Weight::bold); }
  Text italic() const;
  Text monospacedDigit() const;
  // Extra space after each character, in points.
  Text tracking(double amount) const;
  Text textCase(std::optional<TextCase> textCase) const;

  // Joins two texts into one, each run keeping its attributes.
  friend Text operator+(const Text& a, const Text& b);

 private:
  template <class F>
  Text withRuns(F change) const;
};

}  // namespace platform::ui
