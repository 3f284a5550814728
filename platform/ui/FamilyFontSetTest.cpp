#include "platform/ui/FamilyFontSet.h"

#include <gtest/gtest.h>

namespace platform::ui {
namespace {

constexpr const char* sans = "Noto Sans,Noto Sans CJK SC,DejaVu Sans";
constexpr const char* serif = "Noto Serif,Noto Serif CJK SC,DejaVu Serif";
constexpr const char* mono = "DejaVu Sans Mono,Noto Sans Mono CJK SC,Noto Sans CJK SC";

// Which texts the families' own fonts draw as all the system's fonts would.
TEST(FamilyFontSetTest, CoversTextsWhoseEveryCharacterItsListHolds) {
  const FamilyFontSet fonts({sans, serif, mono});
  ASSERT_NE(fonts.config(), nullptr);
  struct Case {
    const char* list;
    std::string text;
    bool covered;
  };
  const Case cases[] = {
      {sans, "", true},
      {sans, "ephemeral /ɪˈfem(ə)rəl/", true},
      {sans, "短暂的；转瞬即逝的 · 已刻 5 / 12", true},
      {serif, "Fame is largely ephemeral. 名气大多转瞬即逝。", true},
      {mono, "今日待刻 · 3 词", true},
      {sans, "مرحبا", true},      // DejaVu Sans draws Arabic...
      {serif, "مرحبا", false},    // ...but none of the serif families does
      {sans, "Straße ẞ", true},   // a capital sharp s in Noto Sans...
      {mono, "Straße ẞ", false},  // ...and in none of the monospaced families
      {sans, "नमस्ते", false},      // Devanagari: in none of our families
      {sans, "\u263A", true},     // an emoji character shown as text by default
      {sans, "\u2614", false},    // DejaVu Sans holds it, but Pango draws it as an emoji
      {sans, "\U0001F600", false},
      {sans, "\u263A\uFE0F", false},  // asks for emoji presentation
      {sans, "1\u20E3", false},       // a keycap
      {sans, "a\u200Db", false},      // a joiner, which may make emoji of text characters
      {sans, "ab\xFF", false},        // ill-formed UTF-8
      {sans, std::string("a\0b", 3), false},
      {"Noto Sans", "ephemeral", false},  // a list the set was not made for
  };
  for (const auto& c : cases)
    EXPECT_EQ(fonts.covers(c.list, c.text), c.covered) << c.list << ": " << c.text;
}

}  // namespace
}  // namespace platform::ui
