// The listing: a title, then one block of lines for every listed day.
#ifndef PIRSUT_APP_LISTING_H_
#define PIRSUT_APP_LISTING_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings.h"
#include "app/window.h"
#include "calendar/calendar.h"
#include "terminal/console_encoder.h"
#include "text/encoding.h"

namespace pirsut {

class ScheduleFile;

/// The date line of the listed day `key`: its year, month, day and weekday. With
/// `showHolidays`, on a national holiday the weekday is red and the holiday's name follows it.
std::string dateLine(const Today& today, const DayKey& key, bool showHolidays = false);

/// Appends the entry line of `text`, in `encoding`, to `line`: indented and white, and always
/// ending its console line, whether or not the text has a line end; bytes in the text's own
/// encoding. A control character in the text (an escape that does not begin a colour sequence, a
/// carriage return but that of a CR LF line end) is shown in caret form, "^[", "^M" (see
/// appendShownEntry), so that colour written into a schedule file works and nothing else in it
/// acts on the terminal.
void entryLine(std::string_view text, std::string& line,
               TextEncoding encoding = TextEncoding::kShiftJis);

/// The entry line of `text` alone.
inline std::string entryLine(std::string_view text,
                             TextEncoding encoding = TextEncoding::kShiftJis) {
  std::string line;
  entryLine(text, line, encoding);
  return line;
}

/// What the listing keeps of an entry: its shown text alone (see entryLine); the indent and colour
/// before it and the line end after it, alike for every entry, are put around it as it is
/// written. Where `conversion` converts the text's encoding, it is made in the output's own bytes,
/// so that the one thread that writes them only copies them; the pieces of a long entry stay in
/// their encoding, for the console. Holds its conversion alone: any thread may format with it.
class EntryLineFormatter final : public EntryFormatter {
 public:
  explicit EntryLineFormatter(OutputConversion conversion) : conversion_(conversion) {}

  /// Whether what is made of a whole text in `encoding` is in the output's bytes.
  bool converts(TextEncoding encoding) const { return conversion_.converts(encoding); }

  void formatEntry(std::string_view text, TextEncoding encoding, std::string& out) const override;
  std::size_t formatEntryInto(std::string_view text, TextEncoding encoding,
                              std::span<char> out) const override;
  /// A colour sequence that a piece ends within is held back for the next, so that the pieces
  /// are shown as the whole text is.
  void formatPiece(std::string_view text, TextEncoding encoding, Part part, PieceCarry& carry,
                   std::string& out) const override;

  /// `line`, a line of the program's own in Shift_JIS, in the form that what is made of a text
  /// in Shift_JIS is in: in `scratch` where that is converted.
  std::string_view programLine(std::string_view line, std::string& scratch) const;

 private:
  OutputConversion conversion_;
};

/// What stands above the listing's title: lines drawn from the days of some months that hold
/// entries, as the listing's own pass over the file finds them.
struct ListingTop {
  std::uint16_t months = 0;  ///< bit 0 = January; 0: nothing stands above the listing
  /// The lines, each with its line end, of the entry days of `months`.
  std::function<std::vector<std::string>(const EntryDays&)> lines;
};

/// Writes the listing: the title line, then the lines of every day of the window of `settings`
/// with the entries `file` holds for it, the pager between them, the days' entries held as
/// `room` says. False, with `failure` the line for standard error, when a read of the file fails.
/// With `top`, its lines come first, once the file is read and before any day, each counted by
/// the pager.
[[nodiscard]] bool writeListing(const RunSettings& settings, const Today& today, ScheduleFile& file,
                                std::string& failure, const WindowRoom& room = {},
                                const ListingTop& top = {});

}  // namespace pirsut

#endif  // PIRSUT_APP_LISTING_H_
