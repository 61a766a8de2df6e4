#include "schedule/scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "schedule/record.h"
#include "schedule/schedule_file.h"

namespace pirsut {

bool matchRecord(std::string_view line, const DayKey& key, TextEncoding encoding) {
  const record::RecordDays days = record::recordDays(line, encoding);
  return days.shows() && (days.months & record::monthBit(key.month)) != 0 && days.day == key.day;
}

void scanDay(ScheduleFile& file, const DayKey& key, bool hideBirthdays,
             const std::function<void(std::string_view, bool)>& show) {
  RecordReader reader(file);
  const auto onTheDay = [&reader, &key] {
    const record::RecordDays& days = reader.days();
    return days.shows() && (days.months & record::monthBit(key.month)) != 0 && days.day == key.day;
  };
  // The long lines of the day that hold the word, by their number in the file.
  std::vector<std::uint64_t> longBirthdays;
  if (hideBirthdays) {
    reader.startPass();
    while (reader.next()) {
      if (!reader.textGoesOn() || !onTheDay()) continue;
      RecordPiece piece;
      while (!reader.isBirthday() && !piece.textEnds && reader.nextPiece(piece)) {
      }
      if (reader.isBirthday()) longBirthdays.push_back(reader.number());
    }
    if (file.readFailed()) return;
  }
  reader.startPass();
  std::size_t nextLong = 0;
  while (reader.next()) {
    if (!onTheDay()) continue;
    const std::string_view text = reader.text();
    if (!reader.textGoesOn()) {
      if (!hideBirthdays || !reader.isBirthday()) show(text, true);
      continue;
    }
    if (nextLong < longBirthdays.size() && longBirthdays[nextLong] == reader.number()) {
      ++nextLong;
      continue;
    }
    show(text, false);
    RecordPiece piece;
    while (!piece.textEnds && reader.nextPiece(piece)) show(piece.text, piece.textEnds);
  }
}

// For every month and day, the listed days of the pass that fall on it: bit i for days[i].
struct DayScan::Table {
  std::array<std::array<std::uint64_t, 32>, 13> days{};

  explicit Table(std::span<const DayKey> keys) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      auto& cell =
          days[static_cast<std::size_t>(keys[i].month)][static_cast<std::size_t>(keys[i].day)];
      cell |= std::uint64_t{1} << i;
    }
  }

  std::uint64_t daysOf(const record::RecordDays& record) const {
    std::uint64_t found = 0;
    for (std::uint16_t months = record.months; months != 0; months &= months - 1) {
      const auto month = static_cast<std::size_t>(std::countr_zero(months)) + 1;
      found |= days[month][static_cast<std::size_t>(record.day)];
    }
    return found;
  }
};

std::size_t DayScan::collect(ScheduleFile& file, std::span<const DayKey> days, bool hideBirthdays) {
  const std::size_t count = days.size() < kMaxDays ? days.size() : kMaxDays;
  const Table table(days.first(count));
  if (arena_ == nullptr) arena_.reset(new char[arenaSize() + 1]);  // touched as it fills
  kept_.clear();
  arenaEnd_ = 0;
  used_ = 0;
  usedByDay_.fill(0);
  std::size_t limit = count;  // days from here on are given up
  if (file.encoding() == TextEncoding::kUtf8) {
    readPass<TextEncoding::kUtf8>(file, table, hideBirthdays, limit);
  } else {
    readPass<TextEncoding::kShiftJis>(file, table, hideBirthdays, limit);
  }
  compact(limit);
  groupByDay(limit);
  return limit;
}

// One pass, its encoding fixed, so that the loop over a Shift_JIS file reads the layout's bytes
// with no question of encoding at every line.
template <TextEncoding kEncoding>
void DayScan::readPass(ScheduleFile& file, const Table& table, bool hideBirthdays,
                       std::size_t& limit) {
  RecordReader reader(file);
  reader.startPass();
  while (limit > 0 && reader.next<kEncoding>()) {
    const record::RecordDays& record = reader.days();
    if (!record.shows()) continue;
    const std::uint64_t found = table.daysOf(record);
    if (found == 0) continue;
    const std::string_view text = reader.text();
    // A line longer than a piece is not held: its days are given up to scanDay.
    const bool whole = !reader.textGoesOn();
    if (whole && hideBirthdays && reader.isBirthday()) continue;
    keep(found, whole ? text : std::string_view{}, limit, !whole);
  }
}

// When the room is full, the day the entry belongs to and all after it are given up, so that
// the days before them can still be collected whole. Their bytes are moved out of the arena only
// when it is full, which happens seldom, since the arena is half as large again as the room.
void DayScan::keep(std::uint64_t days, std::string_view text, std::size_t& limit, bool tooLong) {
  const std::size_t cost = tooLong ? room_ + 1 : text.size() + kEntryCost;
  for (; days != 0; days &= days - 1) {
    const auto day = static_cast<std::size_t>(std::countr_zero(days));
    if (day >= limit) return;
    while (limit > day && used_ + cost > room_) used_ -= usedByDay_[--limit];
    if (day >= limit) return;
    if (arenaEnd_ + text.size() > arenaSize()) compact(limit);
    if (!text.empty()) std::memcpy(arena_.get() + arenaEnd_, text.data(), text.size());
    kept_.push_back({static_cast<std::uint32_t>(arenaEnd_), static_cast<std::uint32_t>(text.size()),
                     static_cast<std::uint32_t>(day)});
    arenaEnd_ += text.size();
    used_ += cost;
    usedByDay_[day] += cost;
  }
}

// Moves the entries of the days before `limit` together at the start of the arena.
void DayScan::compact(std::size_t limit) {
  std::size_t end = 0;
  std::size_t kept = 0;
  for (const Kept& entry : kept_) {
    if (entry.day >= limit) continue;
    std::memmove(arena_.get() + end, arena_.get() + entry.offset, entry.length);
    kept_[kept++] = {static_cast<std::uint32_t>(end), entry.length, entry.day};
    end += entry.length;
  }
  kept_.resize(kept);
  arenaEnd_ = end;
}

void DayScan::groupByDay(std::size_t days) {
  dayStart_.assign(days + 1, 0);
  for (const Kept& entry : kept_) ++dayStart_[entry.day + 1];
  for (std::size_t day = 0; day < days; ++day) dayStart_[day + 1] += dayStart_[day];
  views_.resize(kept_.size());
  std::array<std::size_t, kMaxDays> next{};
  std::copy(dayStart_.begin(), dayStart_.end() - 1, next.begin());
  for (const Kept& entry : kept_) {
    views_[next[entry.day]++] = {arena_.get() + entry.offset, entry.length};
  }
}

}  // namespace pirsut
