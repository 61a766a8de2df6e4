#include "schedule/check.h"

#include <array>

#include "calendar/calendar.h"
#include "schedule/line_encoding.h"
#include "schedule/record.h"
#include "schedule/schedule_file.h"
#include "text/line_end.h"

namespace pirsut {
namespace {

using record::monthBit;

bool isDigit(char byte) { return byte >= '0' && byte <= '9'; }

bool startsRecord(char byte) {
  return isDigit(byte) || byte == record::kPeriodMark || byte == record::kSkippedPrefix ||
         byte == 'P';
}

LineVerdict fault(CheckReason reason) {
  LineVerdict verdict;
  verdict.kind = LineKind::kNeverShows;
  verdict.reasons.push_back(reason);
  return verdict;
}

// The line as the report shows it: without its line end, and, like an entry text, up to its
// first zero byte.
std::string_view shownText(std::string_view line) {
  line = withoutLineEnd(line);
  return line.substr(0, line.find('\0'));
}

// Only a line whose record starts with "*2" can be the "*2" record of a day.
bool mayBeEvenHalf(std::string_view line) {
  const std::string_view record = record::recordStart(line);
  return record.size() >= 2 && record[0] == record::kPeriodMark && record[1] == '2';
}

// The verdict on what the line names as a record, its encoding left aside.
LineVerdict judgeRecord(std::string_view line, TextEncoding encoding) {
  if (line.empty() || !startsRecord(line[0])) return {};
  if (line[0] == 'P') return fault(CheckReason::kCapitalP);
  record::ShiftJisHead head;
  const std::string_view record = record::layoutBytes(record::recordStart(line), encoding, head);
  if (!record.empty() && record[0] == record::kSkippedPrefix) return fault(CheckReason::kSecondP);
  if (!record.empty() && record[0] == 'P') return fault(CheckReason::kCapitalP);
  if (record.size() < record::kDayFieldEnd) return fault(CheckReason::kTooShort);

  const bool periodic = record::isPeriodRecord(record);
  const auto period = static_cast<unsigned char>(record::at(record, record::kPeriodColumn));
  std::uint16_t months = 0;
  if (periodic) {
    months = record::periodMonths(period);
    if (months == 0) return fault(CheckReason::kNoMonth);
  } else {
    const int month = record::twoDigitField(record, record::kMonthColumn);
    if (month < 1 || month > 12) return fault(CheckReason::kBadMonth);
    months = monthBit(month);
  }
  const int day = record::twoDigitField(record, record::kDayColumn);
  if (day < 1 || day > 31) return fault(CheckReason::kBadDay);

  // kDaysInMonth holds a common year; the 29th of February comes only with a leap year.
  bool everyYear = false;
  for (int month = 1; month <= 12; ++month) {
    if ((months & monthBit(month)) != 0 &&
        day <= kDaysInMonth[static_cast<std::size_t>(month - 1)]) {
      everyYear = true;
    }
  }
  const bool leapYears = (months & monthBit(2)) != 0 && day == 29;
  if (!everyYear && !leapYears) return fault(CheckReason::kNoSuchDay);

  LineVerdict verdict;
  verdict.day = day;
  verdict.period = periodic ? period : 0;
  verdict.periodMonths = periodic ? months : 0;
  const bool removed = record::isRemoved(record);
  verdict.kind = removed ? LineKind::kSwitchedOff : LineKind::kShows;
  if (removed) verdict.reasons.push_back(CheckReason::kRemovedByComma);
  if (!everyYear) verdict.reasons.push_back(CheckReason::kLeapYearsOnly);
  if (periodic && period == '1') verdict.reasons.push_back(CheckReason::kOddMonthsOnly);
  if (periodic && !isDigit(static_cast<char>(period)))
    verdict.reasons.push_back(CheckReason::kOddPeriod);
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
  // That pass reads the whole file, so it settles the file's encoding too, which the second one
  // judges in. What it finds does not hang on the encoding: a "*2" record names a day only with
  // five bytes of ASCII at its start, the same in both.
  std::array<bool, 32> evenHalves{};
  std::string_view line;
  file.startPass();
  while (file.nextLine(line)) {
    if (!mayBeEvenHalf(line)) continue;
    const LineVerdict verdict = judgeLine(line, file.encoding());
    if (verdict.period == '2') evenHalves[static_cast<std::size_t>(verdict.day)] = true;
  }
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
