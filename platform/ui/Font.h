#pragma once

#include <cstdint>

namespace platform::ui {

// The system font in a size, weight and design; italic and monospaced digits are traits of it.
struct Font {
  enum class Weight : std::uint8_t {
    ultraLight,
    thin,
    light,
    regular,
    medium,
    semibold,
    bold,
    heavy,
    black
  };
  enum class Design : std::uint8_t { default_, serif, rounded, monospaced };

  double size = 13;
  Weight weight = Weight::regular;
  Design design = Design::default_;
  bool isItalic = false;
  bool hasMonospacedDigits = false;

  static constexpr Font system(double size, Weight weight = Weight::regular,
                               Design design = Design::default_) {
    return Font{size, weight, design, false, false};
  }
  // The font texts use when nothing sets one (the desktop body size).
  static constexpr Font body() { return system(13); }

  constexpr Font italic() const {
    Font f = *this;
    f.isItalic = true;
    return f;
  }
  constexpr Font monospacedDigit() const {
    Font f = *this;
    f.hasMonospacedDigits = true;
    return f;
  }
  constexpr Font withWeight(Weight w) const {
    Font f = *this;
    f.weight = w;
    return f;
  }

  constexpr bool operator==(const Font&) const = default;
};

}  // namespace platform::ui
