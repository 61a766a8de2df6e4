#include "app/check_report.h"

#include <string>
#include <utility>

#include "app/exit_status.h"
#include "app/reports.h"
#include "app/rereads.h"
#include "app/staged_output.h"
#include "app/texts.h"
#include "schedule/schedule_file.h"
#include "terminal/files.h"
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
    case CheckReason::kWideBlankAfterDate:
      return texts::kCheckWideBlankAfterDate;
    case CheckReason::kTextAtSeparator:
      return texts::kCheckTextAtSeparator;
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

constexpr StagedOutput::Kind kConsoleText = StagedOutput::Kind::kShiftJisText;

// The report's lines, held in `out` until the pass is over. A line is shown as an entry would
// be: its control characters cannot act on the terminal either. The text of a line longer than a
// piece is held aside as it comes, and listed behind each of its findings' heads. The lines come
// in the pass after the first, which settles the file's encoding where it is only assumed: the
// text is shown in the encoding the file has then.
class ReportWriter final : public CheckSink {
 public:
  ReportWriter(StagedOutput& out, const ScheduleFile& file) : out_(out), file_(file) {}

  void finding(const CheckFinding& finding) override {
    std::string head;
    appendCount(head, finding.lineNumber);
    head += texts::kCheckLineMark.bytes;
    head += isNote(finding.reason) ? texts::kCheckNoteMark.bytes : texts::kCheckFaultMark.bytes;
    head += reasonText(finding.reason, encoding()).bytes;
    if (finding.reason == CheckReason::kOddPeriod) {
      for (int month = 1; month <= 12; ++month) {
        if ((finding.periodMonths & (1u << (month - 1))) == 0) continue;
        head += ' ';
        appendDecimal(head, month);
      }
      head += ')';
    }
    head += kReasonEnd;
    if (finding.inPieces) endText();  // held aside before the head
    out_.add(head, kConsoleText);
    shown_.clear();
    if (finding.inPieces) {
      out_.list(textStart_, textEnd_);
    } else {
      appendShownEntry(shown_, finding.text, encoding());
    }
    shown_ += '\n';
    out_.add(shown_, textKind());
    listed_ = true;
  }

  void textPiece(std::string_view piece) override {
    if (!inLine_) {
      inLine_ = true;
      listed_ = false;
      textStart_ = out_.end();
    }
    shown_.clear();
    pieces_.add(shown_, piece, encoding());
    if (!shown_.empty()) out_.addAside(shown_, textKind());
  }

  void lineDone() override {
    if (inLine_) endText();  // a line of no text
    // Text that came in pieces without a finding is taken out again, so a long quiet line costs no
    // lasting space.
    if (!listed_) out_.dropFrom(textStart_);
    inLine_ = false;
    ended_ = false;
  }

 private:
  TextEncoding encoding() const { return file_.encoding(); }
  StagedOutput::Kind textKind() const { return StagedOutput::textIn(encoding()); }
  // What is held back of the text, once it has ended.
  void endText() {
    if (ended_) return;
    shown_.clear();
    pieces_.finish(shown_, encoding());
    if (!shown_.empty()) out_.addAside(shown_, textKind());
    textEnd_ = out_.end();
    ended_ = true;
  }

  StagedOutput& out_;
  const ScheduleFile& file_;
  ShownEntryInPieces pieces_;
  std::string shown_;
  bool inLine_ = false;  // the pieces of a line's text are coming
  bool ended_ = false;   // and have ended
  bool listed_ = false;  // the text is listed for a finding
  // The range in out_ where the long line's text lies: the start is set by its first piece, the
  // end by endText().
  std::uint64_t textStart_ = 0;
  std::uint64_t textEnd_ = 0;
};

// The summary line.
std::string summaryOf(const CheckCounts& counts) {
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
    // The label's address tells the first figure, which has no unit before it; the last figure's
    // unit follows the loop.
    if (label != &texts::kCheckShownLabel) summary += texts::kCheckLinesUnitBetween.bytes;
    summary += label->bytes;
    appendCount(summary, figure);
  }
  summary += texts::kCheckLinesUnitLast.bytes;
  return summary;
}

}  // namespace

bool writeCheckReport(ScheduleFile& file, CheckCounts& counts, std::string& failure) {
  StagedOutput out;
  Rereads rereads;
  for (;;) {
    ReportWriter writer(out, file);
    counts = checkSchedule(file, writer);
    if (out.failed()) {
      failure = cannotWriteTemporaryCause(temporaryFolder(), out.failure());
      return false;
    }
    if (file.readFailed()) break;  // no summary of a file not read whole
    const Rereads::Next next = rereads.afterPass(file, failure);
    if (next == Rereads::Next::kFailed) return false;
    if (next == Rereads::Next::kGoOn) {
      out.add(summaryOf(counts), kConsoleText);
      break;
    }
    out.clear();
  }
  if (!out.writeOut()) {
    failure = cannotReadTemporaryCause();
    return false;
  }
  return true;
}

int checkStatus(const CheckCounts& counts) {
  return counts.neverShown > 0 ? kStatusNeverShows : kStatusOk;
}

}  // namespace pirsut
