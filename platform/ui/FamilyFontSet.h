#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct _FcConfig FcConfig;

namespace platform::ui {

// The fonts of a few families out of all the system's, with the system's own fontconfig rules.
//
// Pango sorts every font of the configuration for each new font pattern (a family list at one
// size, weight and style), and the system has hundreds of fonts where the widget names a dozen.
// A pattern's own families always rank ahead of every other font, so for a text whose every
// character one of those families holds, the first font covering each character is the same in
// the full sort as in a sort of those families' fonts alone: the text is shaped and drawn alike.
// `covers` tells which texts those are; the others need the full set.
class FamilyFontSet {
 public:
  // `familyLists` as Pango takes them ("Noto Sans,Noto Sans CJK SC,DejaVu Sans"). The fonts come
  // from fontconfig's caches, so building the set reads no font file.
  explicit FamilyFontSet(const std::vector<std::string>& familyLists);
  ~FamilyFontSet();
  FamilyFontSet(const FamilyFontSet&) = delete;
  FamilyFontSet& operator=(const FamilyFontSet&) = delete;

  // The configuration to give Pango (null when it could not be built); it lives as long as the set.
  FcConfig* config() const;

  // Whether `text` (UTF-8) drawn in one of the family lists given takes each of its characters,
  // and the ellipsis Pango may append, from that list's own families. False for ill-formed UTF-8
  // and for emoji and the characters that make emoji sequences, which Pango draws in the "emoji"
  // family instead.
  bool covers(std::string_view familyList, std::string_view text) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::ui
