// Which days of the year hold an entry: the marks of the month grid.
//
// An entry is tied to a month and a day, never to a year, so the listing's one pass over the
// schedule file tells every year's days at once.
#ifndef PIRSUT_SCHEDULE_ENTRY_DAYS_H_
#define PIRSUT_SCHEDULE_ENTRY_DAYS_H_

#include <array>
#include <cstdint>

namespace pirsut {

/// Of each month, the days on which at least one entry shows.
class EntryDays {
 public:
  /// Whether an entry shows on `day` (1 to 31) of `month` (1 = January).
  bool holds(int month, int day) const {
    return (days_[static_cast<std::size_t>(month - 1)] >> day & 1u) != 0;
  }
  /// Notes that an entry shows on `day` of each month of `months` (bit 0 = January).
  void add(std::uint16_t months, int day);
  /// Notes every day that `other` holds.
  void add(const EntryDays& other);

 private:
  std::array<std::uint32_t, 12> days_{};  // bit d: day d
};

}  // namespace pirsut

#endif  // PIRSUT_SCHEDULE_ENTRY_DAYS_H_
