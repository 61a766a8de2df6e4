#include "app/listing.h"

#include <array>
#include <cstring>
#include <memory>

#include "app/pager.h"
#include "app/reports.h"
#include "app/settings.h"
#include "app/texts.h"
#include "app/window.h"
#include "calendar/holidays.h"
#include "calendar/texts.h"
#include "schedule/schedule_file.h"
#include "terminal/console.h"
#include "text/decimal.h"
#include "text/line_end.h"
#include "text/shown_text.h"

namespace pirsut {
namespace {

constexpr std::string_view kDateIndent = "                                   ";  // 35 blanks
constexpr std::string_view kWeekdayGap = "  ";
constexpr std::string_view kDateLineEnd = "\x1b[m\n";
// How every entry line ends: the text's line feed, then the end of its colour.
constexpr std::string_view kEntryLineEnd = "\n\x1b[m";
static_assert(kEntryLineEnd.substr(1) == texts::kEntryEnd.bytes);

// The entry text `text` without its line end: what differs from one entry line to the next. The
// carriage return of a CR LF line end stays, before the line feed that ends every entry line.
struct EntryBody {
  std::string_view text;
  bool carriageReturn = false;
};

EntryBody entryBody(std::string_view text) {
  if (text.empty() || text.back() != '\n') return {text};
  const std::string_view body = withoutLineEnd(text);
  return {body, body.size() + 2 == text.size()};
}

// The shown form of the entry's body.
void appendEntryBody(std::string_view text, TextEncoding encoding, std::string& out) {
  const EntryBody body = entryBody(text);
  appendShownEntry(out, body.text, encoding);
  if (body.carriageReturn) out += '\r';
}

// The bytes of whole lines that go to the console together, all in one encoding: a day's lines
// at a time where no key wait can come between them, rather than a call for each line.
class LineBatch {
 public:
  // Half the console's chunk: the most it converts at once.
  static constexpr std::size_t kRoom = std::size_t{32} * 1024;

  // Appends `parts` (at most kRoom bytes together) as one line in `encoding`, writing out what
  // is held first where that is in another encoding or leaves no room for them.
  template <std::size_t kCount>
  void add(const std::array<std::string_view, kCount>& parts, TextEncoding encoding) {
    std::size_t size = 0;
    for (const std::string_view part : parts) size += part.size();
    if (encoding != encoding_ || kRoom - used_ < size) {
      writeOut();
      encoding_ = encoding;
    }
    for (const std::string_view part : parts) {
      std::memcpy(bytes_.get() + used_, part.data(), part.size());
      used_ += part.size();
    }
  }

  // Where the next `size` bytes (at most kRoom) of a line in `encoding` go; `take` says how many
  // were written there.
  char* room(std::size_t size, TextEncoding encoding) {
    if (encoding != encoding_ || kRoom - used_ < size) {
      writeOut();
      encoding_ = encoding;
    }
    return bytes_.get() + used_;
  }
  void take(std::size_t size) { used_ += size; }

  void writeOut() {
    if (used_ == 0) return;
    writeText({bytes_.get(), used_}, encoding_);
    used_ = 0;
  }

 private:
  std::unique_ptr<char[]> bytes_{new char[kRoom]};
  std::size_t used_ = 0;
  TextEncoding encoding_ = TextEncoding::kShiftJis;
};

// The lines of one listed day, each counted, with the pager between them. On a terminal each
// line goes to the console as it is made, the prompt after every 21st; elsewhere, where the pager
// never waits, the lines of a day go together.
class DayWriter final : public DayVisitor {
 public:
  DayWriter(const Today& today, bool pagingOff, bool showHolidays, const ListingTop& top)
      : today_(today),
        top_(top),
        pager_(pagingOff),
        showHolidays_(showHolidays),
        line_(texts::kEntryStart.bytes),
        batched_(!standardOutputIsTerminal()) {}

  std::uint16_t monthsToMark() const override { return top_.months; }
  // The lines above the listing, then its title.
  void entryDaysRead(const EntryDays& days) override {
    for (const std::string& line : top_.lines(days)) {
      writeText(line);
      pager_.countLineThenWaitAtPageEnd();
    }
    writeText(texts::kTitleLine.bytes);
  }
  void beginDay(const DayKey& key) override {
    const std::string line = dateLine(today_, key, showHolidays_);
    if (batched_) {
      batch_.add(std::array{std::string_view{line}}, TextEncoding::kShiftJis);
    } else {
      writeText(line);
    }
    pager_.countLineThenWaitAtPageEnd();
  }
  // What is kept of an entry is its shown text alone; the indent and colour before it and the
  // line end after it, alike for every entry, are put around it as it is written.
  void formatEntry(std::string_view text, TextEncoding encoding, std::string& out) override {
    appendEntryBody(text, encoding, out);
  }
  bool formatsOnAnyThread() const override { return true; }
  std::size_t formatEntryInto(std::string_view text, TextEncoding encoding,
                              std::span<char> out) override {
    const EntryBody body = entryBody(text);
    std::size_t size = writeShownEntry(out, body.text, encoding);
    if (size >= out.size() + (body.carriageReturn ? 0 : 1)) return kDoesNotFit;
    if (body.carriageReturn) out[size++] = '\r';
    return size;
  }
  // A colour sequence that a piece ends within is held back for the next, so that the pieces
  // are shown as the whole text is.
  void formatPiece(std::string_view text, TextEncoding encoding, Part part,
                   std::string& out) override {
    if (part == Part::kFirst) {
      out += texts::kEntryStart.bytes;
      pieces_ = {};  // nothing held back from a text that was left unfinished
    }
    const std::size_t start = out.size();
    pieces_.add(out, text, encoding);
    if (part == Part::kLast) {
      pieces_.finish(out, encoding);
      // No piece but the last ends its line: an empty last piece follows one that does not.
      if (out.size() == start || out.back() != '\n') out += '\n';
      out += texts::kEntryEnd.bytes;
    }
  }
  void entry(std::string_view shown, TextEncoding encoding) override {
    if (inPieces_) {  // the last piece, whole as formatPiece made it
      inPieces_ = false;
      writeText(shown, encoding);
    } else if (batched_ && shown.size() <= kLongestBatched) {
      batch_.add(std::array{texts::kEntryStart.bytes, shown, kEntryLineEnd}, encoding);
    } else {
      batch_.writeOut();
      line_.resize(texts::kEntryStart.bytes.size());  // the start stays from the last line
      line_.append(shown);
      line_.append(kEntryLineEnd);
      writeText(line_, encoding);
    }
    pager_.countLineThenWaitAtPageEnd();
  }
  // Batched, the lines of a run are made straight where they go.
  void entries(std::string_view run, TextEncoding encoding) override {
    if (!batched_) {
      DayVisitor::entries(run, encoding);
      return;
    }
    constexpr std::string_view start = texts::kEntryStart.bytes;
    // A text is copied in steps of a fixed size, which a short one takes one of, wherever the
    // run goes on for the last step's bytes past it: those are overwritten as the line goes on.
    constexpr std::size_t kStep = 32;
    constexpr std::size_t kMost = start.size() + kLongestInRun + kStep + kEntryLineEnd.size();
    static_assert(kMost <= LineBatch::kRoom);
    const char* const end = run.data() + run.size();
    for (const char* at = run.data(); at != end;) {
      const auto length = static_cast<unsigned char>(*at++);
      char* line = batch_.room(kMost, encoding);
      std::memcpy(line, start.data(), start.size());
      char* text = line + start.size();
      if (static_cast<std::size_t>(end - at) >= length + kStep) {
        for (std::size_t step = 0; step < length; step += kStep) {
          std::memcpy(text + step, at + step, kStep);
        }
      } else {
        std::memcpy(text, at, length);
      }
      std::memcpy(text + length, kEntryLineEnd.data(), kEntryLineEnd.size());
      batch_.take(start.size() + length + kEntryLineEnd.size());
      at += length;
    }
  }
  // The pieces of an entry go to the console as they come, each written as it was before the
  // lines were batched: they are cut where nothing of a character or sequence carries over.
  void entryPiece(std::string_view shown, TextEncoding encoding) override {
    batch_.writeOut();
    inPieces_ = true;
    writeText(shown, encoding);
  }
  void endDay() override {
    if (batched_) {
      batch_.add(std::array{texts::kSeparatorLine.bytes}, TextEncoding::kShiftJis);
      batch_.writeOut();
    } else {
      writeText(texts::kSeparatorLine.bytes);
    }
    pager_.countLineThenWaitAtPageEnd();
  }
  bool waitedForKey() override { return pager_.takeKeyWait(); }
  void linesNeverShown(std::size_t count) override { neverShown_ = count; }
  std::size_t neverShown() const { return neverShown_; }

  // Writes out what a day left unwritten when its visit ended early.
  void finish() { batch_.writeOut(); }

 private:
  // The longest shown text whose line is batched: every longer one is written alone.
  static constexpr std::size_t kLongestBatched =
      LineBatch::kRoom - texts::kEntryStart.bytes.size() - kEntryLineEnd.size();

  const Today& today_;
  const ListingTop& top_;
  Pager pager_;
  bool showHolidays_;
  ShownEntryInPieces pieces_;
  std::string line_;       // an entry line as it is written, from its start
  bool inPieces_ = false;  // a piece of an entry came, and its last has not
  bool batched_;           // whether lines are batched: output that is not a terminal
  LineBatch batch_;
  std::size_t neverShown_ = 0;  // lines of the file that can never show
};

}  // namespace

std::string dateLine(const Today& today, const DayKey& key, bool showHolidays) {
  std::string line{kDateIndent};
  appendDecimal(line, listedYear(today, key), 4);
  line += texts::kYearMark.bytes;
  appendDecimal(line, key.month, 2);
  line += texts::kMonthMark.bytes;
  appendDecimal(line, key.day, 2);
  line += texts::kDayMark.bytes;
  line += kWeekdayGap;
  const int weekday = weekdayOf(today, key);
  const Holiday holiday =
      showHolidays ? holidayOn({listedYear(today, key), key.month, key.day}) : Holiday::kNone;
  if (holiday == Holiday::kNone) {
    line += weekdayName(weekday);  // every weekday text fills the 2 columns
    line += texts::kWeekdayWord.bytes;
  } else {
    line += texts::kHolidayColour.bytes;
    line += plainWeekdayName(weekday);
    line += texts::kWeekdayWord.bytes;
    line += ' ';
    line += holidayName(holiday).bytes;
  }
  line += kDateLineEnd;
  return line;
}

void entryLine(std::string_view text, std::string& line, TextEncoding encoding) {
  line += texts::kEntryStart.bytes;
  appendEntryBody(text, encoding, line);
  line += kEntryLineEnd;
}

bool writeListing(const RunSettings& settings, const Today& today, ScheduleFile& file,
                  std::string& failure, const WindowRoom& room, const ListingTop& top) {
  if (top.months == 0) writeText(texts::kTitleLine.bytes);  // else once the file is read
  DayWriter writer(today, settings.pagingOff, settings.showHolidays, top);
  const bool read = visitWindow(settings, today, file, writer, failure, room);
  writer.finish();
  // A person who reads standard error hears of lines the listing passed over that never show.
  if (read && writer.neverShown() > 0 && standardErrorIsTerminal()) {
    writeError(neverShownHint(writer.neverShown(), file.path()));
  }
  return read;
}

}  // namespace pirsut
