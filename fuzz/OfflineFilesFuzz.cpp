// The offline review files' decoders: the snapshot and the two queues, as their files hold them
// (seconds since 2001). The first byte picks the file; the rest is its contents. Whatever the store
// reads back it must be able to write again, and that text must read back to the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "VornKit/offline/PendingProgressWrite.h"
#include "VornKit/offline/PendingReviewWrite.h"
#include "VornKit/offline/ReviewSnapshot.h"
#include "fuzz/FuzzCheck.h"

namespace {

using platform::json::DateForm;

template <class T>
void checkFileRoundTrip(std::string_view json) {
  std::string text;
  try {
    text = platform::json::encode(platform::json::decode<T>(json, DateForm::secondsSince2001),
                                  DateForm::secondsSince2001);
  } catch (const platform::json::DecodingError&) {
    return;
  }
  std::string again;
  try {
    again = platform::json::encode(platform::json::decode<T>(text, DateForm::secondsSince2001),
                                   DateForm::secondsSince2001);
  } catch (const platform::json::DecodingError&) {
    vorn::fuzz::check(false, "a written offline file reads back");
  }
  vorn::fuzz::check(again == text, "an offline file read back writes the same text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto json = vorn::fuzz::bytes(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0: checkFileRoundTrip<vorn::ReviewSnapshot>(json); break;
    case 1: checkFileRoundTrip<std::vector<vorn::PendingProgressWrite>>(json); break;
    default: checkFileRoundTrip<std::vector<vorn::PendingReviewWrite>>(json); break;
  }
  return 0;
}
