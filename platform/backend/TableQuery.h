#pragma once

// The table query client: one request to "/rest/v1/<table>", built step by step in the order the
// caller names its parts (query items keep that order), then run.
//
//     auto rows = co_await client->from("word_progress")
//                     .select("*, words!inner(status)")
//                     .eq("words.status", "ready")
//                     .lt("due_at", isoText)
//                     .order("due_at", {.ascending = true})
//                     .limit(50)
//                     .execute<std::vector<WordProgress>>();
//
// Filter values are sent exactly as given (percent-encoded, never quoted), so no value can add a
// filter or change the query. Bodies are encoded when the mutation is named (an EncodingError is
// thrown there, before anything is sent), with dates as ISO 8601 UTC text. Running a request
// throws the HTTP client's errors, BackendError for an error answer and json::DecodingError for
// an answer that does not decode.

#include "platform/backend/BackendClient.h"
#include "platform/backend/BackendRequest.h"
#include "platform/backend/JsonAnswer.h"
#include "platform/concurrency/Task.h"
#include "platform/http/HttpResponse.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::backend {

// The "return=" preference of a write.
enum class Returning {
  unspecified,     // no preference: the server's default (minimal)
  minimal,         // return=minimal
  representation,  // return=representation: the written rows come back
};

struct OrderOptions {
  bool ascending = true;
  bool nullsFirst = false;
};

class TableQuery {
 public:
  TableQuery(std::shared_ptr<BackendClient> client, std::string table);

  // The column list, embedded resources allowed ("*, words!inner(status)"); white space
  // outside double quotes is dropped. After a write it asks for the written rows back.
  TableQuery& select(std::string_view columns = "*");

  // Writes. `value` is any JSON-encodable value: a record or a list of records.
  template <class T>
  TableQuery& insert(const T& value, Returning returning = Returning::unspecified) {
    return write("POST", encodeBody(value), returning);
  }
  // `onConflict`: the comma-separated columns of the unique constraint.
  template <class T>
  TableQuery& upsert(const T& value, std::string onConflict, bool ignoreDuplicates = false,
                     Returning returning = Returning::representation) {
    write("POST", encodeBody(value), returning);
    return setUpsert(std::move(onConflict), ignoreDuplicates);
  }
  template <class T>
  TableQuery& update(const T& value, Returning returning = Returning::representation) {
    return write("PATCH", encodeBody(value), returning);
  }
  TableQuery& delete_(Returning returning = Returning::representation);

  // Filters: `column=eq.<value>`, `column=lt.<value>`, `column=is.<value>` (`value` one of
  // "null", "true", "false"); the column may name an embedded resource's ("words.status").
  TableQuery& eq(std::string_view column, std::string_view value);
  TableQuery& lt(std::string_view column, std::string_view value);
  TableQuery& is(std::string_view column, std::string_view value);

  // `order=<column>.asc|desc.nullsfirst|nullslast`; a second call adds a further sort key.
  TableQuery& order(std::string_view column, OrderOptions options = {});
  TableQuery& limit(std::int64_t count);
  // The rows at positions `from` through `to`, both inclusive: `offset=from&limit=to-from+1`.
  TableQuery& range(std::int64_t from, std::int64_t to);
  // Asks for the one row as an object; the server answers 406 unless exactly one row results.
  TableQuery& single();

  // The request as it would be sent.
  BackendRequest request() const;

  // Runs the request and decodes the JSON answer as T.
  template <class T>
  Task<T> execute() const {
    return decodeJSONAnswer<T>(run());
  }
  // Runs the request and ignores the answer's body.
  Task<void> executeDiscardingBody() const;
  // Runs the request; the response of a 2xx status.
  Task<http::HttpResponse> run() const;

 private:
  template <class T>
  static std::string encodeBody(const T& value) {
    return json::encode(value, json::DateForm::iso8601);
  }
  TableQuery& write(std::string method, std::string body, Returning returning);
  TableQuery& setUpsert(std::string onConflict, bool ignoreDuplicates);
  TableQuery& setItem(std::string name, std::string value);

  std::shared_ptr<BackendClient> client_;
  std::string table_;
  std::string method_ = "GET";
  std::optional<std::string> body_;
  std::vector<QueryItem> query_;
  Returning returning_ = Returning::unspecified;
  std::optional<std::string> resolution_;
  bool single_ = false;
};

}  // namespace platform::backend
