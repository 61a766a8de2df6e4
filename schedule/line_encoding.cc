#include "schedule/line_encoding.h"

#include <cstdint>
#include <cstring>

namespace pirsut {

// Called for every line of a file when its encoding is told, so it is kept here rather than
// calling utf8CharacterLength for every character; the rules are the same.
bool isValidUtf8From(std::string_view line, std::size_t at) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
  const std::size_t size = line.size();
  while (at < size) {
    const unsigned char lead = bytes[at];
    if (lead < 0x80) {
      ++at;
      continue;
    }
    if (lead < 0xc2 || lead > 0xf4) return false;
    const std::size_t continuations = lead < 0xe0 ? 1 : lead < 0xf0 ? 2 : 3;
    if (size - at <= continuations) return false;
    // The first continuation byte's range rules out overlong forms, surrogates and values past
    // U+10FFFF.
    const unsigned char lowest = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
    const unsigned char highest = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;
    if (bytes[at + 1] < lowest || bytes[at + 1] > highest) return false;
    for (std::size_t i = 2; i <= continuations; ++i) {
      if ((bytes[at + i] & 0xc0) != 0x80) return false;
    }
    at += continuations + 1;
  }
  return true;
}

void LineClassifier::add(std::string_view piece) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
  std::size_t at = 0;
  while (valid_ && at < piece.size()) {
    if (pending_ > 0) {
      if (bytes[at] < lowest_ || bytes[at] > highest_) {
        valid_ = false;
        return;
      }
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
    highest_ = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;
  }
}

bool hasByteAbove127(std::string_view line) { return firstByteAbove127(line) < line.size(); }

bool isValidUtf8(std::string_view line) { return isValidUtf8From(line, firstByteAbove127(line)); }

bool isValidShiftJis(std::string_view line) {
  for (std::size_t at = firstByteAbove127(line); at < line.size(); ++at) {
    const auto byte = static_cast<unsigned char>(line[at]);
    if (byte < 0x80 || isHalfWidthKatakana(byte)) continue;
    if (!isShiftJisLeadByte(byte) || at + 1 == line.size() ||
        !isShiftJisTrailByte(static_cast<unsigned char>(line[at + 1]))) {
      return false;
    }
    ++at;
  }
  return true;
}

}  // namespace pirsut
