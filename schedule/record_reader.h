// Reading the schedule file a record at a time: the one place that goes through its lines.
//
// Every output reads the file through a RecordReader: the listing, the JSON output, the check and
// the calendar output. It hands out each line once, in file order, with its number, what its
// record names (record::recordDays) and, on asking, its entry text, whether that holds the
// birthday word, and the rest of a line longer than a piece of the file, piece by piece.
#ifndef PIRSUT_SCHEDULE_RECORD_READER_H_
#define PIRSUT_SCHEDULE_RECORD_READER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "schedule/record.h"
#include "schedule/schedule_file.h"
#include "text/encoding.h"

namespace pirsut {

/// Whether `text` holds the word 誕生日 starting at a character boundary of `encoding`.
bool isBirthdayEntry(std::string_view text, TextEncoding encoding);

/// Looks for the word 誕生日 in an entry text handed over in pieces (each starting at a character
/// boundary, as the schedule file cuts them), holding no more than a piece and the few bytes
/// before it that the word may start in.
class BirthdaySearch {
 public:
  explicit BirthdaySearch(TextEncoding encoding) : encoding_(encoding) {}
  void add(std::string_view piece);
  bool found() const { return found_; }

 private:
  TextEncoding encoding_;
  bool found_ = false;
  std::string carry_;  // the last bytes seen, from a character boundary
  std::string joined_;
};

/// The part of `bytes`, a piece of a line, that an entry text (or any text shown of the line)
/// takes: up to a zero byte, which ends the text. `ended` is set when it does.
std::string_view entryPiece(std::string_view bytes, bool& ended);

/// The bytes after the first of a line longer than a piece, one piece at a time.
struct RecordPiece {
  std::string_view bytes;  ///< the piece as read
  /// What of it a text taken from the line goes on with: up to the first zero byte among the
  /// pieces, which ends such a text; empty once one has come. (Where the entry text ended in the
  /// line's first bytes, `RecordReader::textGoesOn` is false and this is no part of it.)
  std::string_view text;
  bool textEnds = false;  ///< such a text ends in this piece: at a zero byte, or with the line
  bool lineEnds = false;  ///< the line ends with this piece (or the data ended where it was cut)
};

/// A line as a file in one encoding reads it.
struct RecordReading {
  record::RecordDays days;
  std::string_view text;    ///< its entry text where it shows, from the line's first bytes
  bool textGoesOn = false;  ///< the entry text goes on in the pieces after the first bytes
};

class RecordReader {
 public:
  /// A reader of `file` in its encoding, which must outlast it. Where the file's pass has been
  /// started already (a part of the file), reading starts where that pass stands.
  explicit RecordReader(ScheduleFile& file) : file_(file) {}

  /// Goes back to the first line (ScheduleFile::startPass).
  void startPass() {
    file_.startPass();
    restart();
  }

  /// Starts the one pass over a stream left to be read once, with its encoding open until its
  /// end (ScheduleFile::startOnlyPass): `readingAs` then tells each line's two readings.
  void startOnlyPass() {
    file_.startOnlyPass();
    restart();
  }

  /// Moves on to the next line and judges it in `kEncoding`; false at the end of the data or
  /// when a read fails (`file().readFailed()`). Inline, for the listing's pass over every line.
  template <TextEncoding kEncoding>
  bool next() {
    if (!file_.nextLine(line_)) return false;
    ++number_;
    goesOn_ = file_.lineGoesOn();
    encoding_ = kEncoding;
    days_ = record::recordDays(line_, kEncoding);
    textKnown_ = false;
    birthdayKnown_ = false;
    searching_ = false;
    textInPieces_ = goesOn_ && days_.shows() && !endsInHead(line_, text());
    textEnded_ = !goesOn_;
    return true;
  }

  /// `next` in the file's encoding as it stands.
  bool next() {
    return file_.encoding() == TextEncoding::kUtf8 ? next<TextEncoding::kUtf8>()
                                                   : next<TextEncoding::kShiftJis>();
  }

  /// The line's number in the file, from 1.
  std::uint64_t number() const { return number_; }

  /// The line as read, its line end included; for a line that goes on in pieces, its first
  /// bytes (at least ScheduleFile::kHeadSize of them).
  std::string_view line() const { return line_; }

  /// Whether the line goes on in pieces after `line` (`nextPiece`).
  bool lineGoesOn() const { return goesOn_; }

  /// What the line's record names, or why it never shows.
  const record::RecordDays& days() const { return days_; }

  /// The entry text of a record that shows (record::entryText), as far as `line` holds it;
  /// empty for one that does not.
  std::string_view text() {
    if (!textKnown_) {
      text_ = days_.shows() ? record::entryText(line_, encoding_) : std::string_view{};
      textKnown_ = true;
    }
    return text_;
  }

  /// Whether the entry text goes on past `line`, in the pieces `nextPiece` hands out: the line
  /// does, and no zero byte among its first bytes has ended the text.
  bool textGoesOn() const { return textInPieces_; }

  /// Whether the entry text holds the birthday word (isBirthdayEntry): for a text that goes on,
  /// in what the pieces handed out so far hold of it, so that a caller may ask after each (the
  /// first time before the first piece).
  bool isBirthday();

  /// Sets `piece` to the next piece of a line that goes on; false when the line has ended. Where
  /// the data ends where a piece was cut, the last piece is empty.
  bool nextPiece(RecordPiece& piece);

  /// The line in `encoding`, for the one pass over a stream whose encoding is open: in UTF-8, a
  /// byte-order mark at the start of the first line is none of it.
  RecordReading readingAs(TextEncoding encoding) const;

  /// Whether, in a stream whose encoding is open, both readings of the line have the same bytes
  /// up to its day field, all ASCII, and so name the same days.
  bool sameFieldsInBothReadings() const;

  ScheduleFile& file() { return file_; }

  /// Whether the text `text`, taken from the first bytes `line` of a line that goes on, is cut
  /// by a zero byte among them: the rest of the line is then no part of it.
  static bool endsInHead(std::string_view line, std::string_view text) {
    return text.data() + text.size() != line.data() + line.size();
  }

 private:
  void restart() {
    number_ = 0;
    goesOn_ = false;
    open_ = file_.encodingOpen();
  }
  std::string_view lineIn(TextEncoding encoding) const;

  ScheduleFile& file_;
  std::string_view line_;
  std::uint64_t number_ = 0;
  bool goesOn_ = false;
  TextEncoding encoding_ = TextEncoding::kShiftJis;
  record::RecordDays days_;
  std::string_view text_;
  bool textKnown_ = false;
  bool birthdayKnown_ = false;
  bool birthday_ = false;
  bool searching_ = false;     // the search follows the text over its pieces
  bool textInPieces_ = false;  // the entry text goes on past the first bytes
  bool textEnded_ = true;      // a zero byte in the pieces, or the line's end, has come
  bool open_ = false;          // the pass reads a stream whose encoding is open
  BirthdaySearch search_{TextEncoding::kShiftJis};
};

}  // namespace pirsut

#endif  // PIRSUT_SCHEDULE_RECORD_READER_H_
