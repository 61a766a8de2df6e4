// The window as JSON Lines (--json): one object per listed day, for scripts.
#ifndef PIRSUT_APP_JSON_OUTPUT_H_
#define PIRSUT_APP_JSON_OUTPUT_H_

#include <string>
#include <string_view>

#include "app/settings.h"
#include "app/window.h"
#include "calendar/calendar.h"

namespace pirsut {

class ScheduleFile;

/// Appends `text`, valid UTF-8, as a JSON string: in quotes, with the quote, the backslash and
/// the control characters escaped: U+0000 to U+001F, as JSON requires, and DEL and the C1
/// controls U+0080 to U+009F, as "\u007f" and "\u0080" to "\u009f", so that no reader's
/// terminal acts on them.
void appendJsonString(std::string& out, std::string_view text);

/// Appends `text` as the inside of a JSON string, escaped as `appendJsonString` escapes it.
void appendJsonEscaped(std::string& out, std::string_view text);

/// Appends the date of `key` as ISO 8601 gives it, YYYY-MM-DD with the listed year.
void appendIsoDate(std::string& out, const Today& today, const DayKey& key);

/// What is kept of an entry for --json: the inside of its JSON string, in UTF-8 as Utf8Text makes
/// it (without its line end), escaped as appendJsonEscaped escapes it. Any thread may format with
/// it.
class JsonEntryFormatter final : public EntryFormatter {
 public:
  void formatEntry(std::string_view text, TextEncoding encoding, std::string& out) const override;
  /// The quotes of an entry in pieces come with its first and last piece.
  void formatPiece(std::string_view text, TextEncoding encoding, Part part, PieceCarry& carry,
                   std::string& out) const override;
};

/// Writes each day it visits as its line, {"date":"2026-12-24","weekday":4,"entries":["..."]}
/// and a line feed, with writeBytes: the listed year, ISO's weekday (1 = Monday to 7 = Sunday)
/// and the entry texts in UTF-8, without their line ends. A day whose entries fill more than a
/// chunk is written in pieces, so that memory stays bounded whatever the day holds.
class JsonDayWriter final : public DaySink {
 public:
  explicit JsonDayWriter(const Today& today);
  JsonDayWriter(const JsonDayWriter&) = delete;
  JsonDayWriter& operator=(const JsonDayWriter&) = delete;
  ~JsonDayWriter();

  void beginDay(const DayKey& key) override;
  void entry(std::string_view shown, TextEncoding encoding) override;
  void entryPiece(std::string_view shown, TextEncoding encoding) override;
  void entries(std::string_view run, TextEncoding encoding) override;
  Shown endDay() override;  ///< goes on: JSON waits for no key

  static constexpr std::size_t kChunk = std::size_t{64} * 1024;

 private:
  void add(std::string_view shown, TextEncoding encoding, bool quoted);

  const Today& today_;
  std::string line_;
  bool first_ = true;
  bool inEntry_ = false;  // a piece of an entry came, and its last has not
};

/// Writes the line of every day of the window of `settings`, in order, with the entries `file`
/// holds for it, read as the listing reads them, the days' entries held as `room` says. False,
/// with `failure` the line for standard error, when a read of the file fails.
[[nodiscard]] bool writeJsonWindow(const RunSettings& settings, const Today& today,
                                   ScheduleFile& file, std::string& failure,
                                   const WindowRoom& room = {});

}  // namespace pirsut

#endif  // PIRSUT_APP_JSON_OUTPUT_H_
