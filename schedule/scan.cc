#include "schedule/scan.h"

#include <array>
#include <bit>

#include "schedule/record.h"
#include "schedule/schedule_file.h"
#include "schedule/texts.h"

namespace pirsut {

bool matchRecord(std::string_view line, const DayKey& key) {
  const record::RecordDays days = record::recordDays(line);
  return (days.months & record::monthBit(key.month)) != 0 && days.day == key.day;
}

bool isBirthdayEntry(std::string_view text, TextEncoding encoding) {
  if (encoding == TextEncoding::kUtf8) {
    return text.find(texts::kBirthdayWord.readable) != std::string_view::npos;
  }
  const std::string_view word = texts::kBirthdayWord.bytes;
  for (std::size_t at = 0; at < text.size();) {
    if (text.compare(at, word.size(), word) == 0) return true;
    at += isShiftJisLeadByte(static_cast<unsigned char>(text[at])) ? 2 : 1;
  }
  return false;
}

void scanDay(ScheduleFile& file, const DayKey& key, bool hideBirthdays,
             const std::function<void(std::string_view)>& show) {
  file.startPass();
  std::string_view line;
  while (file.nextLine(line)) {
    if (!matchRecord(line, key)) continue;
    const std::string_view text = record::entryText(line);
    if (!hideBirthdays || !isBirthdayEntry(text, file.encoding())) show(text);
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
  texts_.assign(count, {});
  ends_.assign(count, {});
  used_ = 0;
  std::size_t limit = count;  // days from here on are given up
  file.startPass();
  std::string_view line;
  while (limit > 0 && file.nextLine(line)) {
    const record::RecordDays record = record::recordDays(line);
    if (record.months == 0) continue;
    const std::uint64_t found = table.daysOf(record);
    if (found == 0) continue;
    const std::string_view text = record::entryText(line);
    if (hideBirthdays && isBirthdayEntry(text, file.encoding())) continue;
    keep(found, text, limit);
  }
  views_.assign(limit, {});
  for (std::size_t day = 0; day < limit; ++day) {
    std::uint32_t start = 0;
    for (const std::uint32_t end : ends_[day]) {
      views_[day].emplace_back(texts_[day].data() + start, end - start);
      start = end;
    }
  }
  return limit;
}

// Every entry costs its bytes and its end. When the room is full, the day the entry belongs to
// and all after it are given up and their room is freed, so that the days before them can still
// be collected whole.
void DayScan::keep(std::uint64_t days, std::string_view text, std::size_t& limit) {
  const std::size_t cost = text.size() + sizeof(std::uint32_t);
  for (; days != 0; days &= days - 1) {
    const auto day = static_cast<std::size_t>(std::countr_zero(days));
    if (day >= limit) return;
    while (used_ + cost > room_ && day < limit) {
      --limit;
      used_ -= texts_[limit].size() + ends_[limit].size() * sizeof(std::uint32_t);
      std::string{}.swap(texts_[limit]);
      std::vector<std::uint32_t>{}.swap(ends_[limit]);
    }
    if (day >= limit) return;
    texts_[day].append(text);
    ends_[day].push_back(static_cast<std::uint32_t>(texts_[day].size()));
    used_ += cost;
  }
}

}  // namespace pirsut
