#include "schedule/check.h"

#include <array>
#include <utility>

#include "calendar/calendar.h"
#include "schedule/record.h"
#include "schedule/schedule_file.h"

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
std::string shownText(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return std::string{line.substr(0, line.find('\0'))};
}

}  // namespace

bool isNote(CheckReason reason) { return reason >= CheckReason::kRemovedByComma; }

LineVerdict judgeLine(std::string_view line) {
  if (line.empty() || !startsRecord(line[0])) return {};
  if (line[0] == 'P') return fault(CheckReason::kCapitalP);
  const std::string_view record = record::recordStart(line);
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

CheckReport checkSchedule(ScheduleFile& file) {
  CheckReport report;
  // "*1/dd" with "*2/dd" beside it means every month: the writer knows the rule, so the note on
  // the "*1" record is dropped once the whole file has been read.
  std::array<bool, 32> evenHalves{};
  std::vector<std::pair<std::size_t, int>> oddHalfNotes;  // finding index, day
  file.startPass();
  std::string_view line;
  while (file.nextLine(line)) {
    ++report.linesRead;
    const LineVerdict verdict = judgeLine(line);
    switch (verdict.kind) {
      case LineKind::kComment:
        ++report.comments;
        break;
      case LineKind::kShows:
        ++report.shown;
        break;
      case LineKind::kSwitchedOff:
        ++report.switchedOff;
        break;
      case LineKind::kNeverShows:
        ++report.neverShown;
        break;
    }
    if (verdict.period == '2') evenHalves[static_cast<std::size_t>(verdict.day)] = true;
    for (const CheckReason reason : verdict.reasons) {
      if (reason == CheckReason::kOddMonthsOnly) {
        oddHalfNotes.emplace_back(report.findings.size(), verdict.day);
      }
      report.findings.push_back({report.linesRead, reason, verdict.periodMonths, shownText(line)});
    }
  }

  std::vector<bool> dropped(report.findings.size());
  for (const auto& [index, day] : oddHalfNotes) {
    dropped[index] = evenHalves[static_cast<std::size_t>(day)];
  }
  std::size_t kept = 0;
  for (std::size_t index = 0; index < report.findings.size(); ++index) {
    if (dropped[index]) continue;
    if (kept != index) report.findings[kept] = std::move(report.findings[index]);
    ++kept;
  }
  report.findings.resize(kept);
  return report;
}

}  // namespace pirsut
