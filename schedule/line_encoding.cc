#include "schedule/line_encoding.h"

#include <cstdint>
#include <cstring>

namespace pirsut {
namespace {

// How many bytes from the start of `line` are ASCII, eight at a time while they are.
std::size_t asciiPrefix(std::string_view line) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  std::size_t at = 0;
  for (; at + 8 <= line.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, line.data() + at, sizeof word);
    if ((word & kHighBits) != 0) break;
  }
  while (at < line.size() && static_cast<unsigned char>(line[at]) < 0x80) ++at;
  return at;
}

}  // namespace

bool hasByteAbove127(std::string_view line) { return asciiPrefix(line) < line.size(); }

bool isValidUtf8(std::string_view line) {
  for (std::size_t at = asciiPrefix(line); at < line.size();) {
    if (static_cast<unsigned char>(line[at]) < 0x80) {
      ++at;
      continue;
    }
    const std::size_t length = utf8CharacterLength(line.substr(at));
    if (length == 0) return false;
    at += length;
  }
  return true;
}

bool isValidShiftJis(std::string_view line) {
  for (std::size_t at = asciiPrefix(line); at < line.size(); ++at) {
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
