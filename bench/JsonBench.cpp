// Cost of the JSON coding helpers themselves, on records shaped like enriched saved words
// (twenty keys, four nested lists, optionals, an enum, ids and dates), about 8 MB for 5000.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/foundation/Json.h"

namespace bench {

using platform::json::Object;
using platform::json::Writer;

enum class Status { pending, ready };
std::string_view rawValue(Status s) { return s == Status::ready ? "ready" : "pending_ai"; }
std::optional<Status> fromRawValue(std::type_identity<Status>, std::string_view raw) {
  if (raw == "ready") return Status::ready;
  if (raw == "pending_ai") return Status::pending;
  return std::nullopt;
}

struct Pair {
  std::string en, zh;
  std::optional<std::string> audio;
  static Pair fromJSON(const Object& o) {
    return {o.required<std::string>("en"), o.required<std::string>("zh"),
            o.optional<std::string>("audio_url")};
  }
  void toJSON(Writer& w) const {
    w.field("en", en);
    w.field("zh", zh);
    w.field("audio_url", audio);
  }
};

struct Sense {
  std::string pos, zh, en;
  static Sense fromJSON(const Object& o) {
    return {o.required<std::string>("pos"), o.required<std::string>("zh"),
            o.required<std::string>("en")};
  }
  void toJSON(Writer& w) const {
    w.field("pos", pos);
    w.field("zh", zh);
    w.field("en", en);
  }
};

struct Entry {
  platform::Uuid id, userId;
  std::string text, rawText;
  std::optional<std::string> sentence, url, app, gist, ipaUk, ipaUs, audio;
  std::vector<Sense> meanings;
  std::vector<Pair> collocations, examples, morphemes;
  std::optional<std::string> provider;
  std::optional<platform::Date> generatedAt;
  Status status = Status::ready;
  platform::Date createdAt, updatedAt;

  static Entry fromJSON(const Object& o) {
    return {o.required<platform::Uuid>("id"),
            o.required<platform::Uuid>("user_id"),
            o.required<std::string>("text"),
            o.required<std::string>("raw_text"),
            o.optional<std::string>("original_sentence"),
            o.optional<std::string>("source_url"),
            o.optional<std::string>("source_app"),
            o.optional<std::string>("gist"),
            o.optional<std::string>("ipa_uk"),
            o.optional<std::string>("ipa_us"),
            o.optional<std::string>("audio_url"),
            o.required<std::vector<Sense>>("meanings"),
            o.listOrEmpty<Pair>("collocations"),
            o.required<std::vector<Pair>>("example_sentences"),
            o.listOrEmpty<Pair>("morphemes"),
            o.optional<std::string>("ai_provider"),
            o.optional<platform::Date>("ai_generated_at"),
            o.required<Status>("status"),
            o.required<platform::Date>("created_at"),
            o.required<platform::Date>("updated_at")};
  }
  void toJSON(Writer& w) const {
    w.field("id", id);
    w.field("user_id", userId);
    w.field("text", text);
    w.field("raw_text", rawText);
    w.field("original_sentence", sentence);
    w.field("source_url", url);
    w.field("source_app", app);
    w.field("gist", gist);
    w.field("ipa_uk", ipaUk);
    w.field("ipa_us", ipaUs);
    w.field("audio_url", audio);
    w.field("meanings", meanings);
    w.field("collocations", collocations);
    w.field("example_sentences", examples);
    w.field("morphemes", morphemes);
    w.field("ai_provider", provider);
    w.field("ai_generated_at", generatedAt);
    w.field("status", status);
    w.field("created_at", createdAt);
    w.field("updated_at", updatedAt);
  }
};

std::vector<Entry> makeEntries(std::size_t count) {
  std::vector<Entry> entries;
  entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    Entry e;
    e.id = platform::Uuid::random();
    e.userId = platform::Uuid::random();
    e.text = "perseverance" + n;
    e.rawText = "Perseverance" + n;
    e.sentence = "Her perseverance in the face of repeated setbacks finally paid off last spring.";
    e.url = "https://example.com/articles/" + n + "/the-long-road-to-success";
    e.app = "com.example.reader";
    e.gist =
        "坚持不懈地努力，即使遇到困难也不放弃；persistence in doing something despite difficulty.";
    e.ipaUk = "/ˌpɜːsɪˈvɪərəns/";
    e.ipaUs = "/ˌpɝːsəˈvɪrəns/";
    e.audio = "audio/words/" + n + ".mp3";
    for (int m = 0; m < 2; ++m)
      e.meanings.push_back({"noun", "毅力；坚持不懈；不屈不挠的精神",
                            "continued effort to do or achieve something despite difficulties"});
    for (int c = 0; c < 2; ++c)
      e.collocations.push_back({"show great perseverance", "表现出极大的毅力", {}});
    for (int x = 0; x < 2; ++x)
      e.examples.push_back(
          {"Through sheer perseverance she became one of the best players in the country.",
           "凭借纯粹的毅力，她成为了全国最好的选手之一。", "audio/examples/" + n + ".mp3"});
    for (int p = 0; p < 2; ++p) e.morphemes.push_back({"per", "完全，贯穿", {}});
    e.provider = "model-large-2024";
    e.generatedAt = platform::Date{730000000.123 + static_cast<double>(i)};
    e.createdAt = platform::Date{729000000.5 + static_cast<double>(i)};
    e.updatedAt = platform::Date{731000000.25 + static_cast<double>(i)};
    entries.push_back(std::move(e));
  }
  return entries;
}

void decodeEntries(benchmark::State& state, platform::json::DateForm form) {
  const std::string json = platform::json::encode(makeEntries(5000), form);
  (void)platform::json::decode<std::vector<Entry>>(json, form);  // the thread's parser grows once
  for (auto _ : state) {
    auto entries = platform::json::decode<std::vector<Entry>>(json, form);
    benchmark::DoNotOptimize(entries.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
  state.counters["MB"] = static_cast<double>(json.size()) / 1e6;
}

void encodeEntries(benchmark::State& state, platform::json::DateForm form) {
  const auto entries = makeEntries(5000);
  std::size_t bytes = 0;
  (void)platform::json::encode(entries, form);
  for (auto _ : state) {
    auto json = platform::json::encode(entries, form);
    bytes = json.size();
    benchmark::DoNotOptimize(json.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

BENCHMARK_CAPTURE(decodeEntries, iso, platform::json::DateForm::iso8601)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeEntries, seconds, platform::json::DateForm::secondsSince2001)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encodeEntries, iso, platform::json::DateForm::iso8601)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encodeEntries, seconds, platform::json::DateForm::secondsSince2001)
    ->Unit(benchmark::kMillisecond);

}  // namespace bench
