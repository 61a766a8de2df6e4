// The month grid above the listing (--month): every month the window touches, as a desk
// calendar shows it, with the days that hold entries marked.
#ifndef PIRSUT_APP_MONTH_GRID_H_
#define PIRSUT_APP_MONTH_GRID_H_

#include <cstdint>
#include <string>
#include <vector>

#include "app/listing.h"
#include "calendar/calendar.h"
#include "schedule/entry_days.h"

namespace pirsut {

struct RunSettings;

/// What the grids are drawn for.
struct MonthGridView {
  CivilDate first;  ///< the window's first day
  CivilDate last;   ///< its last day, not before `first`
  CivilDate today;
  bool colour = true;         ///< colour and attributes; without them, "*" marks the entry days
  bool holidayNames = false;  ///< a line of each month's holidays under its grid (--holidays)
  int columns = 80;           ///< the terminal's width
};

/// Columns of a month's grid: seven days of two columns with a blank between them.
inline constexpr int kGridColumns = 20;
/// Blanks between two grids side by side. The first holds the mark of a Saturday.
inline constexpr int kGridGap = 2;

/// How many grids stand side by side in `columns`: at least one.
int gridsPerRow(int columns);

/// The months (bit 0 = January) that the window from `first` to `last` touches.
std::uint16_t monthsTouched(const CivilDate& first, const CivilDate& last);

/// The lines of the grids of every month from that of `view.first` to that of `view.last`, in
/// rows of gridsPerRow(view.columns), a blank line after each row; each line in Shift_JIS with
/// its line end, without blanks at its end. A title `2027年 1月` centred over each grid, the
/// weekdays from Sunday, then a line for each week. With colour: Sunday and national holidays
/// in the date line's Sunday colour, Saturday in its Saturday colour, today reversed, a day of
/// `marks` bold and underlined, a day outside the window dim (underlined still, for its entries:
/// dim and bold are one attribute). Without: "*" after each day of `marks`.
std::vector<std::string> monthGridLines(const MonthGridView& view, const EntryDays& marks);

/// The lines of the national holidays of `month` (1 = January) of `year`, " 1日 元日", three
/// blanks between them, wrapped at the grid's width, each without a line end; none for a month
/// without holidays.
std::vector<std::string> holidayNameLines(std::int64_t year, int month);

/// The grids of the window of `settings` above the listing, their marks the entry days that the
/// listing's pass reads.
ListingTop monthGridsAbove(const RunSettings& settings, const Today& today);

}  // namespace pirsut

#endif  // PIRSUT_APP_MONTH_GRID_H_
