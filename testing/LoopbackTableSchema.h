#pragma once

// The kit's tables as the loopback backend keeps them: columns with their database types and
// defaults, unique keys and foreign keys, close enough to the real schema that requests are
// checked (unknown columns, bad values, duplicates, missing words) as the real server would.

#include <string>
#include <vector>

namespace platform::testing {

enum class ColumnType { uuid, text, timestamptz, integer, number, boolean, json };
enum class ColumnDefault { none, randomUuid, now, value };

struct ColumnSchema {
  std::string name;
  ColumnType type = ColumnType::text;
  bool notNull = false;
  ColumnDefault fill = ColumnDefault::none;
  std::string defaultJSON = "null";  // for ColumnDefault::value
};

struct ForeignKeySchema {
  std::string column;
  std::string table;  // the referenced table; its column is `referencedColumn`
  std::string referencedColumn;
};

struct TableSchema {
  std::string name;
  std::vector<ColumnSchema> columns;
  std::vector<std::vector<std::string>> uniqueKeys;  // the first is the primary key
  std::vector<ForeignKeySchema> foreignKeys;  // deleting the referenced row deletes these rows

  int columnIndex(const std::string& column) const;  // -1 when unknown
};

// "words", "word_progress", "reviews", "user_settings", "milestones", "feedback".
const std::vector<TableSchema>& kitTableSchemas();

// The database's name of a type, for error messages ("timestamp with time zone").
const char* typeName(ColumnType type);

}  // namespace platform::testing
