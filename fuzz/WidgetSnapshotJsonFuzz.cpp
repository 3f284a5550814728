// The widget snapshot's JSON decoder, in the form its file stores (seconds since 2001).
#include <cstddef>
#include <cstdint>

#include "VornKit/widget/WidgetSnapshot.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vorn::fuzz::checkRoundTrip<vorn::WidgetSnapshot>(vorn::fuzz::bytes(data, size),
                                                   platform::json::DateForm::secondsSince2001);
  return 0;
}
