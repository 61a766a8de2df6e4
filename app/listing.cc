#include "app/listing.h"

#include <array>
#include <cstring>
#include <memory>
#include <span>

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

// Writes what appendEntryBody appends into `out` and gives its size; `out.size() + 1` when it
// does not fit there.
std::size_t writeEntryBody(std::string_view text, TextEncoding encoding, std::span<char> out) {
  const EntryBody body = entryBody(text);
  std::size_t size = writeShownEntry(out, body.text, encoding);
  if (size >= out.size() + (body.carriageReturn ? 0 : 1)) return out.size() + 1;
  if (body.carriageReturn) out[size++] = '\r';
  return size;
}

// How the bytes of a line are written: in an encoding of the program's, which the console
// converts, or as the output's own bytes, which it writes as they are.
enum class LineForm : std::uint8_t { kShiftJis, kUtf8, kOutput };

LineForm formOf(TextEncoding encoding) {
  return encoding == TextEncoding::kUtf8 ? LineForm::kUtf8 : LineForm::kShiftJis;
}

void writeIn(std::string_view bytes, LineForm form) {
  if (form == LineForm::kOutput) {
    writeConverted(bytes);
  } else {
    writeText(bytes, form == LineForm::kUtf8 ? TextEncoding::kUtf8 : TextEncoding::kShiftJis);
  }
}

// The shown texts made on the stack before they are converted: those of an entry in a run, and
// most others.
constexpr std::size_t kShownOnStack = 256;
static_assert(kShownOnStack > DaySink::kLongestInRun);

}  // namespace

void EntryLineFormatter::formatEntry(std::string_view text, TextEncoding encoding,
                                     std::string& out) const {
  if (!conversion_.changes(encoding)) {
    appendEntryBody(text, encoding, out);
    return;
  }
  std::array<char, kShownOnStack> shown;  // NOLINT(cppcoreguidelines-pro-type-member-init)
  const std::size_t size = writeEntryBody(text, encoding, shown);
  if (size <= shown.size()) {
    conversion_.append({shown.data(), size}, encoding, out);
    return;
  }
  std::string whole;
  appendEntryBody(text, encoding, whole);
  conversion_.append(whole, encoding, out);
}

std::size_t EntryLineFormatter::formatEntryInto(std::string_view text, TextEncoding encoding,
                                                std::span<char> out) const {
  if (!conversion_.changes(encoding)) {
    const std::size_t size = writeEntryBody(text, encoding, out);
    return size > out.size() ? kDoesNotFit : size;
  }
  // A shown form that does not fit alone is left to formatEntry (UTF-8 in CP932 may make it
  // shorter).
  std::array<char, kShownOnStack> shown;  // NOLINT(cppcoreguidelines-pro-type-member-init)
  const std::span<char> room{shown.data(), std::min(shown.size(), out.size())};
  const std::size_t size = writeEntryBody(text, encoding, room);
  if (size > room.size()) return kDoesNotFit;
  const std::size_t converted = conversion_.write({shown.data(), size}, encoding, out);
  return converted > out.size() ? kDoesNotFit : converted;
}

void EntryLineFormatter::formatPiece(std::string_view text, TextEncoding encoding, Part part,
                                     PieceCarry& carry, std::string& out) const {
  if (part == Part::kFirst) {
    out += texts::kEntryStart.bytes;
    carry = {};  // nothing held back from a text that was left unfinished
  }
  const std::size_t start = out.size();
  carry.add(out, text, encoding);
  if (part == Part::kLast) {
    carry.finish(out, encoding);
    // No piece but the last ends its line: an empty last piece follows one that does not.
    if (out.size() == start || out.back() != '\n') out += '\n';
    out += texts::kEntryEnd.bytes;
  }
}

std::string_view EntryLineFormatter::programLine(std::string_view line,
                                                 std::string& scratch) const {
  if (!conversion_.changes(TextEncoding::kShiftJis)) return line;
  scratch.clear();
  conversion_.append(line, TextEncoding::kShiftJis, scratch);
  return scratch;
}

namespace {

// The bytes of whole lines that go to the console together, all in one form: a day's lines
// at a time where no key wait can come between them, rather than a call for each line.
class LineBatch {
 public:
  // Half the console's chunk: the most it converts at once.
  static constexpr std::size_t kRoom = std::size_t{32} * 1024;

  // Appends `parts` (at most kRoom bytes together) as one line in `form`, writing out what
  // is held first where that is in another form or leaves no room for them.
  template <std::size_t kCount>
  void add(const std::array<std::string_view, kCount>& parts, LineForm form) {
    std::size_t size = 0;
    for (const std::string_view part : parts) size += part.size();
    if (form != form_ || kRoom - used_ < size) {
      writeOut();
      form_ = form;
    }
    for (const std::string_view part : parts) {
      std::memcpy(bytes_.get() + used_, part.data(), part.size());
      used_ += part.size();
    }
  }

  // Where the next `size` bytes (at most kRoom) of a line in `form` go; `take` says how many
  // were written there.
  char* room(std::size_t size, LineForm form) {
    if (form != form_ || kRoom - used_ < size) {
      writeOut();
      form_ = form;
    }
    return bytes_.get() + used_;
  }
  void take(std::size_t size) { used_ += size; }

  void writeOut() {
    if (used_ == 0) return;
    writeIn({bytes_.get(), used_}, form_);
    used_ = 0;
  }

 private:
  std::unique_ptr<char[]> bytes_{new char[kRoom]};
  std::size_t used_ = 0;
  LineForm form_ = LineForm::kShiftJis;
};

// The lines of one listed day, each counted, with the pager between them, the entries as
// `formatter` made them. On a terminal each line goes to the console as it is made, the prompt
// after every 21st; elsewhere, where the pager never waits, the lines of a day go together.
class DayWriter final : public DaySink {
 public:
  DayWriter(const Today& today, bool pagingOff, bool showHolidays, const ListingTop& top,
            const EntryLineFormatter& formatter)
      : today_(today),
        top_(top),
        pager_(pagingOff),
        showHolidays_(showHolidays),
        formatter_(formatter),
        programForm_(formOf(TextEncoding::kShiftJis)),
        line_(texts::kEntryStart.bytes),
        batched_(!standardOutputIsTerminal()) {
    std::string scratch;
    separator_ = formatter_.programLine(texts::kSeparatorLine.bytes, scratch);
  }

  std::uint16_t monthsToMark() const override { return top_.months; }
  // The lines above the listing, then its title.
  Shown entryDaysRead(const EntryDays& days) override {
    for (const std::string& line : top_.lines(days)) {
      writeText(line);
      pager_.countLineThenWaitAtPageEnd();
    }
    writeText(texts::kTitleLine.bytes);
    return keyWait();
  }
  void beginDay(const DayKey& key) override {
    const std::string line = dateLine(today_, key, showHolidays_);
    const std::string_view bytes = formatter_.programLine(line, converted_);
    if (batched_) {
      batch_.add(std::array{bytes}, programForm_);
    } else {
      writeIn(bytes, programForm_);
    }
    pager_.countLineThenWaitAtPageEnd();
  }
  void entry(std::string_view shown, TextEncoding encoding) override {
    if (inPieces_) {  // the last piece, whole as formatPiece made it
      inPieces_ = false;
      writeText(shown, encoding);
      pager_.countLineThenWaitAtPageEnd();
      return;
    }
    const LineForm form = formOf(encoding);
    if (batched_ && shown.size() <= kLongestBatched) {
      batch_.add(std::array{texts::kEntryStart.bytes, shown, kEntryLineEnd}, form);
    } else {
      batch_.writeOut();
      line_.resize(texts::kEntryStart.bytes.size());  // the start stays from the last line
      line_.append(shown);
      line_.append(kEntryLineEnd);
      writeIn(line_, form);
    }
    pager_.countLineThenWaitAtPageEnd();
  }
  // Batched, the lines of a run are made straight where they go.
  void entries(std::string_view run, TextEncoding encoding) override {
    if (!batched_) {
      DaySink::entries(run, encoding);
      return;
    }
    const LineForm form = formOf(encoding);
    constexpr std::string_view start = texts::kEntryStart.bytes;
    // A text is copied in steps of a fixed size, which a short one takes one of, wherever the
    // run goes on for the last step's bytes past it: those are overwritten as the line goes on.
    constexpr std::size_t kStep = 32;
    constexpr std::size_t kMost = start.size() + kLongestInRun + kStep + kEntryLineEnd.size();
    static_assert(kMost <= LineBatch::kRoom);
    const char* const end = run.data() + run.size();
    for (const char* at = run.data(); at != end;) {
      const auto length = static_cast<unsigned char>(*at++);
      char* line = batch_.room(kMost, form);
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
  Shown endDay() override {
    if (batched_) {
      batch_.add(std::array{std::string_view{separator_}}, programForm_);
      batch_.writeOut();
    } else {
      writeIn(separator_, programForm_);
    }
    pager_.countLineThenWaitAtPageEnd();
    return keyWait();
  }
  void linesNeverShown(std::size_t count) override { neverShown_ = count; }
  std::size_t neverShown() const { return neverShown_; }

  // Writes out what a day left unwritten when its visit ended early.
  void finish() { batch_.writeOut(); }

 private:
  // The longest shown text whose line is batched: every longer one is written alone.
  static constexpr std::size_t kLongestBatched =
      LineBatch::kRoom - texts::kEntryStart.bytes.size() - kEntryLineEnd.size();

  // How what the formatter made of a text in `encoding` is written.
  LineForm formOf(TextEncoding encoding) const {
    return formatter_.converts(encoding) ? LineForm::kOutput : pirsut::formOf(encoding);
  }

  // Whether the pager waited for a key since this was last told.
  Shown keyWait() { return pager_.takeKeyWait() ? Shown::kAfterKeyWait : Shown::kWentOn; }

  const Today& today_;
  const ListingTop& top_;
  Pager pager_;
  bool showHolidays_;
  const EntryLineFormatter& formatter_;
  LineForm programForm_;   // how the program's own lines are written
  std::string separator_;  // the separator line in that form
  std::string converted_;  // a date line in that form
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
  // Entries are converted as they are read, on the threads of the parts where a file is read in
  // parts. A stream whose encoding is decided only at its end keeps one frame for both readings
  // of most lines, as they are, which the console converts once the encoding is known.
  const EntryLineFormatter formatter(file.encodingOpen() ? OutputConversion{} : outputConversion());
  DayWriter writer(today, settings.pagingOff, settings.showHolidays, top, formatter);
  const bool read = visitWindow(settings, today, file, formatter, writer, failure, room);
  writer.finish();
  // A person who reads standard error hears of lines the listing passed over that never show.
  if (read && writer.neverShown() > 0 && standardErrorIsTerminal()) {
    writeError(neverShownHint(writer.neverShown(), file.path()));
  }
  return read;
}

}  // namespace pirsut
