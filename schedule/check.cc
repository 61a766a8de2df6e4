#include "schedule/check.h"

#include <array>
#include <optional>
#include <string>

#include "calendar/calendar.h"
#include "schedule/line_encoding.h"
#include "schedule/record.h"
#include "schedule/scan.h"
#include "schedule/schedule_file.h"
#include "text/encoding.h"
#include "text/line_end.h"

namespace pirsut {
namespace {

using record::monthBit;

bool isDigit(char byte) { return byte >= '0' && byte <= '9'; }

using record::startsRecord;

// The full-width forms of the characters a date is written with.
constexpr std::string_view kFullWidthZeroShiftJis = "\x82\x4f";      // ０, to ９ at 82 58
constexpr std::string_view kFullWidthZeroUtf8 = "\xef\xbc\x90";      // ０, to ９ at EF BC 99
constexpr std::string_view kFullWidthAsteriskShiftJis = "\x81\x96";  // ＊
constexpr std::string_view kFullWidthAsteriskUtf8 = "\xef\xbc\x8a";  // ＊
constexpr std::string_view kFullWidthBlankShiftJis = "\x81\x40";     // the ideographic space
constexpr std::string_view kFullWidthBlankUtf8 = "\xe3\x80\x80";

// The length of the character at the start of `text` in `encoding`: 1 for ASCII and for a byte
// that starts no character.
std::size_t characterLength(std::string_view text, TextEncoding encoding) {
  if (text.empty()) return 0;
  if (encoding == TextEncoding::kUtf8) {
    const std::size_t length = utf8CharacterLength(text);
    return length > 0 ? length : 1;
  }
  return text.size() >= 2 && isShiftJisLeadByte(static_cast<unsigned char>(text[0])) ? 2 : 1;
}

// A character of a date: its kind, and whether it was written full-width.
struct DateCharacter {
  char ascii = 0;  // '0' to '9' or '*' for those, in either width; 0 for any other character
  bool fullWidth = false;
  std::size_t length = 0;
};

DateCharacter dateCharacter(std::string_view text, TextEncoding encoding) {
  DateCharacter c;
  c.length = characterLength(text, encoding);
  if (c.length == 1) {
    if (isDigit(text[0]) || text[0] == record::kPeriodMark) c.ascii = text[0];
    return c;
  }
  const std::string_view character = text.substr(0, c.length);
  const std::string_view zero =
      encoding == TextEncoding::kUtf8 ? kFullWidthZeroUtf8 : kFullWidthZeroShiftJis;
  const std::string_view asterisk =
      encoding == TextEncoding::kUtf8 ? kFullWidthAsteriskUtf8 : kFullWidthAsteriskShiftJis;
  const std::size_t last = zero.size() - 1;
  if (character == asterisk) {
    c.ascii = record::kPeriodMark;
    c.fullWidth = true;
  } else if (character.size() == zero.size() && character.substr(0, last) == zero.substr(0, last)) {
    const int digit =
        static_cast<unsigned char>(character[last]) - static_cast<unsigned char>(zero[last]);
    if (digit >= 0 && digit <= 9) {
      c.ascii = static_cast<char>('0' + digit);
      c.fullWidth = true;
    }
  }
  return c;
}

// How `text` starts a date written in the record's layout with digits of either width: two
// digits or "*" and a digit, any character, two digits. Nothing when it does not.
struct DateShape {
  bool date = false;
  bool fullWidth = false;  // one of its characters is full-width
};

DateShape dateShape(std::string_view text, TextEncoding encoding) {
  DateShape shape;
  for (int position = 0; position < 5; ++position) {
    const DateCharacter c = dateCharacter(text, encoding);
    if (c.length == 0) return {};
    const bool digit = c.ascii >= '0' && c.ascii <= '9';
    if (position == 2) {  // the separator, which may be any character
      text.remove_prefix(c.length);
      continue;
    }
    if (!(position == 0 ? c.ascii != 0 : digit)) return {};
    shape.fullWidth = shape.fullWidth || c.fullWidth;
    text.remove_prefix(c.length);
  }
  shape.date = true;
  return shape;
}

// The blanks at the start of `line`: ASCII blanks and tabs, and full-width blanks.
std::size_t leadingBlanks(std::string_view line, TextEncoding encoding) {
  const std::string_view wide =
      encoding == TextEncoding::kUtf8 ? kFullWidthBlankUtf8 : kFullWidthBlankShiftJis;
  std::size_t at = 0;
  for (;;) {
    if (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
      ++at;
    } else if (line.substr(at, wide.size()) == wide) {
      at += wide.size();
    } else {
      return at;
    }
  }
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

// What is said of byte 6, if anything. A byte of its own there is never shown: where the text
// starts with it ("07/02text", "07/02ｱｲｳ"), its first character is lost. A blank, a tab, the line
// end and punctuation are taken for a separator. A two-byte character there shows as the
// separator or as the start of the text: either is told, since it is easily misread. `line` is
// the line without its "p"; `layout` its layout bytes, where a UTF-8 character stands as its
// Shift_JIS form's bytes.
std::optional<CheckReason> separatorNote(std::string_view line, std::string_view layout,
                                         TextEncoding encoding) {
  switch (record::separatorOf(line, encoding)) {
    case record::Separator::kWideBlank:
      return CheckReason::kWideBlankAfterDate;
    case record::Separator::kWideText:
      return CheckReason::kTextAtSeparator;
    case record::Separator::kByte:
      break;
  }
  if (layout.size() < record::kSeparatorColumn) return std::nullopt;
  const auto byte = static_cast<unsigned char>(record::at(layout, record::kSeparatorColumn));
  const bool letter = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
  if (byte >= 0x80 || letter || isDigit(static_cast<char>(byte))) {
    return CheckReason::kNoBlankAfterDate;
  }
  return std::nullopt;
}

// Only a line whose record starts with "*2" can be the "*2" record of a day.
bool mayBeEvenHalf(std::string_view line) {
  const std::string_view record = record::recordStart(line);
  return record.size() >= 2 && record[0] == record::kPeriodMark && record[1] == '2';
}

// A line that the layout takes for a comment, but that a person wrote as a record: a date in
// full-width digits, or a date behind blanks.
LineVerdict judgeMistypedDate(std::string_view line, TextEncoding encoding) {
  const std::size_t blanks = leadingBlanks(line, encoding);
  std::string_view rest = line.substr(blanks);
  if (!rest.empty() && (rest[0] == record::kSkippedPrefix || rest[0] == 'P')) {
    rest.remove_prefix(1);
  }
  const DateShape shape = dateShape(rest, encoding);
  if (!shape.date) return {};
  if (blanks > 0) return fault(CheckReason::kLeadingBlank);
  return shape.fullWidth ? fault(CheckReason::kFullWidthDigits) : LineVerdict{};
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
// judgement (record::recordDays), with what a person easily gets wrong pointed out.
LineVerdict judgeRecord(std::string_view line, TextEncoding encoding) {
  if (line.empty()) return {};
  if (!startsRecord(line[0])) return judgeMistypedDate(line, encoding);
  if (line[0] == 'P') return fault(CheckReason::kCapitalP);
  if (dateShape(record::recordStart(line), encoding).fullWidth) {
    return fault(CheckReason::kFullWidthDigits);
  }
  const record::RecordDays judged = record::recordDays(line, encoding);
  record::ShiftJisHead head;
  const std::string_view record = record::layoutBytes(record::recordStart(line), encoding, head);
  const bool periodic = record::isPeriodRecord(record);
  switch (judged.verdict) {
    case record::Verdict::kComment:
      return {};
    case record::Verdict::kShows:
    case record::Verdict::kSwitchedOff:
      break;
    case record::Verdict::kBadDay: {
      // "*10/05": the day field is "/0", but the fault lies in the period's second digit.
      const bool longPeriod = periodic && isDigit(record::at(record, record::kPeriodColumn + 1));
      return fault(longPeriod ? CheckReason::kPeriodOneDigit : CheckReason::kBadDay);
    }
    default:
      return fault(faultOf(judged.verdict));
  }
  LineVerdict verdict;
  verdict.day = judged.day;
  verdict.period = judged.period;
  verdict.periodMonths = periodic ? record::periodMonths(judged.period) : 0;
  const bool removed = judged.verdict == record::Verdict::kSwitchedOff;
  verdict.kind = removed ? LineKind::kSwitchedOff : LineKind::kShows;
  if (const auto note = separatorNote(record::recordStart(line), record, encoding)) {
    verdict.reasons.push_back(*note);
  }
  if (removed) verdict.reasons.push_back(CheckReason::kRemovedByComma);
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

bool isNote(CheckReason reason) { return reason >= CheckReason::kNoBlankAfterDate; }

LineVerdict judgeLine(std::string_view line, TextEncoding encoding) {
  LineVerdict verdict = judgeRecord(line, encoding);
  if (verdict.kind != LineKind::kNeverShows && !isValidIn(line, encoding)) {
    verdict.reasons.push_back(CheckReason::kNotInEncoding);
  }
  return verdict;
}

namespace {

// The bytes after a line's leading blanks that its judgement as a mistyped date reads at the
// most: a "p" and five characters of up to three bytes, and more.
constexpr std::size_t kDateBytes = 32;

// The verdict on a line longer than a piece, `head` its first piece: the record's layout lies in
// it, and so does a mistyped date, unless blanks fill it to near its end; then the date is looked
// for behind the blanks, in the pieces after it. Every piece is handed to `sink` as it comes,
// and the line is valid in `encoding` when each of its pieces, cut at character boundaries, is.
LineVerdict judgeLongLine(ScheduleFile& file, std::string_view head, TextEncoding encoding,
                          CheckSink& sink) {
  bool valid = isValidIn(head, encoding);
  bool ended = false;  // by a zero byte: the text shown goes no further
  sink.textPiece(entryPiece(withoutLineEnd(head), ended));
  const std::size_t blanks = leadingBlanks(head, encoding);
  bool gathering = !startsRecord(head[0]) && head.size() - blanks < kDateBytes;
  // The head is judged before the pieces after it are read, which take its place.
  LineVerdict verdict;
  std::string judged;  // for a date behind blanks: one blank, then what comes after them
  if (gathering) {
    judged.assign(blanks > 0 ? 1 : 0, ' ');
    judged.append(head.substr(blanks));
  } else {
    verdict = judgeRecord(head, encoding);
  }
  std::string_view piece;
  while (file.nextPiece(piece)) {
    valid = valid && isValidIn(piece, encoding);
    if (!ended) sink.textPiece(entryPiece(withoutLineEnd(piece), ended));
    if (!gathering) continue;
    if (judged.size() == 1) piece.remove_prefix(leadingBlanks(piece, encoding));  // blanks so far
    judged.append(piece.substr(0, kDateBytes));
    gathering = judged.size() < kDateBytes;
  }
  if (!judged.empty()) verdict = judgeRecord(judged, encoding);
  if (verdict.kind != LineKind::kNeverShows && !valid) {
    verdict.reasons.push_back(CheckReason::kNotInEncoding);
  }
  return verdict;
}

}  // namespace

CheckCounts checkSchedule(ScheduleFile& file, CheckSink& sink) {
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
    const bool inPieces = file.lineGoesOn();
    ++counts.linesRead;
    const LineVerdict verdict =
        inPieces ? judgeLongLine(file, line, encoding, sink) : judgeLine(line, encoding);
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
      sink.finding({counts.linesRead, reason, verdict.periodMonths,
                    inPieces ? std::string_view{} : shownText(line), inPieces});
    }
    if (inPieces) sink.lineDone();
  }
  return counts;
}

}  // namespace pirsut
