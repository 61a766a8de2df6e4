#include "schedule/check.h"

#include <array>

#include "calendar/calendar.h"
#include "schedule/line_encoding.h"
#include "schedule/record.h"
#include "schedule/schedule_file.h"

namespace pirsut {
namespace {

using record::monthBit;

bool isDigit(char byte) { return byte >= '0' && byte <= '9'; }

// The line as the report shows it: without its line end, and, like an entry text, up to its
// first zero byte.
std::string_view shownText(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line.substr(0, line.find('\0'));
}

// Only a line whose record starts with "*2" can be the "*2" record of a day.
bool mayBeEvenHalf(std::string_view line) {
  const std::string_view record = record::recordStart(line);
  return record.size() >= 2 && record[0] == record::kPeriodMark && record[1] == '2';
}

CheckReason faultOf(record::Verdict verdict) {
  switch (verdict) {
    case record::Verdict::kCapitalP:
      return CheckReason::kCapitalP;
    case record::Verdict::kSecondP:
      return CheckReason::kSecondP;
    case record::Verdict::kTooShort:
      return CheckReason::kTooShort;
    case record::Verdict::kBadMonth:
      return CheckReason::kBadMonth;
    case record::Verdict::kBadDay:
      return CheckReason::kBadDay;
    case record::Verdict::kNoMonth:
      return CheckReason::kNoMonth;
    default:
      return CheckReason::kNoSuchDay;
  }
}

// The verdict on what the line names as a record, its encoding left aside: the record's own
// judgement, with the notes on what is easily misread.
LineVerdict judgeRecord(std::string_view line, TextEncoding encoding) {
  const record::RecordDays judged = record::recordDays(line, encoding);
  LineVerdict verdict;
  switch (judged.verdict) {
    case record::Verdict::kComment:
      return verdict;
    case record::Verdict::kShows:
      verdict.kind = LineKind::kShows;
      break;
    case record::Verdict::kSwitchedOff:
      verdict.kind = LineKind::kSwitchedOff;
      verdict.reasons.push_back(CheckReason::kRemovedByComma);
      break;
    default:
      verdict.kind = LineKind::kNeverShows;
      verdict.reasons.push_back(faultOf(judged.verdict));
      return verdict;
  }
  const bool periodic = judged.period != 0;
  verdict.day = judged.day;
  verdict.period = judged.period;
  verdict.periodMonths = periodic ? record::periodMonths(judged.period) : 0;
  // kMonthsWithDay counts the 29th of February, which comes only with a leap year.
  if (judged.months == monthBit(2) && judged.day == 29) {
    verdict.reasons.push_back(CheckReason::kLeapYearsOnly);
  }
  if (periodic && judged.period == '1') verdict.reasons.push_back(CheckReason::kOddMonthsOnly);
  if (periodic && !isDigit(static_cast<char>(judged.period))) {
    verdict.reasons.push_back(CheckReason::kOddPeriod);
  }
  return verdict;
}

}  // namespace

bool isNote(CheckReason reason) { return reason >= CheckReason::kRemovedByComma; }

LineVerdict judgeLine(std::string_view line, TextEncoding encoding) {
  LineVerdict verdict = judgeRecord(line, encoding);
  if (verdict.kind != LineKind::kNeverShows && !isValidIn(line, encoding)) {
    verdict.reasons.push_back(CheckReason::kNotInEncoding);
  }
  return verdict;
}

CheckCounts checkSchedule(ScheduleFile& file,
                          const std::function<void(const CheckFinding&)>& report) {
  // "*1/dd" with "*2/dd" beside it means every month: the writer knows the rule, so the note on
  // the "*1" record is left out. The "*2" record may come after it anywhere in the file, so a
  // first pass finds the days that have one.
  // What it finds does not hang on the encoding: a "*2" record names a day only with five bytes
  // of ASCII at its start, the same in both.
  std::array<bool, 32> evenHalves{};
  std::string_view line;
  file.startPass();
  while (file.nextLine(line)) {
    if (!mayBeEvenHalf(line)) continue;
    const LineVerdict verdict = judgeLine(line, file.encoding());
    if (verdict.period == '2') evenHalves[static_cast<std::size_t>(verdict.day)] = true;
  }
  if (file.readFailed()) return {};
  const TextEncoding encoding = file.encoding();

  CheckCounts counts;
  file.startPass();
  while (file.nextLine(line)) {
    ++counts.linesRead;
    const LineVerdict verdict = judgeLine(line, encoding);
    switch (verdict.kind) {
      case LineKind::kComment:
        ++counts.comments;
        break;
      case LineKind::kShows:
        ++counts.shown;
        break;
      case LineKind::kSwitchedOff:
        ++counts.switchedOff;
        break;
      case LineKind::kNeverShows:
        ++counts.neverShown;
        break;
    }
    for (const CheckReason reason : verdict.reasons) {
      if (reason == CheckReason::kOddMonthsOnly &&
          evenHalves[static_cast<std::size_t>(verdict.day)]) {
        continue;
      }
      report({counts.linesRead, reason, verdict.periodMonths, shownText(line)});
    }
  }
  return counts;
}

}  // namespace pirsut
