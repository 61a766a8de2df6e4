/*
 * Settles the layout width in a function that depends on its arguments alone, which screenColumns
 * feeds with the system's width and COLUMNS.
 */
#include "terminal/screen.h"

#include "terminal/system.h"

namespace pirsut {
namespace {

constexpr int kDefaultColumns = 80;
constexpr int kMostColumns = 9999;

}  // namespace

int screenColumnsFrom(int systemColumns, const std::optional<std::string>& columnsVariable) {
  if (systemColumns > 0) return systemColumns;
  // The length limit keeps the sum below from overflowing: "0120" gives 120, but "00120" is too
  // long and gives 80.
  if (!columnsVariable || columnsVariable->empty() || columnsVariable->size() > 4) {
    return kDefaultColumns;
  }
  int columns = 0;
  for (const char digit : *columnsVariable) {
    if (digit < '0' || digit > '9') return kDefaultColumns;
    columns = columns * 10 + (digit - '0');
  }
  return columns >= 1 && columns <= kMostColumns ? columns : kDefaultColumns;
}

int screenColumns() {
  return screenColumnsFrom(systemScreenColumns(), environmentValue("COLUMNS"));
}

}  // namespace pirsut
