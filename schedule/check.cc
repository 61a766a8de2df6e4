#include "schedule/check.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "calendar/calendar.h"
#include "schedule/line_encoding.h"
#include "schedule/record.h"
#include "schedule/record_reader.h"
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
// judgement `judged` (record::recordDays of the line), with what a person easily gets wrong
// pointed out.
LineVerdict judgeRecord(std::string_view line, const record::RecordDays& judged,
                        TextEncoding encoding) {
  if (line.empty()) return {};
  if (!startsRecord(line[0])) return judgeMistypedDate(line, encoding);
  if (line[0] == 'P') return fault(CheckReason::kCapitalP);
  if (dateShape(record::recordStart(line), encoding).fullWidth) {
    return fault(CheckReason::kFullWidthDigits);
  }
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

namespace {

// judgeLine, where the record's judgement is known.
LineVerdict judgeLine(std::string_view line, const record::RecordDays& judged,
                      TextEncoding encoding) {
  LineVerdict verdict = judgeRecord(line, judged, encoding);
  if (verdict.kind != LineKind::kNeverShows && !isValidIn(line, encoding)) {
    verdict.reasons.push_back(CheckReason::kNotInEncoding);
  }
  return verdict;
}

// The bytes after a line's leading blanks that its judgement as a mistyped date reads at the
// most: a "p" and five characters of up to three bytes, and more.
constexpr std::size_t kDateBytes = 32;

// Which reasons of a verdict are reported: all but the note on a "*1" record of a day that has a
// "*2" record, the days in `evenHalves` (by day: index 1 to 31).
struct Reported {
  const std::array<bool, 32>& evenHalves;

  bool operator()(const LineVerdict& verdict, CheckReason reason) const {
    return reason != CheckReason::kOddMonthsOnly ||
           !evenHalves[static_cast<std::size_t>(verdict.day)];
  }
  bool any(const LineVerdict& verdict) const {
    return std::any_of(verdict.reasons.begin(), verdict.reasons.end(),
                       [&](CheckReason reason) { return (*this)(verdict, reason); });
  }
};

// The judgement of a line longer than a piece, from its first bytes and then from its pieces as
// they come: the record's layout lies in the first bytes, and so does a mistyped date, unless
// blanks fill them to near their end; then the date is looked for behind the blanks, in the pieces
// after them. The line is valid in `encoding` when each of its pieces, cut at character
// boundaries, is.
class LongLine {
 public:
  // Judges the first bytes, before the pieces after them are read, which take their place.
  LongLine(RecordReader& reader, TextEncoding encoding) : reader_(reader), encoding_(encoding) {
    const std::string_view head = reader.line();
    valid_ = isValidIn(head, encoding);
    const std::size_t blanks = leadingBlanks(head, encoding);
    gathering_ = !startsRecord(head[0]) && head.size() - blanks < kDateBytes;
    if (gathering_) {
      judged_.assign(blanks > 0 ? 1 : 0, ' ');  // one blank, then what comes after them
      judged_.append(head.substr(blanks));
    } else {
      verdict_ = judgeRecord(head, reader.days(), encoding);
    }
  }

  // Whether the first bytes tell that the line is reported: its verdict is known from them and
  // has a reason that `reported` reports, or the line shows and they are not valid in the
  // encoding.
  bool reportedByHead(const Reported& reported) const {
    if (gathering_) return false;
    if (verdict_.kind != LineKind::kNeverShows && !valid_) return true;
    return reported.any(verdict_);
  }

  // Reads the rest of the line and gives its verdict; its text, from the first bytes on, goes to
  // `sink` as it comes, where there is one. Called once, before any piece has been read.
  LineVerdict finish(CheckSink* sink) {
    bool ended = false;  // by a zero byte: the text shown goes no further
    if (sink != nullptr) sink->textPiece(entryPiece(withoutLineEnd(reader_.line()), ended));
    RecordPiece next;
    while (reader_.nextPiece(next)) {
      std::string_view piece = next.bytes;
      valid_ = valid_ && isValidIn(piece, encoding_);
      if (sink != nullptr && !ended) sink->textPiece(entryPiece(withoutLineEnd(piece), ended));
      if (!gathering_) continue;
      if (judged_.size() == 1) piece.remove_prefix(leadingBlanks(piece, encoding_));  // blanks
      judged_.append(piece.substr(0, kDateBytes));
      gathering_ = judged_.size() < kDateBytes;
    }
    if (!judged_.empty()) {
      verdict_ = judgeRecord(judged_, record::recordDays(judged_, encoding_), encoding_);
    }
    if (verdict_.kind != LineKind::kNeverShows && !valid_) {
      verdict_.reasons.push_back(CheckReason::kNotInEncoding);
    }
    return std::move(verdict_);
  }

 private:
  RecordReader& reader_;
  TextEncoding encoding_;
  bool valid_ = true;
  bool gathering_ = false;
  LineVerdict verdict_;
  std::string judged_;  // for a date behind blanks: one blank, then what comes after them
};

constexpr std::size_t kNoLine = static_cast<std::size_t>(-1);

// What the first pass finds: the days that have a "*2" record, and the first line longer than a
// piece whose findings only its later pieces tell.
struct FirstPassFindings {
  std::array<bool, 32> evenHalves{};
  std::size_t toldLateFrom = kNoLine;
};

// The first pass, in the file's encoding as it stands.
FirstPassFindings readFirstPass(RecordReader& reader, TextEncoding encoding) {
  FirstPassFindings found;
  std::array<bool, 32> everyDay{};
  everyDay.fill(true);
  const Reported everyDayPaired{everyDay};
  reader.startPass();
  while (reader.next()) {
    const record::RecordDays& days = reader.days();
    const bool named =
        days.verdict == record::Verdict::kShows || days.verdict == record::Verdict::kSwitchedOff;
    if (named && days.period == '2') found.evenHalves[static_cast<std::size_t>(days.day)] = true;
    if (!reader.lineGoesOn() || found.toldLateFrom != kNoLine) continue;
    // Where the note on a "*1" record is left out is not known yet: this pass leaves it out
    // everywhere, and the head of a line that has it tells it in the pass that reports.
    LongLine longLine(reader, encoding);
    if (longLine.reportedByHead(everyDayPaired)) continue;
    if (everyDayPaired.any(longLine.finish(nullptr))) {
      found.toldLateFrom = static_cast<std::size_t>(reader.number());
    }
  }
  return found;
}

}  // namespace

CheckCounts checkSchedule(ScheduleFile& file, CheckSink& sink) {
  // "*1/dd" with "*2/dd" beside it means every month: the writer knows the rule, so the note on
  // the "*1" record is left out. The "*2" record may come after it anywhere in the file, so a
  // first pass finds the days that have one.
  // The text of a line longer than a piece is handed over only where the line is reported, so
  // that a long line that is not is never held. Where its first bytes do not tell, only the
  // pieces after them can: the first pass also finds the first such line that is reported, from
  // which on every long line's text is handed over as it comes, to be dropped where it is not.
  // Where the file's encoding is only assumed, the first pass counts the vote over its lines and
  // settles it; where the vote turns, what it found in the other encoding (a byte-order mark
  // read as a record's first bytes, a head judged invalid) is found again in the one voted for.
  RecordReader reader(file);
  FirstPassFindings first;
  TextEncoding encoding{};
  do {
    encoding = file.encoding();
    first = readFirstPass(reader, encoding);
    if (file.readFailed()) return {};
  } while (encoding != file.encoding());
  const std::size_t toldLateFrom = first.toldLateFrom;
  const Reported reported{first.evenHalves};

  CheckCounts counts;
  reader.startPass();
  while (reader.next()) {
    const std::string_view line = reader.line();
    const bool inPieces = reader.lineGoesOn();
    ++counts.linesRead;
    LineVerdict verdict;
    bool textHanded = false;
    if (inPieces) {
      LongLine longLine(reader, encoding);
      textHanded = counts.linesRead >= toldLateFrom || longLine.reportedByHead(reported);
      verdict = longLine.finish(textHanded ? &sink : nullptr);
      if (!textHanded && reported.any(verdict)) {
        // Only where the file changed between the passes, which makes it read again: the line's
        // text has gone by.
        sink.textPiece({});
        textHanded = true;
      }
    } else {
      verdict = judgeLine(line, reader.days(), encoding);
    }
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
      if (!reported(verdict, reason)) continue;
      sink.finding({counts.linesRead, reason, verdict.periodMonths,
                    inPieces ? std::string_view{} : shownText(line), inPieces});
    }
    if (textHanded) sink.lineDone();
  }
  return counts;
}

LineVerdict judgeLine(std::string_view line, TextEncoding encoding) {
  return judgeLine(line, record::recordDays(line, encoding), encoding);
}

}  // namespace pirsut
