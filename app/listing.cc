#include "app/listing.h"

#include "app/pager.h"
#include "app/settings.h"
#include "app/texts.h"
#include "app/window.h"
#include "terminal/console.h"
#include "text/decimal.h"

namespace pirsut {
namespace {

constexpr std::string_view kDateIndent = "                                   ";  // 35 blanks
constexpr std::string_view kWeekdayGap = "  ";
constexpr std::string_view kDateLineEnd = "\x1b[m\n";

// The lines of one listed day, each counted, with the pager between them.
class DayWriter final : public DayVisitor {
 public:
  DayWriter(const Today& today, bool pagingOff) : today_(today), pager_(pagingOff) {}

  void beginDay(const DayKey& key) override {
    writeText(dateLine(today_, key));
    pager_.countLineThenWaitAtPageEnd();
  }
  void entry(std::string_view text, TextEncoding encoding) override {
    writeText(entryLine(text), encoding);
    pager_.countLineThenWaitAtPageEnd();
  }
  void endDay() override {
    writeText(texts::kSeparatorLine.bytes);
    pager_.countLineThenWaitAtPageEnd();
  }

 private:
  const Today& today_;
  Pager pager_;
};

}  // namespace

std::string dateLine(const Today& today, const DayKey& key) {
  std::string line{kDateIndent};
  appendDecimal(line, listedYear(today, key), 4);
  line += texts::kYearMark.bytes;
  appendDecimal(line, key.month, 2);
  line += texts::kMonthMark.bytes;
  appendDecimal(line, key.day, 2);
  line += texts::kDayMark.bytes;
  line += kWeekdayGap;
  line += weekdayName(weekdayOf(today, key));  // every weekday text fills the 2 columns
  line += texts::kWeekdayWord.bytes;
  line += kDateLineEnd;
  return line;
}

std::string entryLine(std::string_view text) {
  std::string line{texts::kEntryStart.bytes};
  line += text;
  if (text.empty() || text.back() != '\n') line += '\n';
  line += texts::kEntryEnd.bytes;
  return line;
}

void writeListing(const RunSettings& settings, const Today& today, ScheduleFile& file) {
  writeText(texts::kTitleLine.bytes);
  DayWriter writer(today, settings.pagingOff);
  visitWindow(settings, today, file, writer);
}

}  // namespace pirsut
