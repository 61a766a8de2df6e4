#include "app/listing.h"

#include "app/pager.h"
#include "app/settings.h"
#include "app/texts.h"
#include "app/window.h"
#include "calendar/holidays.h"
#include "calendar/texts.h"
#include "terminal/console.h"
#include "text/decimal.h"
#include "text/shown_text.h"

namespace pirsut {
namespace {

constexpr std::string_view kDateIndent = "                                   ";  // 35 blanks
constexpr std::string_view kWeekdayGap = "  ";
constexpr std::string_view kDateLineEnd = "\x1b[m\n";

// The lines of one listed day, each counted, with the pager between them.
class DayWriter final : public DayVisitor {
 public:
  DayWriter(const Today& today, bool pagingOff, bool showHolidays)
      : today_(today), pager_(pagingOff), showHolidays_(showHolidays) {}

  void beginDay(const DayKey& key) override {
    writeText(dateLine(today_, key, showHolidays_));
    pager_.countLineThenWaitAtPageEnd();
  }
  void formatEntry(std::string_view text, TextEncoding /*encoding*/, std::string& out) override {
    entryLine(text, out);
  }
  // A colour sequence that a piece ends within is held back for the next, so that the pieces
  // are shown as the whole text is.
  void formatPiece(std::string_view text, TextEncoding /*encoding*/, Part part,
                   std::string& out) override {
    if (part == Part::kFirst) {
      out += texts::kEntryStart.bytes;
      held_.clear();
    }
    joined_.assign(held_);
    joined_.append(text);
    held_.clear();
    std::string_view shown = joined_;
    if (part != Part::kLast) {
      const std::size_t start = openColourSequence(shown);
      held_.assign(shown.substr(start));
      shown = shown.substr(0, start);
    }
    appendShownEntry(out, shown);
    if (part == Part::kLast) {
      // No piece but the last ends its line: an empty last piece follows one that does not.
      if (shown.empty() || shown.back() != '\n') out += '\n';
      out += texts::kEntryEnd.bytes;
    }
  }
  void entry(std::string_view shown, TextEncoding encoding) override {
    writeText(shown, encoding);
    pager_.countLineThenWaitAtPageEnd();
  }
  void entryPiece(std::string_view shown, TextEncoding encoding) override {
    writeText(shown, encoding);
  }
  void endDay() override {
    writeText(texts::kSeparatorLine.bytes);
    pager_.countLineThenWaitAtPageEnd();
  }
  bool waitedForKey() override { return pager_.takeKeyWait(); }
  bool formatsAlikeInBothEncodings() const override { return true; }

 private:
  // Where a colour sequence that `text` may end within begins: an escape near its end followed
  // by nothing but "[" and digits, ";" or ":". Its size when there is none.
  static std::size_t openColourSequence(std::string_view text) {
    constexpr std::size_t kLongestHeld = 256;
    const std::size_t escape = text.rfind('\x1b');
    if (escape == std::string_view::npos || text.size() - escape > kLongestHeld) return text.size();
    const std::string_view rest = text.substr(escape + 1);
    if (rest.empty()) return escape;
    if (rest[0] != '[') return text.size();
    const bool open = rest.find_first_not_of("0123456789;:", 1) == std::string_view::npos;
    return open ? escape : text.size();
  }

  const Today& today_;
  Pager pager_;
  bool showHolidays_;
  std::string held_;
  std::string joined_;
};

}  // namespace

std::string dateLine(const Today& today, const DayKey& key, bool showHolidays) {
  std::string line{kDateIndent};
  appendDecimal(line, listedYear(today, key), 4);
  line += texts::kYearMark.bytes;
  appendDecimal(line, key.month, 2);
  line += texts::kMonthMark.bytes;
  appendDecimal(line, key.day, 2);
  line += texts::kDayMark.bytes;
  line += kWeekdayGap;
  const int weekday = weekdayOf(today, key);
  const Holiday holiday =
      showHolidays ? holidayOn({listedYear(today, key), key.month, key.day}) : Holiday::kNone;
  if (holiday == Holiday::kNone) {
    line += weekdayName(weekday);  // every weekday text fills the 2 columns
    line += texts::kWeekdayWord.bytes;
  } else {
    line += texts::kHolidayColour.bytes;
    line += plainWeekdayName(weekday);
    line += texts::kWeekdayWord.bytes;
    line += ' ';
    line += holidayName(holiday).bytes;
  }
  line += kDateLineEnd;
  return line;
}

void entryLine(std::string_view text, std::string& line) {
  line += texts::kEntryStart.bytes;
  appendShownEntry(line, text);
  if (text.empty() || text.back() != '\n') line += '\n';
  line += texts::kEntryEnd.bytes;
}

bool writeListing(const RunSettings& settings, const Today& today, ScheduleFile& file,
                  std::string& failure) {
  writeText(texts::kTitleLine.bytes);
  DayWriter writer(today, settings.pagingOff, settings.showHolidays);
  return visitWindow(settings, today, file, writer, failure);
}

}  // namespace pirsut
