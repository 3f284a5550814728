#include "platform/backend/TableQuery.h"

#include <utility>

namespace platform::backend {
namespace {

// Drops white space outside double quotes, as the server would not read it.
std::string compactColumns(std::string_view columns) {
  std::string out;
  bool quoted = false;
  for (const char c : columns) {
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) continue;
    out += c;
  }
  return out;
}

}  // namespace

TableQuery::TableQuery(std::shared_ptr<BackendClient> client, std::string table)
    : client_(std::move(client)), table_(std::move(table)) {}

TableQuery& TableQuery::select(std::string_view columns) {
  setItem("select", compactColumns(columns));
  if (method_ != "GET") returning_ = Returning::representation;
  return *this;
}

TableQuery& TableQuery::write(std::string method, std::string body, Returning returning) {
  method_ = std::move(method);
  body_ = std::move(body);
  returning_ = returning;
  return *this;
}

TableQuery& TableQuery::setUpsert(std::string onConflict, bool ignoreDuplicates) {
  resolution_ = ignoreDuplicates ? "resolution=ignore-duplicates" : "resolution=merge-duplicates";
  if (!onConflict.empty()) setItem("on_conflict", compactColumns(onConflict));
  return *this;
}

TableQuery& TableQuery::delete_(Returning returning) {
  method_ = "DELETE";
  body_.reset();
  returning_ = returning;
  return *this;
}

TableQuery& TableQuery::eq(std::string_view column, std::string_view value) {
  query_.push_back({std::string(column), "eq." + std::string(value)});
  return *this;
}

TableQuery& TableQuery::lt(std::string_view column, std::string_view value) {
  query_.push_back({std::string(column), "lt." + std::string(value)});
  return *this;
}

TableQuery& TableQuery::is(std::string_view column, std::string_view value) {
  query_.push_back({std::string(column), "is." + std::string(value)});
  return *this;
}

TableQuery& TableQuery::order(std::string_view column, OrderOptions options) {
  std::string term = std::string(column) + (options.ascending ? ".asc" : ".desc") +
                     (options.nullsFirst ? ".nullsfirst" : ".nullslast");
  for (auto& item : query_) {
    if (item.name == "order") {
      item.value += "," + term;
      return *this;
    }
  }
  query_.push_back({"order", std::move(term)});
  return *this;
}

TableQuery& TableQuery::limit(std::int64_t count) {
  return setItem("limit", std::to_string(count));
}

TableQuery& TableQuery::range(std::int64_t from, std::int64_t to) {
  setItem("offset", std::to_string(from));
  return setItem("limit", std::to_string(to - from + 1));
}

TableQuery& TableQuery::single() {
  single_ = true;
  return *this;
}

TableQuery& TableQuery::setItem(std::string name, std::string value) {
  for (auto& item : query_) {
    if (item.name == name) {
      item.value = std::move(value);
      return *this;
    }
  }
  query_.push_back({std::move(name), std::move(value)});
  return *this;
}

BackendRequest TableQuery::request() const {
  BackendRequest request;
  request.method = method_;
  request.service = "rest/v1";
  request.path = {table_};
  request.query = query_;
  request.body = body_;
  std::string prefer;
  const auto addPreference = [&](std::string_view preference) {
    if (!prefer.empty()) prefer += ',';
    prefer += preference;
  };
  if (resolution_) addPreference(*resolution_);
  if (returning_ == Returning::representation) addPreference("return=representation");
  if (returning_ == Returning::minimal) addPreference("return=minimal");
  if (!prefer.empty()) request.headers.emplace_back("Prefer", prefer);
  request.headers.emplace_back("Accept",
                               single_ ? "application/vnd.pgrst.object+json" : "application/json");
  return request;
}

namespace {

// Free coroutines over values: a query may be a temporary that is gone before the task runs.
Task<http::HttpResponse> runRequest(std::shared_ptr<BackendClient> client, BackendRequest request) {
  auto pending = client->performChecked(std::move(request));
  co_return co_await std::move(pending);
}

Task<void> discardBody(Task<http::HttpResponse> pending) { co_await std::move(pending); }

}  // namespace

Task<http::HttpResponse> TableQuery::run() const { return runRequest(client_, request()); }

Task<void> TableQuery::executeDiscardingBody() const { return discardBody(run()); }

}  // namespace platform::backend
