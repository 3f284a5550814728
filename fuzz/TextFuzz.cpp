// The text helpers every record's equality and hashing stand on. Input: two texts separated by
// a NUL byte.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzCheck.h"
#include "platform/foundation/Text.h"

namespace text = platform::text;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = vorn::fuzz::split(vorn::fuzz::bytes(data, size), 2);
  const std::string_view a = parts[0], b = parts[1];

  if (text::textEquals(a, b)) {
    vorn::fuzz::check(text::hashText(a) == text::hashText(b), "equal texts hash alike");
    vorn::fuzz::check(!text::textLess(a, b) && !text::textLess(b, a), "equal texts are unordered");
  } else {
    vorn::fuzz::check(text::textLess(a, b) != text::textLess(b, a), "unequal texts are ordered");
  }
  const std::string composed = text::nfc(a);
  vorn::fuzz::check(text::textEquals(a, composed), "a text equals its composed form");
  vorn::fuzz::check(text::hashText(a) == text::hashText(composed),
                    "a text hashes like its composed form");

  const std::u16string units = text::toUtf16(a);
  vorn::fuzz::check(text::utf16Length(a) == units.size(), "the UTF-16 length counts the units");
  vorn::fuzz::check(text::fromUtf16(units) == text::validated(a),
                    "UTF-16 converts back to the validated text");
  return 0;
}
