#include "app/check_report.h"

#include <string>
#include <utility>

#include "app/exit_status.h"
#include "app/texts.h"
#include "schedule/schedule_file.h"
#include "terminal/console.h"
#include "text/decimal.h"
#include "text/shown_text.h"

namespace pirsut {
namespace {

constexpr std::string_view kReasonEnd = ": ";

const SjisText& reasonText(CheckReason reason, TextEncoding encoding) {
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
    case CheckReason::kFullWidthDigits:
      return texts::kCheckFullWidthDigits;
    case CheckReason::kLeadingBlank:
      return texts::kCheckLeadingBlank;
    case CheckReason::kPeriodOneDigit:
      return texts::kCheckPeriodOneDigit;
    case CheckReason::kNoBlankAfterDate:
      return texts::kCheckNoBlankAfterDate;
    case CheckReason::kRemovedByComma:
      return texts::kCheckRemovedByComma;
    case CheckReason::kLeapYearsOnly:
      return texts::kCheckLeapYearsOnly;
    case CheckReason::kOddMonthsOnly:
      return texts::kCheckOddMonthsOnly;
    case CheckReason::kNotInEncoding:
      return encoding == TextEncoding::kUtf8 ? texts::kCheckNotUtf8 : texts::kCheckNotShiftJis;
    case CheckReason::kOddPeriod:
      break;
  }
  return texts::kCheckOddPeriod;
}

void appendCount(std::string& out, std::size_t count) {
  appendDecimal(out, static_cast<std::int64_t>(count));
}

void writeFinding(const CheckFinding& finding, TextEncoding encoding) {
  std::string head;
  appendCount(head, finding.lineNumber);
  head += texts::kCheckLineMark.bytes;
  head += isNote(finding.reason) ? texts::kCheckNoteMark.bytes : texts::kCheckFaultMark.bytes;
  head += reasonText(finding.reason, encoding).bytes;
  if (finding.reason == CheckReason::kOddPeriod) {
    for (int month = 1; month <= 12; ++month) {
      if ((finding.periodMonths & (1u << (month - 1))) == 0) continue;
      head += ' ';
      appendDecimal(head, month);
    }
    head += ')';
  }
  head += kReasonEnd;
  writeText(head);
  // The line is shown as an entry would be: its escapes cannot act on the terminal either.
  std::string line;
  appendShownEntry(line, finding.text);
  line += '\n';
  writeText(line, encoding);
}

}  // namespace

CheckCounts writeCheckReport(ScheduleFile& file) {
  const CheckCounts counts = checkSchedule(
      file, [&](const CheckFinding& finding) { writeFinding(finding, file.encoding()); });
  if (file.readFailed()) return counts;  // no summary of a file not read whole

  std::string summary;
  appendCount(summary, counts.linesRead);
  summary += texts::kCheckLinesReadLabel.bytes;
  const std::pair<const SjisText*, std::size_t> figures[] = {
      {&texts::kCheckShownLabel, counts.shown},
      {&texts::kCheckNeverShownLabel, counts.neverShown},
      {&texts::kCheckSwitchedOffLabel, counts.switchedOff},
      {&texts::kCheckCommentsLabel, counts.comments},
  };
  for (const auto& [label, figure] : figures) {
    if (label != &texts::kCheckShownLabel) summary += texts::kCheckLinesUnitBetween.bytes;
    summary += label->bytes;
    appendCount(summary, figure);
  }
  summary += texts::kCheckLinesUnitLast.bytes;
  writeText(summary);
  return counts;
}

int checkStatus(const CheckCounts& counts) {
  return counts.neverShown > 0 ? kStatusNeverShows : kStatusOk;
}

}  // namespace pirsut
