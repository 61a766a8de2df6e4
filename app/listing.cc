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
// How every entry line ends: the text's line feed, then the end of its colour.
constexpr std::string_view kEntryLineEnd = "\n\x1b[m";
static_assert(kEntryLineEnd.substr(1) == texts::kEntryEnd.bytes);

// The entry text `text` without its line end: what differs from one entry line to the next.
std::string_view entryBody(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return text;
}

// The shown form of the entry's body.
void appendEntryBody(std::string_view text, std::string& out) {
  appendShownEntry(out, entryBody(text));
}

// The lines of one listed day, each counted, with the pager between them.
class DayWriter final : public DayVisitor {
 public:
  DayWriter(const Today& today, bool pagingOff, bool showHolidays)
      : today_(today),
        pager_(pagingOff),
        showHolidays_(showHolidays),
        line_(texts::kEntryStart.bytes) {}

  void beginDay(const DayKey& key) override {
    writeText(dateLine(today_, key, showHolidays_));
    pager_.countLineThenWaitAtPageEnd();
  }
  // What is kept of an entry is its shown text alone; the indent and colour before it and the
  // line end after it, alike for every entry, are put around it as it is written.
  void formatEntry(std::string_view text, TextEncoding /*encoding*/, std::string& out) override {
    appendEntryBody(text, out);
  }
  std::size_t formatEntryInto(std::string_view text, TextEncoding /*encoding*/,
                              std::span<char> out) override {
    const std::size_t size = writeShownEntry(out, entryBody(text));
    return size <= out.size() ? size : kDoesNotFit;
  }
  // A colour sequence that a piece ends within is held back for the next, so that the pieces
  // are shown as the whole text is.
  void formatPiece(std::string_view text, TextEncoding /*encoding*/, Part part,
                   std::string& out) override {
    if (part == Part::kFirst) {
      out += texts::kEntryStart.bytes;
      pieces_ = {};  // nothing held back from a text that was left unfinished
    }
    const std::size_t start = out.size();
    pieces_.add(out, text);
    if (part == Part::kLast) {
      pieces_.finish(out);
      // No piece but the last ends its line: an empty last piece follows one that does not.
      if (out.size() == start || out.back() != '\n') out += '\n';
      out += texts::kEntryEnd.bytes;
    }
  }
  void entry(std::string_view shown, TextEncoding encoding) override {
    if (inPieces_) {  // the last piece, whole as formatPiece made it
      inPieces_ = false;
      writeText(shown, encoding);
    } else {
      line_.resize(texts::kEntryStart.bytes.size());  // the start stays from the last line
      line_.append(shown);
      line_.append(kEntryLineEnd);
      writeText(line_, encoding);
    }
    pager_.countLineThenWaitAtPageEnd();
  }
  void entryPiece(std::string_view shown, TextEncoding encoding) override {
    inPieces_ = true;
    writeText(shown, encoding);
  }
  void endDay() override {
    writeText(texts::kSeparatorLine.bytes);
    pager_.countLineThenWaitAtPageEnd();
  }
  bool waitedForKey() override { return pager_.takeKeyWait(); }
  bool formatsAlikeInBothEncodings() const override { return true; }

 private:
  const Today& today_;
  Pager pager_;
  bool showHolidays_;
  ShownEntryInPieces pieces_;
  std::string line_;       // an entry line as it is written, from its start
  bool inPieces_ = false;  // a piece of an entry came, and its last has not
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
  appendEntryBody(text, line);
  line += kEntryLineEnd;
}

bool writeListing(const RunSettings& settings, const Today& today, ScheduleFile& file,
                  std::string& failure, const WindowRoom& room) {
  writeText(texts::kTitleLine.bytes);
  DayWriter writer(today, settings.pagingOff, settings.showHolidays);
  return visitWindow(settings, today, file, writer, failure, room);
}

}  // namespace pirsut
