#include "schedule/record.h"

#include <array>

namespace pirsut::record {
namespace {

constexpr std::array<std::uint16_t, 256> kPeriodMonths = [] {
  std::array<std::uint16_t, 256> table{};
  for (std::size_t period = 0; period < table.size(); ++period) {
    const int offset = static_cast<int>(period) - '0';
    const int divisor = offset < 0 ? -offset : offset;
    for (int month = 1; month <= 12; ++month) {
      const bool selected = period == '1' ? month % 2 == 1 : divisor != 0 && month % divisor == 0;
      if (selected) table[period] = static_cast<std::uint16_t>(table[period] | monthBit(month));
    }
  }
  return table;
}();

}  // namespace

std::uint16_t periodMonths(unsigned char period) { return kPeriodMonths[period]; }

}  // namespace pirsut::record
