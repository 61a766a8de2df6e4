/*
 * Checks a line for Shift_JIS in one forward pass, ending at the first misfit.
 */
#include "schedule/line_encoding.h"

namespace pirsut {

bool isValidShiftJis(std::string_view line) {
  for (std::size_t at = firstByteAbove127(line); at < line.size(); ++at) {
    const auto byte = static_cast<unsigned char>(line[at]);
    if (byte < 0x80 || isShiftJisHalfWidthKatakana(byte)) continue;
    if (!isShiftJisLeadByte(byte) || at + 1 == line.size() ||
        !isShiftJisTrailByte(static_cast<unsigned char>(line[at + 1]))) {
      return false;
    }
    // Passes the trail byte, which could itself look like a lead byte.
    ++at;
  }
  return true;
}

}  // namespace pirsut
