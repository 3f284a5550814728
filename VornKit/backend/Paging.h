#pragma once

#include "VornKit/review/SaturatingAdd.h"
#include "platform/concurrency/Task.h"
#include "platform/foundation/Diagnostics.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

// Reads rows in inclusive position ranges of `pageSize` up to `maxRows`, one page after another:
// 0..min(pageSize, maxRows)-1, then the next `pageSize` positions cut at maxRows-1, stopping after
// a page shorter than its range or when the next range would start at or beyond `maxRows`.
// Returns the pages joined in request order (not cut to `maxRows`; a page longer than asked for
// is kept and does not end the loop). A `maxRows` or `pageSize` below 1 gives an empty list
// without a call. A failing page ends the call with its error unchanged; nothing is printed.
template <class Row>
platform::Task<std::vector<Row>> paginateAll(
    std::int64_t pageSize, std::int64_t maxRows,
    std::function<platform::Task<std::vector<Row>>(std::int64_t from, std::int64_t to)> fetchPage) {
  std::vector<Row> result;
  if (maxRows < 1 || pageSize < 1) co_return result;
  std::int64_t from = 0;
  std::int64_t nextStart = pageSize;
  std::int64_t to = std::min(pageSize, maxRows) - 1;
  for (;;) {
    auto pending = fetchPage(from, to);
    std::vector<Row> page = co_await std::move(pending);
    const bool shortPage = static_cast<std::int64_t>(page.size()) < to - from + 1;
    result.insert(result.end(), std::make_move_iterator(page.begin()),
                  std::make_move_iterator(page.end()));
    if (shortPage || nextStart >= maxRows) co_return result;
    from = nextStart;
    nextStart = saturatingAdd(nextStart, pageSize);
    to = std::min(nextStart, maxRows) - 1;
  }
}

// A repository's full read: every row in pages of 1000 up to `maxRows`. A read that reaches the
// maximum may have been cut short, which `truncationLine` tells (printed once, then the rows).
template <class Row>
platform::Task<std::vector<Row>> readAllRows(
    std::int64_t maxRows,
    std::function<platform::Task<std::vector<Row>>(std::int64_t from, std::int64_t to)> fetchPage,
    std::string truncationLine) {
  auto pending = paginateAll<Row>(1000, maxRows, std::move(fetchPage));
  auto rows = co_await std::move(pending);
  if (maxRows < 1 || static_cast<std::int64_t>(rows.size()) >= maxRows) {
    platform::diagnostic(truncationLine);
  }
  co_return rows;
}

}  // namespace vorn
