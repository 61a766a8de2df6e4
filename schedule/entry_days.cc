/*
 * Merges day marks by OR, so noting a day twice changes nothing.
 */
#include "schedule/entry_days.h"

#include <cstddef>

namespace pirsut {

void EntryDays::add(const EntryDays& other) {
  for (std::size_t month = 0; month < days_.size(); ++month) days_[month] |= other.days_[month];
}

void EntryDays::add(std::uint16_t months, int day) {
  for (std::size_t month = 0; month < days_.size(); ++month) {
    // Day 31 takes the top bit, hence the unsigned 1.
    if ((months >> month & 1u) != 0) days_[month] |= std::uint32_t{1} << day;
  }
}

}  // namespace pirsut
