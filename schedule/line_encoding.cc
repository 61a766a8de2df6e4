/*
 * Checks bytes against an encoding: UTF-8 in pieces, the open character's state carried from one
 * piece to the next, and Shift_JIS over a whole line.
 */
#include "schedule/line_encoding.h"

namespace pirsut {

void LineClassifier::add(std::string_view piece) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
  std::size_t at = 0;
  while (valid_ && at < piece.size()) {
    if (pending_ > 0) {
      if (bytes[at] < lowest_ || bytes[at] > highest_) {
        valid_ = false;
        return;
      }
      // Only the byte right after the lead can have a narrower range.
      lowest_ = 0x80;
      highest_ = 0xbf;
      --pending_;
      ++at;
      continue;
    }
    at += firstByteAbove127(piece.substr(at));
    if (at == piece.size()) return;
    high_ = true;
    const unsigned char lead = bytes[at++];
    if (lead < 0xc2 || lead > 0xf4) {
      valid_ = false;
      return;
    }
    pending_ = lead < 0xe0 ? 1 : lead < 0xf0 ? 2 : 3;
    // The same ranges as isValidUtf8From.
    lowest_ = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
    // 0xed 0xa0 would begin a surrogate, 0xf4 0x90 a character above U+10FFFF.
    highest_ = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;
  }
}

bool isValidShiftJis(std::string_view line) {
  for (std::size_t at = firstByteAbove127(line); at < line.size(); ++at) {
    const auto byte = static_cast<unsigned char>(line[at]);
    if (byte < 0x80 || isShiftJisHalfWidthKatakana(byte)) continue;
    if (!isShiftJisLeadByte(byte) || at + 1 == line.size() ||
        !isShiftJisTrailByte(static_cast<unsigned char>(line[at + 1]))) {
      return false;
    }
    // Skips the trail byte, which can look like a lead byte itself: 0x83 0x83 is one pair, not two
    // leads.
    ++at;
  }
  return true;
}

}  // namespace pirsut
