// Checking a schedule file: which of its lines can never show on any day, and why.
//
// A line is meant to be a record when it starts with a digit, "*", "p" or "P", or with a date
// that the layout cannot read as one (in full-width digits, or behind blanks); every other line
// (an empty one, "#", ";", a heading) is a comment. A record either shows on some day, is
// switched off by the comma at byte 18, or never shows because of a fault. Notes point out what
// is easily misread but not wrong; they change nothing about whether the line shows.
#ifndef PIRSUT_SCHEDULE_CHECK_H_
#define PIRSUT_SCHEDULE_CHECK_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "text/encoding.h"

namespace pirsut {

class ScheduleFile;

/// Why a line is reported.
enum class CheckReason : std::uint8_t {
  // Faults: the record never shows.
  kCapitalP,         ///< starts with "P": only a lowercase "p" is skipped
  kSecondP,          ///< "pp": only one "p" is skipped
  kTooShort,         ///< fewer than 5 bytes from the record start, its line end included
  kBadMonth,         ///< bytes 1-2 are neither "01" to "12" nor "*" and a period byte
  kBadDay,           ///< bytes 4-5 are not "01" to "31"
  kNoMonth,          ///< the period byte selects no month ("*0", or a byte far from the digits)
  kNoSuchDay,        ///< none of the record's months has that day (02/30, 04/31, *9/31)
  kFullWidthDigits,  ///< a date written in full-width digits (０７/０２), read as no date
  kLeadingBlank,     ///< a date behind blanks at the line's start, which make it a comment
  kPeriodOneDigit,   ///< a period of two digits (*10/05): the period is one digit
  // Notes.
  kNoBlankAfterDate,    ///< byte 6 is a letter or digit ("07/02text"): the entry shows without it
  kWideBlankAfterDate,  ///< a full-width blank at byte 6 is the separator ("07/02　text")
  kTextAtSeparator,     ///< a two-byte character at byte 6 starts the text ("07/02テキスト")
  kRemovedByComma,      ///< a "," at byte 18 switches the record off
  kLeapYearsOnly,       ///< 02/29: shows in leap years only
  kOddMonthsOnly,       ///< "*1" selects the odd months, not every month
  kOddPeriod,           ///< a period byte that is not a digit but selects some months
  kNotInEncoding,       ///< bytes that are not valid in the file's encoding: shown replaced
};

/// Whether `reason` is a note rather than a fault.
bool isNote(CheckReason reason);

/// What becomes of one line.
enum class LineKind : std::uint8_t {
  kComment,      ///< not meant to be a record
  kShows,        ///< shows on at least one day
  kSwitchedOff,  ///< would show, but the comma at byte 18 removes it
  kNeverShows,   ///< a fault keeps it from ever showing
};

/// The judgement of one line on its own.
struct LineVerdict {
  LineKind kind = LineKind::kComment;
  /// The fault, when there is one, is the only reason; otherwise the notes, in the order of the
  /// enumeration. Every "*1" record gets kOddMonthsOnly here; `checkSchedule` drops it where the
  /// file has the "*2" record of the same day.
  std::vector<CheckReason> reasons;
  std::uint16_t periodMonths = 0;  ///< the months the period byte selects: bit 0 = January
  int day = 0;                     ///< the day field (1 to 31) of a record without a fault
  unsigned char period = 0;        ///< the period byte of a period record without a fault
};

/// Judges `line` (as read, its line end included) on its own, as a line of a file in `encoding`.
/// A line of any kind but one with a fault gets kNotInEncoding when it is not valid in
/// `encoding`, a comment too: its bytes count in the choice of the file's encoding.
LineVerdict judgeLine(std::string_view line, TextEncoding encoding);

/// One reported line.
struct CheckFinding {
  std::size_t lineNumber = 0;  ///< from 1
  CheckReason reason{};
  std::uint16_t periodMonths = 0;  ///< as in LineVerdict, for kOddPeriod
  /// The line without its line end, up to its first zero byte; empty for a line whose text came
  /// in pieces (`inPieces`) before its findings.
  std::string_view text;
  bool inPieces = false;
};

/// What the check hands over, in line order.
class CheckSink {
 public:
  virtual ~CheckSink() = default;
  /// A finding; its text holds until the call returns.
  virtual void finding(const CheckFinding& finding) = 0;
  /// The next piece of the text of a line longer than a piece, as a finding's text would be
  /// (without the line end, up to the first zero byte), each cut at a character boundary. All
  /// the pieces of a line come before its findings, which have `inPieces` set, then `lineDone`.
  /// Such a line's text comes only where the line may have findings: where its first bytes tell
  /// that it has, and from the first line on whose findings only its later pieces tell (found
  /// by the first pass), for every such line. So the text of a long line without findings before
  /// that line never comes.
  virtual void textPiece(std::string_view piece) = 0;
  /// The end of a line whose text came in pieces, after its findings, if it has any.
  virtual void lineDone() = 0;
};

/// What the check counted in a whole file. Every line read is counted in exactly one of `shown`,
/// `neverShown`, `switchedOff` and `comments`.
struct CheckCounts {
  std::size_t linesRead = 0;
  std::size_t shown = 0;
  std::size_t neverShown = 0;
  std::size_t switchedOff = 0;
  std::size_t comments = 0;
};

/// Reads `file` twice from its first line to its end: once for the days that have a "*2" record
/// (and the first line longer than a piece whose findings only its later pieces tell), then
/// judging every line and handing each finding to `sink` at once, in line order. Where the
/// file's encoding is only assumed (ScheduleFile::encodingAssumed), the first pass settles it,
/// and is read again where it settles on the other: every finding comes in the encoding voted
/// for, `file.encoding()` as it stands when the finding comes. Holds no more than a piece of the
/// current line, whatever the file's size and its lines' length: a line longer than a piece is
/// judged from its first bytes and its pieces as they come. A read that fails ends the pass
/// early: `file.readFailed()` tells it.
CheckCounts checkSchedule(ScheduleFile& file, CheckSink& sink);

}  // namespace pirsut

#endif  // PIRSUT_SCHEDULE_CHECK_H_
