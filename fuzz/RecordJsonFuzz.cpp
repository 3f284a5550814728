// The JSON decoders of the kit's records, in both date forms. The first byte picks the record
// type (modulo the number of types) and the date form (the next bit); the rest is the JSON.
#include <cstddef>
#include <cstdint>
#include <tuple>

#include "VornKit/model/Collocation.h"
#include "VornKit/model/Example.h"
#include "VornKit/model/Meaning.h"
#include "VornKit/model/Morpheme.h"
#include "VornKit/model/NotificationTime.h"
#include "VornKit/model/Review.h"
#include "VornKit/model/ReviewInsert.h"
#include "VornKit/model/StarterPack.h"
#include "VornKit/model/StarterWord.h"
#include "VornKit/model/UserSettings.h"
#include "VornKit/model/UserSettingsUpdate.h"
#include "VornKit/model/Word.h"
#include "VornKit/model/WordAIUpdate.h"
#include "VornKit/model/WordInsert.h"
#include "VornKit/model/WordProgress.h"
#include "VornKit/model/WordProgressUpdate.h"
#include "VornKit/model/WordStatusUpdate.h"
#include "VornKit/review/Milestone.h"
#include "VornKit/widget/WidgetSnapshot.h"
#include "fuzz/FuzzCheck.h"

namespace {

using Records =
    std::tuple<vorn::Word, vorn::WordProgress, vorn::Review, vorn::UserSettings, vorn::Milestone,
               vorn::WidgetSnapshot, vorn::StarterPack, vorn::StarterWord, vorn::Meaning,
               vorn::Example, vorn::Collocation, vorn::Morpheme, vorn::NotificationTime,
               vorn::ReviewInsert, vorn::WordInsert, vorn::WordAIUpdate, vorn::WordProgressUpdate,
               vorn::UserSettingsUpdate, vorn::WordStatusUpdate>;
constexpr std::size_t recordCount = std::tuple_size_v<Records>;

template <std::size_t... I>
void roundTripOne(std::size_t index, std::string_view json, platform::json::DateForm form,
                  std::index_sequence<I...>) {
  ((index == I ? vorn::fuzz::checkRoundTrip<std::tuple_element_t<I, Records>>(json, form) : void()),
   ...);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t index = data[0] % recordCount;
  const auto form = (data[0] / recordCount) % 2 == 0 ? platform::json::DateForm::iso8601
                                                     : platform::json::DateForm::secondsSince2001;
  roundTripOne(index, vorn::fuzz::bytes(data + 1, size - 1), form,
               std::make_index_sequence<recordCount>{});
  return 0;
}
