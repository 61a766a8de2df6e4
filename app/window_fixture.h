// What the window's tests share: a visitor that writes down what it is given, and a visit of a
// window of a schedule file with a given room.
#ifndef PIRSUT_APP_WINDOW_FIXTURE_H_
#define PIRSUT_APP_WINDOW_FIXTURE_H_

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <span>
#include <string>
#include <thread>

#include "app/settings.h"
#include "app/window.h"
#include "calendar/calendar.h"
#include "schedule/schedule_file.h"

namespace pirsut {

// Writes down what it is given, so that two visits can be compared byte for byte: the formatter
// and the sink of a visit at once.
class RecordingVisitor final : public EntryFormatter, public DaySink {
 public:
  void formatEntry(std::string_view text, TextEncoding encoding, std::string& out) const override {
    if (onFormat) onFormat();
    ++formatted;
    if (!alike) out += encoding == TextEncoding::kUtf8 ? "<u>" : "<s>";
    out += text;
  }
  // The same in place, where it fits.
  std::size_t formatEntryInto(std::string_view text, TextEncoding encoding,
                              std::span<char> out) const override {
    const std::string_view mark = alike ? "" : encoding == TextEncoding::kUtf8 ? "<u>" : "<s>";
    if (mark.size() + text.size() > out.size()) return kDoesNotFit;
    if (onFormat) onFormat();
    ++formatted;
    mark.copy(out.data(), mark.size());
    text.copy(out.data() + mark.size(), text.size());
    return mark.size() + text.size();
  }
  void beginDay(const DayKey& key) override {
    log += "day " + std::to_string(key.month) + "/" + std::to_string(key.day) + " (" +
           std::to_string(key.yearCarry) + ")\n";
  }
  void formatPiece(std::string_view text, TextEncoding encoding, Part part, PieceCarry& /*carry*/,
                   std::string& out) const override {
    // Pieces follow one another: they are made on the visiting thread alone.
    if (std::this_thread::get_id() != visiting) pieceOffThread = true;
    if (part == Part::kFirst) {
      ++formatted;
      if (!alike) out += encoding == TextEncoding::kUtf8 ? "<u>" : "<s>";
    }
    out += text;
    // A converter would show a character split between pieces otherwise than whole.
    if (encoding == TextEncoding::kUtf8 && part != Part::kLast &&
        ScheduleFile::pieceEnd(text.data(), text.size(), encoding) != text.size()) {
      out += "<split>";
    }
  }
  void entry(std::string_view shown, TextEncoding /*encoding*/) override {
    log += shown;
    log += '|';
  }
  void entryPiece(std::string_view shown, TextEncoding /*encoding*/) override { log += shown; }
  Shown endDay() override {
    log += "end\n";
    return Shown::kWentOn;
  }
  bool formatsAlikeInBothEncodings() const override { return alike; }

  std::string log;
  // What the formatter counts and finds, from any thread.
  mutable std::atomic<std::size_t> formatted = 0;
  const std::thread::id visiting = std::this_thread::get_id();
  mutable std::atomic<bool> pieceOffThread = false;
  bool alike = false;
  // Called during the pass, as an entry is found, on whichever thread formats it: a test that
  // follows the pass entry by entry has a file read in one part.
  std::function<void()> onFormat;
};

struct Window {
  const char* name;
  Today today;
  int baseMonth;  // 0 = January
  int baseDay;
  int start, end;
  bool hideBirthdays = false;
  bool formatsAlike = false;  // the visitor writes no encoding into the entries it makes
};

// The settings of a run over `window`.
inline RunSettings settingsOf(const Window& window) {
  RunSettings settings;
  settings.baseMonth = static_cast<std::int16_t>(window.baseMonth);
  settings.baseDay = static_cast<std::int16_t>(window.baseDay);
  settings.startOffset = static_cast<std::int16_t>(window.start);
  settings.endOffset = static_cast<std::int16_t>(window.end);
  settings.hideBirthdays = window.hideBirthdays;
  return settings;
}

// The visit of `window` with `room`, in one go.
inline std::string visited(const std::string& path, const Window& window, const WindowRoom& room,
                           std::size_t* formatted = nullptr,
                           StreamPasses passes = StreamPasses::kAny) {
  ScheduleFile file;
  EXPECT_TRUE(file.open(path, passes, EncodingVoteAt::kFirstPass));
  const RunSettings settings = settingsOf(window);
  RecordingVisitor visitor;
  visitor.alike = window.formatsAlike;
  std::string failure;
  EXPECT_TRUE(visitWindow(settings, window.today, file, visitor, visitor, failure, room))
      << failure;
  EXPECT_FALSE(visitor.pieceOffThread) << "a piece formatted on another thread";
  if (formatted != nullptr) *formatted = visitor.formatted;
  return visitor.log;
}

// Every day of the window on its own, one after another.
inline std::string oneByOne(const std::string& path, const Window& window) {
  std::string log;
  for (int offset = window.start; offset <= window.end; ++offset) {
    Window day = window;
    day.start = day.end = offset;
    log += visited(path, day, {});
  }
  return log;
}

}  // namespace pirsut

#endif  // PIRSUT_APP_WINDOW_FIXTURE_H_
