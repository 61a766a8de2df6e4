#include "app/listing.h"

#include <charconv>
#include <utility>

#include "app/options.h"
#include "app/reports.h"
#include "app/settings.h"
#include "schedule/check.h"
#include "schedule/schedule.h"
#include "terminal/console.h"
#include "terminal/exit_status.h"
#include "terminal/files.h"
#include "terminal/pager.h"
#include "terminal/texts.h"

namespace pirsut {
namespace {

constexpr std::string_view kDateIndent = "                                   ";  // 35 blanks
constexpr std::string_view kWeekdayGap = "  ";
constexpr std::string_view kDateLineEnd = "\x1b[m\n";

// Writes `value` right-aligned in `width` columns, as printf's "%*d" does.
void appendNumber(std::string& out, std::int32_t value, std::size_t width) {
  char digits[16];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  const auto length = static_cast<std::size_t>(result.ptr - digits);
  if (length < width) out.append(width - length, ' ');
  out.append(digits, length);
}

// Writes what the check finds in the whole file instead of a listing; never waits for a key.
[[noreturn]] void runCheck(ScheduleFile& file) {
  const CheckReport report = checkSchedule(file);
  writeCheckReport(report, file.encoding());
  endRun(file.close() == 0 ? checkStatus(report) : kStatusCloseFailed);
}

}  // namespace

RunInputs gatherInputs(int argc, char** argv, const Today& today) {
  RunInputs inputs;
  inputs.today = today;
  inputs.programLocation = programLocation(argc > 0 ? argv[0] : nullptr);
  inputs.scheduleVariable = environmentValue(texts::kScheduleVariable);
  for (int i = 1; i < argc; ++i) inputs.words.emplace_back(argv[i]);
  return inputs;
}

std::string dateLine(const Today& today, const DayKey& key) {
  std::string line{kDateIndent};
  appendNumber(line, listedYear(today, key), 4);
  line += texts::kYearMark.bytes;
  appendNumber(line, key.monthNumber(), 2);
  line += texts::kMonthMark.bytes;
  appendNumber(line, key.dayNumber(), 2);
  line += texts::kDayMark.bytes;
  line += kWeekdayGap;
  line += weekdayName(weekdayOf(today, key));  // every weekday text fills the 2 columns
  line += texts::kWeekdayWord.bytes;
  line += kDateLineEnd;
  return line;
}

void runPirsut(const RunInputs& inputs) {
  RunSettings settings =
      startSettings(inputs.today, inputs.programLocation, inputs.scheduleVariable);
  readOptions(inputs.words, settings, inputs.today);
  if (settings.endOffset < settings.startOffset) {
    std::swap(settings.startOffset, settings.endOffset);
  }

  ScheduleFile file;
  if (!file.open(settings.schedulePath)) reportError(ERR_NO_FILE);
  if (settings.checkOnly) runCheck(file);

  writeText(texts::kTitleLine.bytes);
  Pager pager(settings.pagingOff);
  // 32 bits, so that a window reaching the ends of the 16-bit offsets is listed whole.
  for (std::int32_t offset = settings.startOffset; offset <= settings.endOffset; ++offset) {
    const DayKey key =
        resolveDay(inputs.today.yearCount, settings.baseMonth, settings.baseDay + offset);
    writeText(dateLine(inputs.today, key));
    pager.countLine();
    scanDay(file, key, settings.hideBirthdays, pager);
    writeText(texts::kSeparatorLine.bytes);
    pager.countLine();
    file.rewind();
  }
  endRun(file.close() == 0 ? kStatusOk : kStatusCloseFailed);
}

}  // namespace pirsut
