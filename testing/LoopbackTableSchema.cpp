#include "testing/LoopbackTableSchema.h"

namespace platform::testing {
namespace {

using T = ColumnType;
using D = ColumnDefault;

ColumnSchema column(std::string name, ColumnType type, bool notNull = false) {
  return {std::move(name), type, notNull};
}
ColumnSchema filled(std::string name, ColumnType type, ColumnDefault fill,
                    std::string defaultJSON = "null") {
  return {std::move(name), type, true, fill, std::move(defaultJSON)};
}

std::vector<TableSchema> makeSchemas() {
  return {
      {"words",
       {filled("id", T::uuid, D::randomUuid),
        column("user_id", T::uuid, true),
        column("text", T::text, true),
        column("raw_text", T::text, true),
        column("original_sentence", T::text),
        column("source_url", T::text),
        column("source_app", T::text),
        column("gist", T::text),
        column("ipa_uk", T::text),
        column("ipa_us", T::text),
        column("audio_url", T::text),
        filled("meanings", T::json, D::value, "[]"),
        filled("collocations", T::json, D::value, "[]"),
        filled("example_sentences", T::json, D::value, "[]"),
        filled("morphemes", T::json, D::value, "[]"),
        filled("status", T::text, D::value, "\"pending_ai\""),
        column("ai_provider", T::text),
        column("ai_generated_at", T::timestamptz),
        filled("created_at", T::timestamptz, D::now),
        filled("updated_at", T::timestamptz, D::now)},
       {{"id"}, {"user_id", "text"}},
       {}},
      {"word_progress",
       {column("word_id", T::uuid, true), column("user_id", T::uuid, true),
        filled("ease_factor", T::number, D::value, "2.5"),
        filled("interval_days", T::integer, D::value, "0"),
        filled("repetitions", T::integer, D::value, "0"), filled("due_at", T::timestamptz, D::now),
        column("last_reviewed_at", T::timestamptz),
        filled("total_reviews", T::integer, D::value, "0"),
        filled("correct_reviews", T::integer, D::value, "0"), column("stability", T::number),
        column("difficulty", T::number), filled("fsrs_state", T::integer, D::value, "0"),
        filled("lapses", T::integer, D::value, "0"), filled("created_at", T::timestamptz, D::now),
        filled("updated_at", T::timestamptz, D::now)},
       {{"word_id"}},
       {{"word_id", "words", "id"}}},
      {"reviews",
       {filled("id", T::uuid, D::randomUuid), column("word_id", T::uuid, true),
        column("user_id", T::uuid, true), filled("reviewed_at", T::timestamptz, D::now),
        column("mode", T::text, true), column("input", T::text),
        column("correct", T::boolean, true), column("rating", T::integer, true),
        column("response_time_ms", T::integer)},
       {{"id"}},
       {{"word_id", "words", "id"}}},
      {"user_settings",
       {column("user_id", T::uuid, true), filled("notification_times", T::json, D::value, "[]"),
        filled("review_modes_enabled", T::json, D::value, R"(["dictation","listen","fill_blank"])"),
        filled("daily_new_word_limit", T::integer, D::value, "20"),
        filled("audio_accent", T::text, D::value, "\"us\""),
        filled("custom_review_lines", T::json, D::value, "[]"),
        filled("onboarded", T::boolean, D::value, "false"),
        filled("created_at", T::timestamptz, D::now), filled("updated_at", T::timestamptz, D::now)},
       {{"user_id"}},
       {}},
      {"milestones",
       {filled("id", T::uuid, D::randomUuid), column("user_id", T::uuid, true),
        column("kind", T::text, true), column("metric", T::text, true),
        column("target", T::integer, true), column("name", T::text, true),
        column("achieved_at", T::timestamptz), filled("created_at", T::timestamptz, D::now)},
       {{"id"}},
       {}},
      {"feedback",
       {filled("id", T::uuid, D::randomUuid), column("user_id", T::uuid, true),
        column("category", T::text), column("text", T::text, true),
        filled("image_paths", T::json, D::value, "[]"), column("app_version", T::text),
        column("os_version", T::text), column("platform", T::text),
        filled("created_at", T::timestamptz, D::now)},
       {{"id"}},
       {}},
  };
}

}  // namespace

int TableSchema::columnIndex(const std::string& name) const {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

const std::vector<TableSchema>& kitTableSchemas() {
  static const std::vector<TableSchema> schemas = makeSchemas();
  return schemas;
}

const char* typeName(ColumnType type) {
  switch (type) {
    case ColumnType::uuid: return "uuid";
    case ColumnType::text: return "text";
    case ColumnType::timestamptz: return "timestamp with time zone";
    case ColumnType::integer: return "integer";
    case ColumnType::number: return "double precision";
    case ColumnType::boolean: return "boolean";
    case ColumnType::json: return "jsonb";
  }
  return "unknown";
}

}  // namespace platform::testing
