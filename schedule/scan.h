// Which records of the schedule file belong to which listed days.
//
// The scan decides and hands the entries over as data; it writes nothing. One pass over the file
// serves a whole run of listed days at once.
#ifndef PIRSUT_SCHEDULE_SCAN_H_
#define PIRSUT_SCHEDULE_SCAN_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/calendar.h"
#include "schedule/record_reader.h"
#include "text/encoding.h"

namespace pirsut {

class ScheduleFile;

/// Whether `line` (as read, its line end included) of a file in `encoding` is a record of the
/// day `key`.
bool matchRecord(std::string_view line, const DayKey& key,
                 TextEncoding encoding = TextEncoding::kShiftJis);

/// Calls `show` with the entry text of every record of the day `key`, in file order, in one
/// pass over `file` from its first line, leaving out birthdays when `hideBirthdays` is set. The
/// text of a line longer than a piece comes in pieces: `show` has `last` false for all but its
/// last. Holds no more than a piece of the current line (with birthdays left out, a pass before
/// finds the long lines that hold the word).
void scanDay(ScheduleFile& file, const DayKey& key, bool hideBirthdays,
             const std::function<void(std::string_view text, bool last)>& show);

/// Collects the entries of several listed days in one pass over the file, within a fixed room.
class DayScan {
 public:
  /// The most days one pass serves.
  static constexpr std::size_t kMaxDays = 64;
  /// Bytes of entry texts (and their bookkeeping) that a pass holds at the most.
  static constexpr std::size_t kDefaultRoom = std::size_t{1} << 20;

  explicit DayScan(std::size_t room = kDefaultRoom) : room_(room) {}

  /// One pass over `file` from its first line, collecting the entries of `days` (at most
  /// kMaxDays) with birthdays left out when `hideBirthdays` is set. When the room cannot hold
  /// them all, the days from the first that does not fit on are given up. Returns how many of the
  /// first days were collected: 0 when the first day alone does not fit.
  std::size_t collect(ScheduleFile& file, std::span<const DayKey> days, bool hideBirthdays);

  /// The entry texts of collected day `index` (0 = the first day given), in file order: each
  /// the record's entry text (record::entryText).
  std::span<const std::string_view> entries(std::size_t index) const {
    return {views_.data() + dayStart_[index], dayStart_[index + 1] - dayStart_[index]};
  }

  /// What one entry costs of the room besides its bytes: its place in the lists.
  static constexpr std::size_t kEntryCost = sizeof(std::uint32_t) * 3;

 private:
  struct Table;
  template <TextEncoding kEncoding>
  void readPass(ScheduleFile& file, const Table& table, bool hideBirthdays, std::size_t& limit);
  // An entry held in the arena, in the order the pass found it.
  struct Kept {
    std::uint32_t offset;
    std::uint32_t length;
    std::uint32_t day;
  };
  void keep(std::uint64_t days, std::string_view text, std::size_t& limit, bool tooLong);
  void compact(std::size_t limit);
  std::size_t arenaSize() const { return room_ + room_ / 2; }
  void groupByDay(std::size_t days);

  std::size_t room_;
  std::unique_ptr<char[]> arena_;  // the entry texts, one after another; made once
  std::size_t arenaEnd_ = 0;
  std::size_t used_ = 0;  // of the room, the texts with their costs
  std::array<std::size_t, kMaxDays> usedByDay_{};
  std::vector<Kept> kept_;
  std::vector<std::string_view> views_;  // the entries grouped by day, in file order
  std::vector<std::size_t> dayStart_;    // where each day's entries start in views_
};

}  // namespace pirsut

#endif  // PIRSUT_SCHEDULE_SCAN_H_
