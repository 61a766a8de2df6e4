/*
 * Makes the digits of the magnitude in a local buffer, then appends padding, sign and digits in
 * the order the fill asks for.
 */
#include "text/decimal.h"

#include <charconv>

namespace pirsut {

void appendDecimal(std::string& out, std::int64_t value, std::size_t width, Fill fill) {
  // Negated as unsigned, since the lowest int64 has no positive counterpart: it gives
  // 9223372036854775808.
  const std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, magnitude);
  const auto length = static_cast<std::size_t>(result.ptr - digits);
  const std::size_t sign = value < 0 ? 1 : 0;
  if (fill == Fill::kBlanks && sign + length < width) out.append(width - sign - length, ' ');
  if (sign != 0) out += '-';
  if (fill == Fill::kZeros && length < width) out.append(width - length, '0');
  out.append(digits, length);
}

}  // namespace pirsut
