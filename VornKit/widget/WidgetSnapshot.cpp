#include "VornKit/widget/WidgetSnapshot.h"

#include <algorithm>
#include <utility>

namespace vorn {

namespace {

// The writer of the snapshot keeps at most this many senses and examples.
constexpr std::size_t kFocusWordListLimit = 2;

std::string glossFor(const Word& word) {
  if (word.gist && !word.gist->empty()) return *word.gist;
  if (!word.meanings.empty()) return word.meanings.front().zh;
  return {};
}

template <class Out, class In, class Convert>
std::vector<Out> firstFew(const std::vector<In>& list, Convert convert) {
  std::vector<Out> out;
  const std::size_t count = std::min(list.size(), kFocusWordListLimit);
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) out.push_back(convert(list[i]));
  return out;
}

}  // namespace

// ---- Sense, Example ------------------------------------------------------------------------

WidgetSnapshot::FocusWord::Sense::Sense(std::string pos, std::string zh)
    : pos(std::move(pos)), zh(std::move(zh)) {}

WidgetSnapshot::FocusWord::Sense WidgetSnapshot::FocusWord::Sense::fromJSON(
    const platform::json::Object& object) {
  auto pos = object.required<std::string>("pos");
  auto zh = object.required<std::string>("zh");
  return Sense(std::move(pos), std::move(zh));
}

void WidgetSnapshot::FocusWord::Sense::toJSON(platform::json::Writer& writer) const {
  writer.field("pos", pos);
  writer.field("zh", zh);
}

WidgetSnapshot::FocusWord::Example::Example(std::string en, std::string zh)
    : en(std::move(en)), zh(std::move(zh)) {}

WidgetSnapshot::FocusWord::Example WidgetSnapshot::FocusWord::Example::fromJSON(
    const platform::json::Object& object) {
  auto en = object.required<std::string>("en");
  auto zh = object.required<std::string>("zh");
  return Example(std::move(en), std::move(zh));
}

void WidgetSnapshot::FocusWord::Example::toJSON(platform::json::Writer& writer) const {
  writer.field("en", en);
  writer.field("zh", zh);
}

// ---- FocusWord -----------------------------------------------------------------------------

WidgetSnapshot::FocusWord::FocusWord(std::string text, std::optional<std::string> ipaUk,
                                     std::optional<std::string> ipaUs, std::string gloss,
                                     std::vector<Sense> senses, std::vector<Example> examples)
    : text(std::move(text)),
      ipaUk(std::move(ipaUk)),
      ipaUs(std::move(ipaUs)),
      gloss(std::move(gloss)),
      senses(std::move(senses)),
      examples(std::move(examples)) {}

WidgetSnapshot::FocusWord::FocusWord(const Word& word)
    : FocusWord(word.text, word.ipaUk, word.ipaUs, glossFor(word),
                firstFew<Sense>(word.meanings, [](const Meaning& m) { return Sense(m.pos, m.zh); }),
                firstFew<Example>(word.exampleSentences,
                                  [](const vorn::Example& e) { return Example(e.en, e.zh); })) {}

WidgetSnapshot::FocusWord WidgetSnapshot::FocusWord::fromJSON(
    const platform::json::Object& object) {
  // Read in field order so the first failing key is the one reported.
  auto text = object.required<std::string>("text");
  auto ipaUk = object.optional<std::string>("ipaUk");
  auto ipaUs = object.optional<std::string>("ipaUs");
  auto gloss = object.required<std::string>("gloss");
  auto senses = object.required<std::vector<Sense>>("senses");
  auto examples = object.required<std::vector<Example>>("examples");
  return FocusWord(std::move(text), std::move(ipaUk), std::move(ipaUs), std::move(gloss),
                   std::move(senses), std::move(examples));
}

void WidgetSnapshot::FocusWord::toJSON(platform::json::Writer& writer) const {
  writer.field("text", text);
  writer.field("ipaUk", ipaUk);
  writer.field("ipaUs", ipaUs);
  writer.field("gloss", gloss);
  writer.field("senses", senses);
  writer.field("examples", examples);
}

// ---- WidgetSnapshot ------------------------------------------------------------------------

WidgetSnapshot::WidgetSnapshot(std::int64_t todayDueCount, std::int64_t streakDays,
                               std::int64_t todayReviewed, std::int64_t todayTotal,
                               std::optional<FocusWord> focusWord, platform::Date generatedAt)
    : todayDueCount(todayDueCount),
      streakDays(streakDays),
      todayReviewed(todayReviewed),
      todayTotal(todayTotal),
      focusWord(std::move(focusWord)),
      generatedAt(generatedAt) {}

WidgetSnapshot WidgetSnapshot::empty(platform::Date at) {
  return WidgetSnapshot(0, 0, 0, 0, std::nullopt, at);
}

WidgetSnapshot WidgetSnapshot::fromJSON(const platform::json::Object& object) {
  const auto todayDueCount = object.required<std::int64_t>("todayDueCount");
  const auto streakDays = object.required<std::int64_t>("streakDays");
  const auto todayReviewed = object.required<std::int64_t>("todayReviewed");
  const auto todayTotal = object.required<std::int64_t>("todayTotal");
  auto focusWord = object.optional<FocusWord>("focusWord");
  const auto generatedAt = object.required<platform::Date>("generatedAt");
  return WidgetSnapshot(todayDueCount, streakDays, todayReviewed, todayTotal, std::move(focusWord),
                        generatedAt);
}

void WidgetSnapshot::toJSON(platform::json::Writer& writer) const {
  writer.field("todayDueCount", todayDueCount);
  writer.field("streakDays", streakDays);
  writer.field("todayReviewed", todayReviewed);
  writer.field("todayTotal", todayTotal);
  writer.field("focusWord", focusWord);
  writer.field("generatedAt", generatedAt);
}

}  // namespace vorn
