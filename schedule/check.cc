#include "schedule/check.h"

#include <array>
#include <charconv>
#include <utility>

#include "calendar/calendar.h"
#include "schedule/schedule.h"
#include "terminal/exit_status.h"
#include "terminal/files.h"
#include "terminal/texts.h"

namespace pirsut {
namespace {

constexpr std::size_t kDayFieldEnd = 5;     // a record needs bytes 1 to 5 to name a day
constexpr std::size_t kRemovalColumn = 18;  // counted from 1
constexpr std::string_view kReasonEnd = ": ";

bool isDigit(char byte) { return byte >= '0' && byte <= '9'; }

bool startsRecord(char byte) { return isDigit(byte) || byte == '*' || byte == 'p' || byte == 'P'; }

// The value of two ASCII digits, or -1.
int twoDigits(std::string_view field) {
  if (!isDigit(field[0]) || !isDigit(field[1])) return -1;
  return (field[0] - '0') * 10 + (field[1] - '0');
}

std::uint16_t monthBit(int month) { return static_cast<std::uint16_t>(1u << (month - 1)); }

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

const SjisText& reasonText(CheckReason reason) {
  switch (reason) {
    case CheckReason::kCapitalP:
      return texts::kCheckCapitalP;
    case CheckReason::kSecondP:
      return texts::kCheckSecondP;
    case CheckReason::kTooShort:
      return texts::kCheckTooShort;
    case CheckReason::kBadMonth:
      return texts::kCheckBadMonth;
    case CheckReason::kBadDay:
      return texts::kCheckBadDay;
    case CheckReason::kNoMonth:
      return texts::kCheckNoMonth;
    case CheckReason::kNoSuchDay:
      return texts::kCheckNoSuchDay;
    case CheckReason::kRemovedByComma:
      return texts::kCheckRemovedByComma;
    case CheckReason::kLeapYearsOnly:
      return texts::kCheckLeapYearsOnly;
    case CheckReason::kOddMonthsOnly:
      return texts::kCheckOddMonthsOnly;
    case CheckReason::kOddPeriod:
      return texts::kCheckOddPeriod;
  }
  return texts::kCheckBadMonth;
}

void appendNumber(std::string& out, std::size_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, static_cast<std::size_t>(result.ptr - digits));
}

}  // namespace

bool isNote(CheckReason reason) { return reason >= CheckReason::kRemovedByComma; }

LineVerdict judgeLine(std::string_view line) {
  if (line.empty() || !startsRecord(line[0])) return {};
  if (line[0] == 'P') return fault(CheckReason::kCapitalP);
  std::string_view record = line;
  if (record[0] == 'p') record.remove_prefix(1);
  if (!record.empty() && record[0] == 'p') return fault(CheckReason::kSecondP);
  if (!record.empty() && record[0] == 'P') return fault(CheckReason::kCapitalP);
  if (record.size() < kDayFieldEnd) return fault(CheckReason::kTooShort);

  const bool periodic = record[0] == '*';
  const auto period = static_cast<unsigned char>(record[1]);
  std::uint16_t months = 0;
  if (periodic) {
    for (int month = 1; month <= 12; ++month) {
      if (periodSelects(period, month)) months |= monthBit(month);
    }
    if (months == 0) return fault(CheckReason::kNoMonth);
  } else {
    const int month = twoDigits(record.substr(0, 2));
    if (month < 1 || month > 12) return fault(CheckReason::kBadMonth);
    months = monthBit(month);
  }
  const int day = twoDigits(record.substr(3, 2));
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
  const bool removed = record.size() >= kRemovalColumn && record[kRemovalColumn - 1] == ',';
  verdict.kind = removed ? LineKind::kSwitchedOff : LineKind::kShows;
  if (removed) verdict.reasons.push_back(CheckReason::kRemovedByComma);
  if (!everyYear) verdict.reasons.push_back(CheckReason::kLeapYearsOnly);
  if (periodic && period == '1') verdict.reasons.push_back(CheckReason::kOddMonthsOnly);
  if (periodic && !isDigit(record[1])) verdict.reasons.push_back(CheckReason::kOddPeriod);
  return verdict;
}

CheckReport checkSchedule(ScheduleFile& file) {
  CheckReport report;
  // "*1/dd" with "*2/dd" beside it means every month: the writer knows the rule, so the note on
  // the "*1" record is dropped once the whole file has been read.
  std::array<bool, 32> evenHalves{};
  std::vector<std::pair<std::size_t, int>> oddHalfNotes;  // finding index, day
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

void writeCheckReport(const CheckReport& report, TextEncoding encoding) {
  for (const CheckFinding& finding : report.findings) {
    std::string head;
    appendNumber(head, finding.lineNumber);
    head += texts::kCheckLineMark.bytes;
    head += isNote(finding.reason) ? texts::kCheckNoteMark.bytes : texts::kCheckFaultMark.bytes;
    head += reasonText(finding.reason).bytes;
    if (finding.reason == CheckReason::kOddPeriod) {
      for (int month = 1; month <= 12; ++month) {
        if ((finding.periodMonths & monthBit(month)) == 0) continue;
        head += ' ';
        appendNumber(head, static_cast<std::size_t>(month));
      }
      head += ')';
    }
    head += kReasonEnd;
    writeText(head);
    writeText(finding.text, encoding);
    writeText("\n");
  }

  // Each figure is followed by the text that names it and leads to the next one.
  std::string summary;
  const std::pair<std::size_t, const SjisText*> figures[] = {
      {report.linesRead, &texts::kCheckAfterLinesRead},
      {report.shown, &texts::kCheckAfterShown},
      {report.neverShown, &texts::kCheckAfterNeverShown},
      {report.switchedOff, &texts::kCheckAfterSwitchedOff},
      {report.comments, &texts::kCheckAfterComments},
  };
  for (const auto& [figure, text] : figures) {
    appendNumber(summary, figure);
    summary += text->bytes;
  }
  writeText(summary);
}

int checkStatus(const CheckReport& report) {
  return report.neverShown > 0 ? kStatusNeverShows : kStatusOk;
}

}  // namespace pirsut
