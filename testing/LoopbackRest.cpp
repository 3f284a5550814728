#include "testing/LoopbackRest.h"

#include "testing/LoopbackTableSchema.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/JsonWriter.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/Uuid.h"

#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <unordered_map>

namespace platform::testing {
namespace {

// ---- Values -----------------------------------------------------------------------------------

struct Cell {
  bool null = true;
  std::string json = "null";  // as the server writes it
  std::string text;           // uuid (lower case) and text columns
  double number = 0;          // integer, number and boolean (0/1) columns
  std::int64_t micros = 0;    // timestamptz: microseconds since 1970
};
using Row = std::vector<Cell>;

struct RestError {
  int status;
  std::string code;
  std::string message;
  std::optional<std::string> details;
  std::optional<std::string> hint;
};

std::string quote(std::string_view text) {
  json::Writer writer(json::DateForm::iso8601);
  writer.string(text);
  return writer.take();
}

[[noreturn]] void invalidInput(ColumnType type, std::string_view text) {
  const bool time = type == ColumnType::timestamptz;
  throw RestError{
      400,
      time ? "22007" : "22P02",
      std::string("invalid input syntax for type ") + typeName(type) + ": " + quote(text),
      {},
      {}};
}

std::int64_t microsOf(Date date) {
  return std::llround(date.secondsSinceReferenceDate * 1e6) +
         static_cast<std::int64_t>(Date::unixEpochOffset) * 1'000'000;
}

// Microseconds, as the database keeps them.
Cell timestampCell(Date date) {
  Cell cell;
  cell.null = false;
  cell.micros = microsOf(date);
  cell.json = quote(databaseTimestamp(date));
  return cell;
}

// Filter and body text of a value, read as the column's type.
Cell cellFromText(const ColumnSchema& column, std::string_view text) {
  Cell cell;
  cell.null = false;
  switch (column.type) {
    case ColumnType::uuid: {
      const auto id = Uuid::parse(text);
      if (!id) invalidInput(column.type, text);
      cell.text = id->lowercaseString();
      cell.json = quote(cell.text);
      break;
    }
    case ColumnType::text:
      cell.text = std::string(text);
      cell.json = quote(text);
      break;
    case ColumnType::timestamptz: {
      const auto date = parseIso8601(text);
      if (!date) invalidInput(column.type, text);
      cell = timestampCell(*date);
      break;
    }
    case ColumnType::integer:
    case ColumnType::number: {
      const std::string copy(text);
      char* end = nullptr;
      cell.number = std::strtod(copy.c_str(), &end);
      if (copy.empty() || *end != '\0' ||
          (column.type == ColumnType::integer && cell.number != std::floor(cell.number))) {
        invalidInput(column.type, text);
      }
      cell.json = copy;
      break;
    }
    case ColumnType::boolean:
      if (text != "true" && text != "false") invalidInput(column.type, text);
      cell.number = text == "true" ? 1 : 0;
      cell.json = std::string(text);
      break;
    case ColumnType::json:
      throw RestError{400, "42883", "operator does not exist: jsonb = unknown", {}, {}};
  }
  return cell;
}

Cell cellFromJSON(const ColumnSchema& column, simdjson::dom::element value) {
  using simdjson::dom::element_type;
  const auto type = value.type();
  if (type == element_type::NULL_VALUE) return Cell{};
  if (column.type == ColumnType::json) {
    Cell cell;
    cell.null = false;
    cell.json = simdjson::minify(value);
    return cell;
  }
  const std::string minified = simdjson::minify(value);
  switch (column.type) {
    case ColumnType::uuid:
    case ColumnType::text:
    case ColumnType::timestamptz:
      if (type != element_type::STRING) invalidInput(column.type, minified);
      return cellFromText(column, std::string_view(value.get_string().value()));
    case ColumnType::integer:
      if (type != element_type::INT64 && type != element_type::UINT64)
        invalidInput(column.type, minified);
      return cellFromText(column, minified);
    case ColumnType::number:
      if (type != element_type::INT64 && type != element_type::UINT64 &&
          type != element_type::DOUBLE) {
        invalidInput(column.type, minified);
      }
      return cellFromText(column, minified);
    case ColumnType::boolean:
      if (type != element_type::BOOL) invalidInput(column.type, minified);
      return cellFromText(column, minified);
    case ColumnType::json: break;
  }
  return Cell{};
}

// Orders two cells of one column; nulls are placed by the caller.
int compareCells(const Cell& a, const Cell& b, ColumnType type) {
  switch (type) {
    case ColumnType::uuid:
    case ColumnType::text: return a.text.compare(b.text) < 0 ? -1 : (a.text == b.text ? 0 : 1);
    case ColumnType::timestamptz: return a.micros < b.micros ? -1 : (a.micros == b.micros ? 0 : 1);
    case ColumnType::integer:
    case ColumnType::number:
    case ColumnType::boolean: return a.number < b.number ? -1 : (a.number == b.number ? 0 : 1);
    case ColumnType::json: return a.json.compare(b.json) < 0 ? -1 : (a.json == b.json ? 0 : 1);
  }
  return 0;
}

// ---- Requests ---------------------------------------------------------------------------------

struct SelectItem {
  std::string name;  // a column, "*", or the embedded table
  bool embed = false;
  bool inner = false;
  std::vector<SelectItem> children;
};

struct Filter {
  std::string embed;  // empty for the table itself
  std::string column;
  std::string op;
  std::string value;
};

struct OrderTerm {
  std::string column;
  bool ascending = true;
  bool nullsFirst = false;
};

struct Query {
  std::vector<SelectItem> select;
  std::vector<Filter> filters;
  std::vector<OrderTerm> order;
  std::optional<std::int64_t> limit;
  std::int64_t offset = 0;
  std::optional<std::vector<std::string>> onConflict;
};

std::vector<std::string> splitTopLevel(std::string_view text, char separator) {
  std::vector<std::string> parts;
  int depth = 0;
  std::string current;
  for (const char c : text) {
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == separator && depth == 0) {
      parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  parts.push_back(current);
  return parts;
}

[[noreturn]] void parseFailure(std::string message) {
  throw RestError{400, "PGRST100", std::move(message), {}, {}};
}

std::vector<SelectItem> parseSelect(std::string_view text) {
  std::vector<SelectItem> items;
  for (auto& part : splitTopLevel(text, ',')) {
    if (part.empty()) parseFailure("failed to parse select parameter (" + std::string(text) + ")");
    SelectItem item;
    const auto open = part.find('(');
    if (open == std::string::npos) {
      item.name = part;
    } else {
      if (!part.ends_with(')'))
        parseFailure("failed to parse select parameter (" + std::string(text) + ")");
      std::string head = part.substr(0, open);
      item.embed = true;
      if (const auto bang = head.find('!'); bang != std::string::npos) {
        item.inner = head.substr(bang + 1) == "inner";
        head = head.substr(0, bang);
      }
      item.name = head;
      item.children = parseSelect(std::string_view(part).substr(open + 1, part.size() - open - 2));
    }
    items.push_back(std::move(item));
  }
  return items;
}

std::int64_t parseCount(const std::string& name, const std::string& value) {
  char* end = nullptr;
  const long long count = std::strtoll(value.c_str(), &end, 10);
  if (value.empty() || *end != '\0' || count < 0)
    parseFailure("failed to parse " + name + " parameter (" + value + ")");
  return count;
}

Query parseQuery(const LoopbackRequest& request) {
  Query query;
  query.select = parseSelect("*");
  for (const auto& [name, value] : request.query) {
    if (name == "select") {
      query.select = parseSelect(value);
    } else if (name == "order") {
      for (const auto& term : splitTopLevel(value, ',')) {
        OrderTerm order;
        std::vector<std::string> pieces = splitTopLevel(term, '.');
        order.column = pieces[0];
        bool nullsGiven = false;
        for (std::size_t i = 1; i < pieces.size(); ++i) {
          if (pieces[i] == "asc")
            order.ascending = true;
          else if (pieces[i] == "desc")
            order.ascending = false;
          else if (pieces[i] == "nullsfirst")
            order.nullsFirst = nullsGiven = true;
          else if (pieces[i] == "nullslast")
            (order.nullsFirst = false), nullsGiven = true;
          else
            parseFailure("failed to parse order (" + value + ")");
        }
        if (!nullsGiven) order.nullsFirst = !order.ascending;  // the database's default
        query.order.push_back(order);
      }
    } else if (name == "limit") {
      query.limit = parseCount(name, value);
    } else if (name == "offset") {
      query.offset = parseCount(name, value);
    } else if (name == "on_conflict") {
      query.onConflict = splitTopLevel(value, ',');
    } else if (name == "columns") {
      // Accepted and not needed: every row the kit sends carries all its keys.
    } else {
      Filter filter;
      const auto dot = name.find('.');
      filter.column = dot == std::string::npos ? name : name.substr(dot + 1);
      if (dot != std::string::npos) filter.embed = name.substr(0, dot);
      const auto opEnd = value.find('.');
      if (opEnd == std::string::npos) parseFailure("failed to parse filter (" + value + ")");
      filter.op = value.substr(0, opEnd);
      filter.value = value.substr(opEnd + 1);
      static const std::vector<std::string> operators = {"eq", "neq", "lt", "lte",
                                                         "gt", "gte", "is"};
      if (std::ranges::find(operators, filter.op) == operators.end())
        parseFailure("failed to parse filter (" + value + ")");
      query.filters.push_back(std::move(filter));
    }
  }
  return query;
}

struct Preferences {
  std::string returning = "minimal";
  std::optional<std::string> resolution;
};

Preferences preferencesOf(const LoopbackRequest& request) {
  Preferences preferences;
  for (const auto& [name, value] : request.headers) {
    if (text::lowercased(name) != "prefer") continue;
    for (auto& piece : splitTopLevel(value, ',')) {
      const auto first = piece.find_first_not_of(' ');
      const auto last = piece.find_last_not_of(' ');
      if (first == std::string::npos) continue;
      const std::string item = piece.substr(first, last - first + 1);
      if (item.starts_with("return=")) preferences.returning = item.substr(7);
      if (item.starts_with("resolution=")) preferences.resolution = item.substr(11);
    }
  }
  return preferences;
}

bool wantsSingleObject(const LoopbackRequest& request) {
  const auto accept = request.header("Accept");
  return accept && accept->find("application/vnd.pgrst.object+json") != std::string::npos;
}

}  // namespace

// ---- The service ------------------------------------------------------------------------------

struct LoopbackRest::State {
  struct Table {
    const TableSchema* schema;
    std::vector<Row> rows;
  };

  mutable std::mutex mutex;
  std::map<std::string, Table, std::less<>> tables;
  std::function<Date()> now = [] { return SystemClock::shared().now(); };
  std::size_t maxRows = 1000;
  bool progressForNewWords = false;

  State() {
    for (const auto& schema : kitTableSchemas()) tables.emplace(schema.name, Table{&schema, {}});
  }

  Table& table(std::string_view name) {
    const auto found = tables.find(name);
    if (found == tables.end()) {
      throw RestError{
          404,
          "PGRST205",
          "Could not find the table 'public." + std::string(name) + "' in the schema cache",
          {},
          {}};
    }
    return found->second;
  }

  static int column(const TableSchema& schema, const std::string& name) {
    const int index = schema.columnIndex(name);
    if (index < 0)
      throw RestError{
          400, "42703", "column " + schema.name + "." + name + " does not exist", {}, {}};
    return index;
  }

  // ---- Reading ----

  static bool matches(const TableSchema& schema, const Row& row, const Filter& filter) {
    const int index = column(schema, filter.column);
    const ColumnSchema& columnSchema = schema.columns[static_cast<std::size_t>(index)];
    const Cell& cell = row[static_cast<std::size_t>(index)];
    if (filter.op == "is") {
      if (filter.value == "null") return cell.null;
      if (filter.value == "true" || filter.value == "false")
        return !cell.null && cell.json == filter.value;
      parseFailure("failed to parse filter (is." + filter.value + ")");
    }
    const Cell wanted =
        cellFromText(columnSchema, filter.value);  // fails for bad input even when no row is tested
    if (cell.null) return false;
    const int order = compareCells(cell, wanted, columnSchema.type);
    if (filter.op == "eq") return order == 0;
    if (filter.op == "neq") return order != 0;
    if (filter.op == "lt") return order < 0;
    if (filter.op == "lte") return order <= 0;
    if (filter.op == "gt") return order > 0;
    return order >= 0;
  }

  static void checkFilters(const TableSchema& schema, const std::vector<Filter>& filters) {
    Row probe(schema.columns.size());
    for (const auto& filter : filters) matches(schema, probe, filter);
  }

  const ForeignKeySchema& relation(const TableSchema& schema, const std::string& embed) const {
    for (const auto& key : schema.foreignKeys) {
      if (key.table == embed) return key;
    }
    throw RestError{400,
                    "PGRST200",
                    "Could not find a relationship between '" + schema.name + "' and '" + embed +
                        "' in the schema cache",
                    {},
                    {}};
  }

  std::string render(const TableSchema& schema, const Row& row,
                     const std::vector<SelectItem>& select,
                     const std::map<std::string, std::string>& embedded) const {
    std::string out = "{";
    const auto add = [&](const std::string& key, const std::string& value) {
      if (out.size() > 1) out += ',';
      out += '"' + key + "\":" + value;
    };
    for (const auto& item : select) {
      if (item.embed) {
        add(item.name, embedded.at(item.name));
      } else if (item.name == "*") {
        for (std::size_t i = 0; i < schema.columns.size(); ++i)
          add(schema.columns[i].name, row[i].json);
      } else {
        add(item.name, row[static_cast<std::size_t>(column(schema, item.name))].json);
      }
    }
    return out + "}";
  }

  // The rows of `rows` that pass the embeddings' inner joins, rendered with `select`.
  std::vector<std::string> renderAll(const TableSchema& schema, const std::vector<const Row*>& rows,
                                     const Query& query) {
    struct Embedding {
      const SelectItem* item;
      int localColumn;
      const TableSchema* target;
      std::unordered_map<std::string, const Row*> byKey;
      std::vector<Filter> filters;
    };
    std::vector<Embedding> embeddings;
    for (const auto& item : query.select) {
      if (!item.embed) continue;
      const auto& key = relation(schema, item.name);
      Table& target = table(key.table);
      Embedding embedding{&item, column(schema, key.column), target.schema, {}, {}};
      const int referenced = column(*target.schema, key.referencedColumn);
      for (const auto& row : target.rows)
        embedding.byKey.emplace(row[static_cast<std::size_t>(referenced)].text, &row);
      for (const auto& filter : query.filters) {
        if (filter.embed == item.name) embedding.filters.push_back(filter);
      }
      checkFilters(*target.schema, embedding.filters);
      embeddings.push_back(std::move(embedding));
    }
    for (const auto& filter : query.filters) {
      const bool known =
          filter.embed.empty() || std::ranges::any_of(embeddings, [&](const Embedding& e) {
            return e.item->name == filter.embed;
          });
      if (!known) {
        throw RestError{400,
                        "PGRST108",
                        "'" + filter.embed + "' is not an embedded resource in this request",
                        {},
                        {}};
      }
    }
    std::vector<std::string> out;
    out.reserve(rows.size());
    for (const Row* row : rows) {
      std::map<std::string, std::string> embedded;
      bool keep = true;
      for (const auto& embedding : embeddings) {
        const auto found =
            embedding.byKey.find((*row)[static_cast<std::size_t>(embedding.localColumn)].text);
        const Row* target = found == embedding.byKey.end() ? nullptr : found->second;
        if (target && !std::ranges::all_of(embedding.filters, [&](const Filter& f) {
              return matches(*embedding.target, *target, f);
            })) {
          target = nullptr;
        }
        if (!target && embedding.item->inner) keep = false;
        embedded[embedding.item->name] =
            target ? render(*embedding.target, *target, embedding.item->children, {}) : "null";
      }
      if (keep) out.push_back(render(schema, *row, query.select, embedded));
    }
    return out;
  }

  std::vector<const Row*> filtered(Table& t, const Query& query) const {
    std::vector<Filter> own;
    for (const auto& filter : query.filters) {
      if (filter.embed.empty()) own.push_back(filter);
    }
    checkFilters(*t.schema, own);
    std::vector<const Row*> rows;
    for (const auto& row : t.rows) {
      if (std::ranges::all_of(own, [&](const Filter& f) { return matches(*t.schema, row, f); }))
        rows.push_back(&row);
    }
    return rows;
  }

  void sort(const TableSchema& schema, std::vector<const Row*>& rows,
            const std::vector<OrderTerm>& order) const {
    std::vector<std::pair<int, const OrderTerm*>> terms;
    for (const auto& term : order) terms.emplace_back(column(schema, term.column), &term);
    std::ranges::stable_sort(rows, [&](const Row* a, const Row* b) {
      for (const auto& [index, term] : terms) {
        const Cell& x = (*a)[static_cast<std::size_t>(index)];
        const Cell& y = (*b)[static_cast<std::size_t>(index)];
        if (x.null != y.null) return x.null == term->nullsFirst;
        if (x.null) continue;
        const int c = compareCells(x, y, schema.columns[static_cast<std::size_t>(index)].type);
        if (c != 0) return term->ascending ? c < 0 : c > 0;
      }
      return false;
    });
  }

  static std::string jsonArray(const std::vector<std::string>& rows) {
    std::size_t size = 2;
    for (const auto& row : rows) size += row.size() + 1;
    std::string out;
    out.reserve(size);
    out += '[';
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (i) out += ',';
      out += rows[i];
    }
    return out + ']';
  }

  [[noreturn]] static void singleObjectFailure(std::size_t count) {
    throw RestError{406,
                    "PGRST116",
                    "Cannot coerce the result to a single JSON object",
                    "The result contains " + std::to_string(count) + " rows",
                    {}};
  }

  LoopbackResponse read(Table& t, const LoopbackRequest& request) {
    const Query query = parseQuery(request);
    auto rows = filtered(t, query);
    sort(*t.schema, rows, query.order);
    const bool joins =
        std::ranges::any_of(query.select, [](const SelectItem& item) { return item.inner; });
    if (!joins) {
      // Only the page is rendered; an inner join may drop rows, so it renders all first.
      const auto skip = std::min<std::size_t>(static_cast<std::size_t>(query.offset), rows.size());
      std::size_t take = std::min(rows.size() - skip, maxRows);
      if (query.limit) take = std::min<std::size_t>(take, static_cast<std::size_t>(*query.limit));
      rows = std::vector<const Row*>(rows.begin() + static_cast<std::ptrdiff_t>(skip),
                                     rows.begin() + static_cast<std::ptrdiff_t>(skip + take));
    }
    auto rendered = renderAll(*t.schema, rows, query);
    const std::size_t rendersFrom = joins ? 0 : static_cast<std::size_t>(query.offset);
    const auto first = std::min<std::size_t>(static_cast<std::size_t>(query.offset) - rendersFrom,
                                             rendered.size());
    std::size_t count = rendered.size() - first;
    if (query.limit) count = std::min<std::size_t>(count, static_cast<std::size_t>(*query.limit));
    count = std::min(count, maxRows);
    std::vector<std::string> page(rendered.begin() + static_cast<std::ptrdiff_t>(first),
                                  rendered.begin() + static_cast<std::ptrdiff_t>(first + count));
    LoopbackResponse response;
    const std::size_t position = first + rendersFrom;
    response.headers.emplace_back("Content-Range",
                                  page.empty() ? "*/*"
                                               : std::to_string(position) + "-" +
                                                     std::to_string(position + count - 1) + "/*");
    if (wantsSingleObject(request)) {
      if (page.size() != 1) singleObjectFailure(page.size());
      response.body = page.front();
    } else {
      response.body = jsonArray(page);
    }
    if (request.method == "HEAD") response.body.clear();
    return response;
  }

  // ---- Writing ----

  Row newRow(const TableSchema& schema) const {
    Row row(schema.columns.size());
    for (std::size_t i = 0; i < schema.columns.size(); ++i) {
      const auto& column = schema.columns[i];
      switch (column.fill) {
        case ColumnDefault::none: break;
        case ColumnDefault::randomUuid:
          row[i] = cellFromText(column, Uuid::random().lowercaseString());
          break;
        case ColumnDefault::now: row[i] = timestampCell(now()); break;
        case ColumnDefault::value: {
          simdjson::dom::parser parser;
          row[i] = cellFromJSON(column, parser.parse(column.defaultJSON).value());
          break;
        }
      }
    }
    return row;
  }

  static void checkNotNull(const TableSchema& schema, const Row& row) {
    for (std::size_t i = 0; i < schema.columns.size(); ++i) {
      if (schema.columns[i].notNull && row[i].null) {
        throw RestError{400,
                        "23502",
                        "null value in column \"" + schema.columns[i].name + "\" of relation \"" +
                            schema.name + "\" violates not-null constraint",
                        {},
                        {}};
      }
    }
  }

  void checkReferences(const TableSchema& schema, const Row& row) {
    for (const auto& key : schema.foreignKeys) {
      const Cell& cell = row[static_cast<std::size_t>(column(schema, key.column))];
      if (cell.null) continue;
      Table& target = table(key.table);
      const int referenced = column(*target.schema, key.referencedColumn);
      const bool found = std::ranges::any_of(target.rows, [&](const Row& other) {
        return other[static_cast<std::size_t>(referenced)].json == cell.json;
      });
      if (!found) {
        throw RestError{409,
                        "23503",
                        "insert or update on table \"" + schema.name +
                            "\" violates foreign key constraint \"" + schema.name + "_" +
                            key.column + "_fkey\"",
                        "Key (" + key.column + ")=(" + cell.text + ") is not present in table \"" +
                            key.table + "\".",
                        {}};
      }
    }
  }

  static bool sameKey(const TableSchema& schema, const Row& a, const Row& b,
                      const std::vector<std::string>& key) {
    for (const auto& name : key) {
      const auto i = static_cast<std::size_t>(column(schema, name));
      if (a[i].null || b[i].null || a[i].json != b[i].json) return false;
    }
    return true;
  }

  [[noreturn]] static void duplicate(const TableSchema& schema,
                                     const std::vector<std::string>& key) {
    std::string columns;
    for (const auto& name : key) columns += (columns.empty() ? "" : "_") + name;
    throw RestError{409,
                    "23505",
                    "duplicate key value violates unique constraint \"" + schema.name + "_" +
                        columns + "_key\"",
                    {},
                    {}};
  }

  // The row of `rows` (other than `self`) that shares a unique key with `row`, and that key.
  static std::optional<std::pair<std::size_t, std::size_t>> conflict(
      const TableSchema& schema, const std::vector<Row>& rows, const Row& row,
      std::optional<std::size_t> self) {
    for (std::size_t k = 0; k < schema.uniqueKeys.size(); ++k) {
      for (std::size_t r = 0; r < rows.size(); ++r) {
        if (self && *self == r) continue;
        if (sameKey(schema, rows[r], row, schema.uniqueKeys[k])) return std::pair{r, k};
      }
    }
    return std::nullopt;
  }

  // The objects of a write body, each as (column index, value) pairs.
  static std::vector<std::vector<std::pair<std::size_t, Cell>>> parseBody(const TableSchema& schema,
                                                                          const std::string& body,
                                                                          bool allowArray) {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(body).get(root) != simdjson::SUCCESS) {
      throw RestError{400, "PGRST102", "Empty or invalid json", {}, {}};
    }
    std::vector<simdjson::dom::object> objects;
    if (root.is_array() && allowArray) {
      const simdjson::dom::array array = root.get_array().value();
      for (auto element : array) {
        if (!element.is_object())
          throw RestError{400, "PGRST102", "All object keys must match", {}, {}};
        objects.push_back(element.get_object().value());
      }
    } else if (root.is_object()) {
      objects.push_back(root.get_object().value());
    } else {
      throw RestError{400, "PGRST102", "Empty or invalid json", {}, {}};
    }
    std::vector<std::vector<std::pair<std::size_t, Cell>>> parsed;
    std::vector<std::string> firstKeys;
    for (std::size_t o = 0; o < objects.size(); ++o) {
      std::vector<std::pair<std::size_t, Cell>> values;
      std::vector<std::string> keys;
      for (auto field : objects[o]) {
        const std::string key(field.key);
        const int index = schema.columnIndex(key);
        if (index < 0) {
          throw RestError{400,
                          "PGRST204",
                          "Could not find the '" + key + "' column of '" + schema.name +
                              "' in the schema cache",
                          {},
                          {}};
        }
        values.emplace_back(
            static_cast<std::size_t>(index),
            cellFromJSON(schema.columns[static_cast<std::size_t>(index)], field.value));
        keys.push_back(key);
      }
      std::ranges::sort(keys);
      if (o == 0)
        firstKeys = keys;
      else if (keys != firstKeys)
        throw RestError{400, "PGRST102", "All object keys must match", {}, {}};
      parsed.push_back(std::move(values));
    }
    return parsed;
  }

  void touch(const TableSchema& schema, Row& row) const {
    const int updated = schema.columnIndex("updated_at");
    if (updated >= 0) row[static_cast<std::size_t>(updated)] = timestampCell(now());
  }

  LoopbackResponse respondWritten(Table& t, const LoopbackRequest& request, const Query& query,
                                  const std::vector<Row>& written, int statusWithBody,
                                  int statusWithout) {
    const auto preferences = preferencesOf(request);
    const bool single = wantsSingleObject(request);
    if (single && written.size() != 1) singleObjectFailure(written.size());
    LoopbackResponse response;
    if (preferences.returning != "representation") {
      response.status = statusWithout;
      return response;
    }
    std::vector<const Row*> rows;
    for (const auto& row : written) rows.push_back(&row);
    const auto rendered = renderAll(*t.schema, rows, query);
    response.status = statusWithBody;
    response.body = single ? rendered.front() : jsonArray(rendered);
    return response;
  }

  // The text of `row`'s unique key `key`, or nothing when a column of it is null.
  static std::optional<std::string> keyText(const TableSchema& schema, const Row& row,
                                            const std::vector<std::string>& key) {
    std::string text;
    for (const auto& name : key) {
      const Cell& cell = row[static_cast<std::size_t>(column(schema, name))];
      if (cell.null) return std::nullopt;
      text += cell.json + '\x1f';
    }
    return text;
  }

  LoopbackResponse insert(Table& t, const LoopbackRequest& request) {
    const Query query = parseQuery(request);
    const auto preferences = preferencesOf(request);
    const TableSchema& schema = *t.schema;
    std::size_t target = 0;
    if (query.onConflict) {
      const auto found = std::ranges::find(schema.uniqueKeys, *query.onConflict);
      if (found == schema.uniqueKeys.end()) {
        throw RestError{
            400,
            "42P10",
            "there is no unique or exclusion constraint matching the ON CONFLICT columns",
            {},
            {}};
      }
      target = static_cast<std::size_t>(found - schema.uniqueKeys.begin());
    }
    // The statement is all or nothing: rows are gathered here and stored at the end. Positions
    // below the table's size are stored rows, the others new ones.
    std::vector<Row> rows;
    std::map<std::size_t, Row> merged;
    std::vector<std::unordered_map<std::string, std::size_t>> index(schema.uniqueKeys.size());
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
      for (std::size_t k = 0; k < schema.uniqueKeys.size(); ++k) {
        if (auto key = keyText(schema, t.rows[r], schema.uniqueKeys[k]))
          index[k].emplace(std::move(*key), r);
      }
    }
    const auto rowAt = [&](std::size_t position) -> Row& {
      if (position >= t.rows.size()) return rows[position - t.rows.size()];
      auto found = merged.find(position);
      return found != merged.end() ? found->second
                                   : merged.emplace(position, t.rows[position]).first->second;
    };
    std::vector<Row> written;
    for (auto& values : parseBody(schema, request.body, true)) {
      Row row = newRow(schema);
      for (auto& [column, cell] : values) row[column] = std::move(cell);
      checkNotNull(schema, row);
      checkReferences(schema, row);
      std::optional<std::pair<std::size_t, std::size_t>> clash;  // (position, key)
      for (std::size_t k = 0; k < schema.uniqueKeys.size() && !clash; ++k) {
        const auto key = keyText(schema, row, schema.uniqueKeys[k]);
        if (const auto found = key ? index[k].find(*key) : index[k].end(); found != index[k].end())
          clash = std::pair{found->second, k};
      }
      if (clash && preferences.resolution && clash->second == target) {
        if (*preferences.resolution == "ignore-duplicates") continue;
        Row& existing = rowAt(clash->first);
        for (auto& [column, cell] : values) existing[column] = row[column];
        touch(schema, existing);
        written.push_back(existing);
        continue;
      }
      if (clash) duplicate(schema, schema.uniqueKeys[clash->second]);
      for (std::size_t k = 0; k < schema.uniqueKeys.size(); ++k) {
        if (auto key = keyText(schema, row, schema.uniqueKeys[k]))
          index[k].emplace(std::move(*key), t.rows.size() + rows.size());
      }
      written.push_back(row);
      rows.push_back(std::move(row));
    }
    auto response = respondWritten(t, request, query, written, 201, 201);
    if (progressForNewWords && schema.name == "words") addProgressRows(schema, rows);
    for (auto& [position, row] : merged) t.rows[position] = std::move(row);
    for (auto& row : rows) t.rows.push_back(std::move(row));
    return response;
  }

  // A progress row of each new word, due now: the backend's side of adding a word.
  void addProgressRows(const TableSchema& words, const std::vector<Row>& added) {
    Table& progress = table("word_progress");
    const TableSchema& schema = *progress.schema;
    for (const Row& word : added) {
      Row row = newRow(schema);
      row[static_cast<std::size_t>(column(schema, "word_id"))] =
          word[static_cast<std::size_t>(column(words, "id"))];
      row[static_cast<std::size_t>(column(schema, "user_id"))] =
          word[static_cast<std::size_t>(column(words, "user_id"))];
      progress.rows.push_back(std::move(row));
    }
  }

  LoopbackResponse update(Table& t, const LoopbackRequest& request) {
    const Query query = parseQuery(request);
    const TableSchema& schema = *t.schema;
    const auto bodies = parseBody(schema, request.body, false);
    std::vector<Row> rows = t.rows;
    const auto matching = filtered(t, query);
    std::vector<Row> written;
    for (const Row* match : matching) {
      const auto index = static_cast<std::size_t>(match - t.rows.data());
      Row& row = rows[index];
      for (const auto& [column, cell] : bodies.front()) row[column] = cell;
      touch(schema, row);
      checkNotNull(schema, row);
      checkReferences(schema, row);
      if (const auto clash = conflict(schema, rows, row, index))
        duplicate(schema, schema.uniqueKeys[clash->second]);
      written.push_back(row);
    }
    auto response = respondWritten(t, request, query, written, 200, 204);
    t.rows = std::move(rows);
    return response;
  }

  void cascade(const std::string& tableName, const std::vector<Row>& removed) {
    const TableSchema& schema = *table(tableName).schema;
    for (auto& [name, other] : tables) {
      for (const auto& key : other.schema->foreignKeys) {
        if (key.table != tableName) continue;
        const auto referenced = static_cast<std::size_t>(column(schema, key.referencedColumn));
        const auto local = static_cast<std::size_t>(column(*other.schema, key.column));
        std::vector<Row> gone;
        std::erase_if(other.rows, [&](const Row& row) {
          const bool hit = std::ranges::any_of(
              removed, [&](const Row& r) { return r[referenced].json == row[local].json; });
          if (hit) gone.push_back(row);
          return hit;
        });
        if (!gone.empty()) cascade(name, gone);
      }
    }
  }

  LoopbackResponse remove(Table& t, const LoopbackRequest& request) {
    const Query query = parseQuery(request);
    const auto matching = filtered(t, query);
    std::vector<Row> removed;
    for (const Row* row : matching) removed.push_back(*row);
    auto response = respondWritten(t, request, query, removed, 200, 204);
    std::erase_if(t.rows, [&](const Row& row) {
      return std::ranges::find(matching, &row) != matching.end();
    });
    cascade(t.schema->name, removed);
    return response;
  }

  LoopbackResponse handle(const LoopbackRequest& request) {
    try {
      const auto key = request.header("Apikey");
      if (!key) {
        throw RestError{401,
                        "",
                        "No API key found in request",
                        {},
                        "No `apikey` request header or url param was found."};
      }
      if (*key != LoopbackBackend::publishableKey) {
        throw RestError{401,
                        "",
                        "Invalid API key",
                        {},
                        "Double check your Supabase `anon` or `service_role` API key."};
      }
      constexpr std::string_view prefix = "/rest/v1/";
      const std::string name =
          request.path.size() > prefix.size() ? request.path.substr(prefix.size()) : "";
      std::lock_guard lock(mutex);
      Table& t = table(name);
      if (request.method == "GET" || request.method == "HEAD") return read(t, request);
      if (request.method == "POST") return insert(t, request);
      if (request.method == "PATCH") return update(t, request);
      if (request.method == "DELETE") return remove(t, request);
      throw RestError{405, "PGRST117", "Unsupported HTTP method: " + request.method, {}, {}};
    } catch (const RestError& error) {
      json::Writer writer(json::DateForm::iso8601);
      writer.beginObject();
      if (!error.code.empty()) {
        writer.key("code");
        writer.string(error.code);
        writer.key("details");
        error.details ? writer.string(*error.details) : writer.null();
        writer.key("hint");
        error.hint ? writer.string(*error.hint) : writer.null();
      } else if (error.hint) {
        writer.key("hint");
        writer.string(*error.hint);
      }
      writer.key("message");
      writer.string(error.message);
      writer.endObject();
      return LoopbackResponse{error.status, {}, writer.take()};
    }
  }
};

LoopbackRest::LoopbackRest(LoopbackBackend& backend) : state_(std::make_shared<State>()) {
  backend.mount("/rest/v1", [state = state_](const LoopbackRequest& request) {
    return state->handle(request);
  });
}

void LoopbackRest::seed(std::string_view table, std::string_view rowsJSON) {
  const auto insert = [&](std::string body) {
    LoopbackRequest request;
    request.method = "POST";
    request.path = "/rest/v1/" + std::string(table);
    request.headers = {{"Apikey", std::string(LoopbackBackend::publishableKey)}};
    request.body = std::move(body);
    return state_->handle(request);
  };
  auto response = insert(std::string(rowsJSON));
  if (response.status == 400 &&
      response.body.find("All object keys must match") != std::string::npos) {
    // Rows that leave out different columns go in one by one.
    simdjson::dom::parser parser;
    const simdjson::dom::array array =
        parser.parse(rowsJSON.data(), rowsJSON.size()).get_array().value();
    for (auto element : array) {
      response = insert(simdjson::minify(element));
      if (response.status >= 300) break;
    }
  }
  if (response.status >= 300) throw std::runtime_error("LoopbackRest::seed: " + response.body);
}

std::string LoopbackRest::rowsJSON(std::string_view table) const {
  std::lock_guard lock(state_->mutex);
  auto& t = state_->table(table);
  std::vector<std::string> rows;
  const auto star = parseSelect("*");
  for (const auto& row : t.rows) rows.push_back(state_->render(*t.schema, row, star, {}));
  return State::jsonArray(rows);
}

std::size_t LoopbackRest::rowCount(std::string_view table) const {
  std::lock_guard lock(state_->mutex);
  return state_->table(table).rows.size();
}

void LoopbackRest::setNow(std::function<Date()> now) {
  std::lock_guard lock(state_->mutex);
  state_->now = std::move(now);
}

void LoopbackRest::setProgressRowsForNewWords(bool on) {
  std::lock_guard lock(state_->mutex);
  state_->progressForNewWords = on;
}

void LoopbackRest::setMaxRows(std::size_t rows) {
  std::lock_guard lock(state_->mutex);
  state_->maxRows = rows;
}

std::string databaseTimestamp(Date date) {
  const std::int64_t micros = microsOf(date);
  const std::int64_t seconds = civil::floorDiv(micros, 1'000'000);
  std::int64_t fraction = micros - seconds * 1'000'000;
  const std::int64_t days = civil::floorDiv(seconds, 86'400);
  const std::int64_t ofDay = seconds - days * 86'400;
  const auto ymd = civil::civilFromDays(days);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02lld:%02lld:%02lld",
                static_cast<long long>(ymd.year), ymd.month, ymd.day,
                static_cast<long long>(ofDay / 3600), static_cast<long long>(ofDay / 60 % 60),
                static_cast<long long>(ofDay % 60));
  std::string out = text;
  if (fraction != 0) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06lld", static_cast<long long>(fraction));
    std::string f = digits;
    while (f.ends_with('0')) f.pop_back();
    out += "." + f;
  }
  return out + "+00:00";
}

}  // namespace platform::testing
