// Going through the listed days of a window in order, each with its entries: what the listing
// and the JSON output share. Entries are formatted as the file is read; the days go to a sink.
#ifndef PIRSUT_APP_WINDOW_H_
#define PIRSUT_APP_WINDOW_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "app/settings.h"
#include "calendar/calendar.h"
#include "schedule/entry_days.h"
#include "text/encoding.h"
#include "text/shown_text.h"

namespace pirsut {

class ScheduleFile;

/// What is kept of each entry until its day is visited, made as the file is read, once for each
/// entry found, whichever days it falls on. A formatter holds nothing but its settings: what it
/// makes of a text depends on the text alone, and any number of threads may format with one at
/// once, while the days are visited too.
class EntryFormatter {
 public:
  /// Appends to `out` what is kept of the entry text `text` (the record's text from byte 7 on,
  /// its line end included, in `encoding`) until its day is visited: as little as the sink needs
  /// to show it, without what every entry is shown with alike, which the sink puts back.
  virtual void formatEntry(std::string_view text, TextEncoding encoding,
                           std::string& out) const = 0;
  /// Writes what `formatEntry` appends for `text` into `out`, when it fits there, and gives its
  /// size; kDoesNotFit, with `out` left in any state, when it does not, or the formatter does
  /// not write in place, so that the caller goes to `formatEntry` instead.
  static constexpr std::size_t kDoesNotFit = static_cast<std::size_t>(-1);
  virtual std::size_t formatEntryInto(std::string_view /*text*/, TextEncoding /*encoding*/,
                                      std::span<char> /*out*/) const {
    return kDoesNotFit;
  }
  /// Where a piece of an entry text stands: the text of a line longer than a piece of the file
  /// comes in pieces, each cut at a character boundary.
  enum class Part : std::uint8_t { kFirst, kMiddle, kLast };
  /// What the pieces of one entry carry from one to the next as they are formatted (the start
  /// of a colour sequence that a piece ends within): held by whoever hands them over, one for
  /// each entry in pieces at a time; the first piece starts it afresh.
  using PieceCarry = ShownEntryInPieces;
  /// Appends to `out` what the piece `text` of an entry text is shown as: the pieces of an entry
  /// together make what `formatEntry` makes of the whole text.
  virtual void formatPiece(std::string_view text, TextEncoding encoding, Part part,
                           PieceCarry& carry, std::string& out) const = 0;
  /// Whether `formatEntry` and `formatPiece` make the same bytes of a text in either encoding,
  /// which then matters to the sink alone.
  virtual bool formatsAlikeInBothEncodings() const { return false; }

 protected:
  ~EntryFormatter() = default;
};

/// What happened while the sink showed a day (or what stands above the first): it went on, or it
/// waited for a key, the one moment the file may have been edited while the run stood still. A
/// key that ends the run ends it there.
enum class Shown : std::uint8_t { kWentOn, kAfterKeyWait };

/// What receives the listed days in order, on the one thread that visits them: for every day
/// `beginDay`, `entry` (or `entries`, for several at once) with what the formatter made of each
/// of its entries in file order (valid only during the call), and `endDay`. Any of them may
/// wait for a key or end the run; `endDay` tells whether a key was waited for since the day
/// began.
class DaySink {
 public:
  /// What the formatter made of a piece of an entry that is not its last; `entry` gets the last
  /// piece's.
  virtual void entryPiece(std::string_view shown, TextEncoding encoding) = 0;
  virtual void beginDay(const DayKey& key) = 0;
  /// Shows an entry from what the formatter's `formatEntry` made of it; after `entryPiece`, the
  /// last piece of an entry in pieces, as `formatPiece` made it, whole.
  virtual void entry(std::string_view shown, TextEncoding encoding) = 0;
  virtual Shown endDay() = 0;
  /// Shows the entries of `run` in order, as `entry` shows each: what `formatEntry` made of
  /// whole entries, each as one byte that holds its length (at most kLongestInRun) and then its
  /// bytes. Of the entries of a day, those that come in a run come so; the rest come to `entry`.
  /// A sink that does no more than call `entry` for each leaves this as it is.
  virtual void entries(std::string_view run, TextEncoding encoding);
  /// The most bytes of an entry in a run.
  static constexpr std::size_t kLongestInRun = 0xfb;
  /// The months (bit 0 = January) of which the sink is told the entry days before the first
  /// day is visited (`entryDaysRead`); 0, as here, for none.
  virtual std::uint16_t monthsToMark() const { return 0; }
  /// Once the file is read for the first days, before the first is visited: the days of the
  /// months of `monthsToMark`, listed or not, on which at least one entry of the file shows (no
  /// switched-off record, no birthday where those are left out). May wait for a key.
  virtual Shown entryDaysRead(const EntryDays& /*days*/) { return Shown::kWentOn; }
  /// After the last day of a window visited whole: how many lines of the file, as it was last
  /// read, can never show on any day (their records have a fault).
  virtual void linesNeverShown(std::size_t /*count*/) {}

 protected:
  ~DaySink() = default;
};

/// How the days' entries are held while the file is read: the program's own choice unless a
/// test asks for less.
struct WindowRoom {
  /// Bytes of each block of the memory that holds the days' entries, which a day takes more of
  /// as its entries come; 0: the program's own.
  std::size_t dayBuffer = 0;
  /// Whether what does not fit there may go to a temporary file; without one each pass serves
  /// the days whose entries fit, the next pass the days after them.
  bool temporaryFile = true;
  /// The most chunks of the temporary file a pass keeps track of; a window whose days need more
  /// is read in several passes. 0: the program's own.
  std::size_t chunks = 0;
  /// Bytes of all those blocks together; 0: the program's own, or where `dayBuffer` is given, a
  /// block for each day of a pass.
  std::size_t held = 0;
  /// How many parts of a regular file read from the disk at every pass are read at once, each
  /// on a thread of its own; 0: the program's own choice by the file's size.
  std::size_t parts = 0;
};

/// Visits every day of the window of `settings`, from its start offset to its end offset. The
/// file is read once for the whole window, before any day is visited: each entry's shown form is
/// kept in its days' buffers, and what overflows them in a temporary file; where no temporary
/// file can be made or written, each pass serves the days that fit in the room, and a day whose
/// entries alone are more goes out as the file is read. A large regular file is read
/// in parts at once, each on a thread with a share of the room and a temporary file of its own,
/// each formatting its entries with `formatter`; a day's entries are then shown to `visitor` part
/// by part, in the file's order. A pass that may have read parts of two versions of the open file
/// (ScheduleFile::rewrittenSinceLoad) is read again before any of its days is visited, up to
/// three times (a day that goes out as it is read, its entries alone filling a pass without a
/// temporary file, says that the file kept changing instead). After a key wait (as `visitor` tells
/// at the end of each day), a file changed on the disk (edited, or another file renamed over it) is
/// read again for the days after the one visited. False, with `failure` set to the line for
/// standard error, when a read fails: no day that its pass would have shortened is visited then.
[[nodiscard]] bool visitWindow(const RunSettings& settings, const Today& today, ScheduleFile& file,
                               const EntryFormatter& formatter, DaySink& visitor,
                               std::string& failure, const WindowRoom& room = {});

}  // namespace pirsut

#endif  // PIRSUT_APP_WINDOW_H_
