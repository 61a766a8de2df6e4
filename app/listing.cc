#include "app/listing.h"

#include <charconv>
#include <new>
#include <utility>

#include "app/check_report.h"
#include "app/exit_status.h"
#include "app/ics_output.h"
#include "app/json_output.h"
#include "app/options.h"
#include "app/pager.h"
#include "app/reports.h"
#include "app/settings.h"
#include "app/texts.h"
#include "app/window.h"
#include "calendar/holidays.h"
#include "calendar/texts.h"
#include "schedule/check.h"
#include "schedule/schedule_file.h"
#include "terminal/console.h"
#include "terminal/files.h"
#include "terminal/system.h"
#include "text/shown_text.h"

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

// A read of the schedule file that failed on the way: what was read is not all there is.
[[noreturn]] void endForFailedRead(std::string_view cause) {
  writeError(cause);
  endRun(kStatusReadFailed);
}

// Ends the run after its output, unless a read of the file failed on the way.
[[noreturn]] void endAfterOutput(ScheduleFile& file, int status) {
  if (file.readFailed()) endForFailedRead(cannotReadCause(file.path(), file.failure()));
  endRun(file.close() == 0 ? status : kStatusCloseFailed);
}

// Writes what the check finds in the whole file instead of a listing; never waits for a key.
[[noreturn]] void runCheckAndEnd(ScheduleFile& file) {
  const CheckCounts counts = writeCheckReport(file);
  endAfterOutput(file, checkStatus(counts));
}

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

RunInputs gatherInputs(int argc, char** argv, const Today& today) {
  // Memory the system refuses ends the run with a line that says so, never with an abort.
  std::set_new_handler(reportOutOfMemory);
  RunInputs inputs;
  inputs.today = today;
  inputs.programDirectory = programDirectory(argc > 0 ? argv[0] : nullptr);
  inputs.userDataDirectory = userDataDirectory();
  inputs.scheduleVariable = environmentValue(texts::kScheduleVariable);
  inputs.clock = readClock();
  inputs.words = commandWords(argc, argv);
  return inputs;
}

std::string dateLine(const Today& today, const DayKey& key, bool showHolidays) {
  std::string line{kDateIndent};
  appendNumber(line, listedYear(today, key), 4);
  line += texts::kYearMark.bytes;
  appendNumber(line, key.month, 2);
  line += texts::kMonthMark.bytes;
  appendNumber(line, key.day, 2);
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

void runPirsut(const RunInputs& inputs) {
  RunSettings settings = startSettings(inputs.today, inputs.programDirectory,
                                       inputs.scheduleVariable, inputs.userDataDirectory);
  // Output for other programs keeps standard output for itself from the first word on: a report
  // that ends the run before the word is read goes to standard error too.
  if (requestedOutput(inputs.words) != OutputKind::kListing) sendTextToStandardError();
  readOptions(inputs.words, settings, inputs.today);
  if (settings.endOffset < settings.startOffset) {
    std::swap(settings.startOffset, settings.endOffset);
  }

  ScheduleFile file;
  // A file that is there but cannot be read, or kept, ends the run with its own cause.
  const auto endForUnreadFile = [&file] {
    if (file.readFailed()) endForFailedRead(cannotReadCause(file.path(), file.failure()));
    // The file was there and read; the system refused room for its copy, which the cause says.
    if (file.failureKind() == ScheduleFailure::kCannotKeepCopy) {
      writeError(noCopyCause(temporaryFolder(), file.failure()));
      endRun(kStatusNoCopy);
    }
  };
  if (!file.open(settings.schedulePath)) {
    endForUnreadFile();
    // Then the user's own file, when no name was given; the cause names every place tried.
    if (settings.userSchedulePath.empty()) {
      reportError(ERR_NO_FILE, noFileCause(settings.schedulePath, file.failure()));
    }
    const std::string besideFailure = file.failure();
    if (!file.open(settings.userSchedulePath)) {
      endForUnreadFile();
      reportError(ERR_NO_FILE, noFileCause(settings.schedulePath, besideFailure,
                                           settings.userSchedulePath, file.failure()));
    }
  }
  if (settings.checkOnly) runCheckAndEnd(file);
  std::string failure;
  if (settings.output == OutputKind::kJson) {
    if (!writeJsonWindow(settings, inputs.today, file, failure)) endForFailedRead(failure);
    endAfterOutput(file, kStatusOk);
  }
  if (settings.output == OutputKind::kCalendar) {
    writeCalendar(settings, inputs.today, inputs.clock, file);
    endAfterOutput(file, kStatusOk);
  }

  writeText(texts::kTitleLine.bytes);
  DayWriter writer(inputs.today, settings.pagingOff, settings.showHolidays);
  if (!visitWindow(settings, inputs.today, file, writer, failure)) endForFailedRead(failure);
  endAfterOutput(file, kStatusOk);
}

}  // namespace pirsut
