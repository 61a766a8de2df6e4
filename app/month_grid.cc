/*
 * Lays out calendar months as lines of text, several side by side, with the days that hold entries
 * marked. monthGridsAbove turns the settings into a window and returns the mask of its months with
 * a callback; the entry days reach that callback later, and it then draws the lines. Each month is
 * first built as a grid of its own, and the grids of a row are then joined line by line. Widths
 * are counted apart from bytes throughout, because escape sequences take no columns.
 */
#include "app/month_grid.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "app/settings.h"
#include "app/texts.h"
#include "calendar/holidays.h"
#include "terminal/console.h"
#include "terminal/screen.h"
#include "text/decimal.h"
#include "text/encoding.h"

namespace pirsut {
namespace {

// The parameters of the date line's weekday colours (calendar/texts.h), and of the attributes.
constexpr std::string_view kSundayColour = "31";
constexpr std::string_view kSaturdayColour = "36";
constexpr std::string_view kBold = "1";
constexpr std::string_view kDim = "2";
constexpr std::string_view kUnderline = "4";
constexpr std::string_view kReverse = "7";
constexpr std::string_view kReset = "\x1b[m";
constexpr char kEntryMark = '*';
constexpr int kDayColumns = 3;  // a day's two columns and the blank (or mark) after them
// Blanks between two holidays on a line, and before the rest of a name too long for one.
constexpr int kHolidayGap = 3;
constexpr int kNameIndent = 5;  // " 1日 "

// One line of a grid: its bytes and the columns they take.
struct Piece {
  std::string bytes;
  int columns = 0;

  // Zero and negative counts add nothing, so callers may pass a difference without checking it.
  void blanks(int count) {
    if (count <= 0) return;
    bytes.append(static_cast<std::size_t>(count), ' ');
    columns += count;
  }
  void text(std::string_view shiftJis) {
    bytes += shiftJis;
    columns += static_cast<int>(shiftJisColumns(shiftJis));
  }
};

// The lines of one month's grid: its title, the weekdays, its weeks and its holidays.
struct Grid {
  std::vector<Piece> lines;  // title, weekdays, weeks
  std::vector<std::string> holidays;
};

// Numbers months in one run across years: January 2027 is 2027 * 12 + 0 = 24324. Dividing by 12
// gives the year back, and the remainder the month from 0.
std::int64_t monthIndex(const CivilDate& date) { return date.year * 12 + (date.month - 1); }

// `text` in the colour and attributes `parameters` (each behind a ";"), then a reset.
void appendStyled(Piece& piece, std::string_view parameters, std::string_view text) {
  if (parameters.empty()) {
    piece.text(text);
    return;
  }
  // The escape bytes go straight into `bytes`, so `columns` counts the text alone. substr(1) drops
  // the leading ";": ";2;31" becomes "2;31".
  piece.bytes += "\x1b[";
  piece.bytes += parameters.substr(1);
  piece.bytes += 'm';
  piece.text(text);
  piece.bytes += kReset;
}

Piece titleLine(const CivilDate& month) {
  std::string title;
  appendDecimal(title, month.year, 4);
  title += texts::kYearMark.bytes;
  appendDecimal(title, month.month, 2);
  title += texts::kMonthMark.bytes;
  Piece piece;
  // A title such as "2026年 2月" takes 10 of the 20 columns, so 5 blanks go before it.
  piece.blanks((kGridColumns - static_cast<int>(shiftJisColumns(title))) / 2);
  piece.text(title);
  return piece;
}

Piece weekdayLine(bool colour) {
  Piece piece;
  for (int weekday = 0; weekday < 7; ++weekday) {
    if (weekday > 0) piece.blanks(1);
    std::string parameters;
    if (colour && weekday == 0) (parameters += ';') += kSundayColour;
    if (colour && weekday == 6) (parameters += ';') += kSaturdayColour;
    appendStyled(piece, parameters, plainWeekdayName(weekday));
  }
  return piece;
}

// The parameters that show day `date` of weekday `weekday`, each behind a ";".
std::string dayStyle(const MonthGridView& view, const CivilDate& date, int weekday,
                     bool holdsEntries) {
  const std::int64_t day = daysFromCivil(date);
  const bool inWindow = day >= daysFromCivil(view.first) && day <= daysFromCivil(view.last);
  std::string parameters;
  const auto add = [&parameters](std::string_view parameter) { (parameters += ';') += parameter; };
  // Bold needs the window and dim its absence, so the two never meet on one day.
  if (holdsEntries && inWindow) add(kBold);
  if (!inWindow) add(kDim);
  if (holdsEntries) add(kUnderline);
  if (date.year == view.today.year && date.month == view.today.month &&
      date.day == view.today.day) {
    add(kReverse);
  }
  // Tested before Saturday, so a holiday that falls on a Saturday takes the Sunday colour.
  if (weekday == 0 || holidayOn(date) != Holiday::kNone) {
    add(kSundayColour);
  } else if (weekday == 6) {
    add(kSaturdayColour);
  }
  return parameters;
}

Grid monthGrid(const MonthGridView& view, const CivilDate& month, const EntryDays& marks) {
  Grid grid;
  grid.lines.push_back(titleLine(month));
  grid.lines.push_back(weekdayLine(view.colour));
  // daysInMonth takes the month from 0 and the year from 1900, unlike CivilDate.
  const int length = daysInMonth(month.month - 1, static_cast<std::int32_t>(month.year - 1900));
  // `month` must be the first day of its month, since this weekday places day 1.
  int weekday = weekdayOfDays(daysFromCivil(month));
  Piece week;
  for (int day = 1; day <= length; ++day) {
    const CivilDate date{month.year, month.month, day};
    const bool holdsEntries = marks.holds(month.month, day);
    // Pads to the day's own column. Before a Tuesday (column 6) the line holds 5 columns, or 6 if
    // Monday has a mark, so one blank or none is added. A month that starts on a Saturday gets 18
    // blanks first.
    week.blanks(weekday * kDayColumns - week.columns);
    std::string number;
    appendDecimal(number, day, 2);
    if (view.colour) {
      appendStyled(week, dayStyle(view, date, weekday, holdsEntries), number);
    } else {
      week.text(number);
      if (holdsEntries) week.text(std::string_view{&kEntryMark, 1});
    }
    if (++weekday == 7 || day == length) {
      grid.lines.push_back(std::move(week));
      // The move leaves the old column count behind, so the piece must be reset before the next
      // week.
      week = {};
      weekday = 0;
    }
  }
  if (view.holidayNames) grid.holidays = holidayNameLines(month.year, month.month);
  return grid;
}

}  // namespace

// The last grid needs no blank after its mark, hence the added column: 65 columns give 66 / 22 = 3
// grids, 64 give 2.
int gridsPerRow(int columns) {
  // Each grid with the column of its Saturday's mark, and a blank before the next.
  return std::max(1, (columns + 1) / (kGridColumns + kGridGap));
}

std::uint16_t monthsTouched(const CivilDate& first, const CivilDate& last) {
  std::uint16_t months = 0;
  // Twelve months in a row set every bit, so a longer window stops there. December to January sets
  // bits 11 and 0, 0x801.
  const std::int64_t end = std::min(monthIndex(last), monthIndex(first) + 11);
  for (std::int64_t at = monthIndex(first); at <= end; ++at) {
    months = static_cast<std::uint16_t>(months | 1u << (at % 12));
  }
  return months;
}

std::vector<std::string> holidayNameLines(std::int64_t year, int month) {
  std::vector<std::string> lines;
  Piece line;
  const int length = daysInMonth(month - 1, static_cast<std::int32_t>(year - 1900));
  for (int day = 1; day <= length; ++day) {
    const Holiday holiday = holidayOn({year, month, day});
    if (holiday == Holiday::kNone) continue;
    std::string item;
    appendDecimal(item, day, 2);
    item += texts::kDayMark.bytes;
    item += ' ';
    const std::string_view name = holidayName(holiday).bytes;
    const int columns = static_cast<int>(shiftJisColumns(item) + shiftJisColumns(name));
    // The check for a non-empty line keeps an item that is too wide by itself from pushing an
    // empty line before it.
    if (line.columns > 0 && line.columns + kHolidayGap + columns > kGridColumns) {
      lines.push_back(std::move(line.bytes));
      line = {};
    }
    if (line.columns > 0) line.blanks(kHolidayGap);
    line.text(item);
    // A name too long for the line goes on under itself, cut between its characters.
    for (std::size_t at = 0; at < name.size();) {
      // A lead byte at the very end of the name counts as one byte, so the cut stays inside the
      // name.
      const std::size_t size =
          isShiftJisLeadByte(static_cast<unsigned char>(name[at])) && at + 1 < name.size() ? 2 : 1;
      const std::string_view character = name.substr(at, size);
      // For the 10 April 1959 holiday, the day and seven characters take 5 + 14 = 19 columns; the
      // next would make 21, so it starts a new line under the name.
      if (line.columns + static_cast<int>(shiftJisColumns(character)) > kGridColumns) {
        lines.push_back(std::move(line.bytes));
        line = {};
        line.blanks(kNameIndent);
      }
      line.text(character);
      at += size;
    }
  }
  if (line.columns > 0) lines.push_back(std::move(line.bytes));
  return lines;
}

std::vector<std::string> monthGridLines(const MonthGridView& view, const EntryDays& marks) {
  std::vector<std::string> out;
  const int perRow = gridsPerRow(view.columns);
  const std::int64_t last = monthIndex(view.last);
  for (std::int64_t row = monthIndex(view.first); row <= last; row += perRow) {
    std::vector<Grid> grids;
    for (std::int64_t at = row; at <= last && at < row + perRow; ++at) {
      grids.push_back(monthGrid(view, {at / 12, static_cast<int>(at % 12) + 1, 1}, marks));
    }
    // The holidays of a row start below its tallest grid, so they line up even when one month has
    // fewer weeks.
    std::size_t height = 0;
    std::size_t holidayHeight = 0;
    for (const Grid& grid : grids) {
      height = std::max(height, grid.lines.size());
      holidayHeight = std::max(holidayHeight, grid.holidays.size());
    }
    for (std::size_t index = 0; index < height + holidayHeight; ++index) {
      std::string line;
      int columns = 0;
      int pending = 0;  // columns of the grids before, not filled yet
      for (const Grid& grid : grids) {
        Piece piece;
        if (index < grid.lines.size()) {
          piece = grid.lines[index];
        } else if (index >= height && index - height < grid.holidays.size()) {
          piece.text(grid.holidays[index - height]);
        }
        // A grid with nothing on this line adds no blanks; they are owed until a later grid has
        // text, which keeps line ends free of blanks.
        if (piece.columns > 0) {
          // `pending` is where this grid starts and `columns` where the line ends. A piece must
          // not exceed 22 columns, or the difference turns negative before the cast to an unsigned
          // size.
          line.append(static_cast<std::size_t>(pending - columns), ' ');
          line += piece.bytes;
          columns = pending + piece.columns;
        }
        pending += kGridColumns + kGridGap;
      }
      out.push_back(line + '\n');
    }
    out.emplace_back("\n");
  }
  return out;
}

ListingTop monthGridsAbove(const RunSettings& settings, const Today& today) {
  const auto dateOf = [&](std::int16_t offset) {
    // The offset is added to the day unchecked against the month's length; resolveDay turns the
    // sum into a month and day.
    const DayKey key = resolveDay(today, settings.baseMonth, settings.baseDay + offset);
    return CivilDate{listedYear(today, key), key.month, key.day};
  };
  MonthGridView view;
  view.first = dateOf(settings.startOffset);
  view.last = dateOf(settings.endOffset);
  // Today counts years from 1900 and months from 0: 127 and 0 become 2027 and 1.
  view.today = {today.yearCount + 1900, today.month + 1, today.day};
  view.colour = colourShown();
  view.holidayNames = settings.showHolidays;
  view.columns = screenColumns();
  // The callback holds its own copy of the view, because it runs after this function has returned.
  return {monthsTouched(view.first, view.last),
          [view](const EntryDays& marks) { return monthGridLines(view, marks); }};
}

}  // namespace pirsut
