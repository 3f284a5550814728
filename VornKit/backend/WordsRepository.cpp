#include "VornKit/backend/WordsRepository.h"

#include "VornKit/backend/DatabaseCall.h"
#include "VornKit/backend/Paging.h"
#include "VornKit/model/WordStatusUpdate.h"
#include "platform/backend/TableQuery.h"
#include "platform/foundation/Text.h"

namespace vorn {
namespace {

using platform::Task;
using platform::backend::BackendClient;
using platform::backend::Returning;
using Client = std::shared_ptr<BackendClient>;

constexpr const char* table = "words";

struct PayloadWithUser {
  const WordInsert& insert;
  std::string userId;

  void toJSON(platform::json::Writer& w) const {
    w.field("text", insert.text);
    w.field("raw_text", insert.rawText);
    w.field("original_sentence", insert.originalSentence);
    w.field("source_url", insert.sourceUrl);
    w.field("source_app", insert.sourceApp);
    w.field("user_id", userId);
  }
};

struct StarterWordRow {
  std::string text;
  const StarterWord& word;
  platform::Date aiGeneratedAt;
  const std::string& userId;

  void toJSON(platform::json::Writer& w) const {
    w.field("text", text);
    w.field("raw_text", word.rawText);
    w.field("original_sentence", word.originalSentence);
    w.field("gist", word.gist);
    w.field("ipa_uk", word.ipaUk);
    w.field("ipa_us", word.ipaUs);
    w.field("meanings", word.meanings);
    w.field("collocations", word.collocations);
    w.field("example_sentences", word.exampleSentences);
    w.field("morphemes", word.morphemes);
    w.field("status", WordStatus::ready);
    w.field("ai_provider", std::string_view("deepseek-chat"));
    w.field("ai_generated_at", aiGeneratedAt);
    w.field("user_id", userId);
  }
};

Task<std::vector<Word>> listOf(Client supabase, std::int64_t maxRows) {
  auto page = [supabase](std::int64_t from, std::int64_t to) {
    return supabase->from(table)
        .select("*")
        .order("created_at", {.ascending = false})
        .range(from, to)
        .execute<std::vector<Word>>();
  };
  auto pending = readAllRows<Word>(
      maxRows, std::move(page),
      "[Words] list 撞 maxRows=" + std::to_string(maxRows) + " 截断;列表可能不全。");
  co_return co_await std::move(pending);
}

Task<std::optional<Word>> getOf(Client supabase, platform::Uuid id) {
  const auto query = supabase->from(table).select("*").eq("id", id.lowercaseString()).limit(1);
  auto rows = co_await query.execute<std::vector<Word>>();
  if (rows.empty()) co_return std::nullopt;
  co_return std::move(rows.front());
}

Task<Word> insertOf(Client supabase, WordInsert insert, platform::Uuid userId) {
  const PayloadWithUser payload{insert, userId.lowercaseString()};
  const auto query =
      supabase->from(table).insert(payload, Returning::representation).select("*").single();
  co_return co_await query.execute<Word>();
}

Task<std::vector<Word>> importOf(Client supabase, std::vector<StarterWord> words,
                                 platform::Uuid userId, const platform::Clock& clock) {
  if (words.empty()) co_return std::vector<Word>{};
  const std::string user = userId.lowercaseString();
  std::vector<StarterWordRow> rows;
  rows.reserve(words.size());
  for (const auto& word : words) {
    rows.push_back(
        {platform::text::trimmingWhitespacesAndNewlines(platform::text::lowercased(word.text)),
         word, clock.now(), user});
  }
  const auto query = supabase->from(table)
                         .upsert(rows, "user_id,text", true, Returning::representation)
                         .select("*");
  co_return co_await query.execute<std::vector<Word>>();
}

template <class Body>
Task<void> updateOf(Client supabase, platform::Uuid wordId, Body body) {
  const auto query = supabase->from(table)
                         .update(body, Returning::representation)
                         .eq("id", wordId.lowercaseString());
  co_await query.executeDiscardingBody();
}

Task<void> deleteOf(Client supabase, platform::Uuid wordId) {
  const auto query =
      supabase->from(table).delete_(Returning::representation).eq("id", wordId.lowercaseString());
  co_await query.executeDiscardingBody();
}

}  // namespace

Task<std::vector<Word>> WordsRepository::list(std::int64_t maxRows) const {
  return databaseCall(listOf(supabase, maxRows));
}

Task<std::optional<Word>> WordsRepository::get(platform::Uuid id) const {
  return databaseCall(getOf(supabase, id));
}

Task<Word> WordsRepository::insertWithUserId(const WordInsert& insert,
                                             platform::Uuid userId) const {
  return databaseCall(insertOf(supabase, insert, userId));
}

Task<std::vector<Word>> WordsRepository::importStarterWords(const std::vector<StarterWord>& words,
                                                            platform::Uuid userId,
                                                            const platform::Clock& clock) const {
  return databaseCall(importOf(supabase, words, userId, clock));
}

Task<void> WordsRepository::applyAIResult(platform::Uuid wordId, const WordAIUpdate& update) const {
  return databaseCall(updateOf(supabase, wordId, update));
}

Task<void> WordsRepository::markFailed(platform::Uuid wordId) const {
  return databaseCall(updateOf(supabase, wordId, WordStatusUpdate{WordStatus::aiFailed}));
}

Task<void> WordsRepository::delete_(platform::Uuid wordId) const {
  return databaseCall(deleteOf(supabase, wordId));
}

}  // namespace vorn
