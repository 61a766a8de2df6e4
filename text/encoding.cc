/*
 * Checks UTF-8 in two ways: one character at the start of a text, or a stream fed in pieces. Both
 * take the count and first range of continuation bytes from one helper, then widen the range to 80
 * to BF. The scan keeps these between calls, so a character may be split across pieces.
 */
#include "text/encoding.h"

namespace pirsut {
namespace {

// How many continuation bytes follow `lead` in UTF-8, and the range the first of them must lie
// in; -1 for a byte that starts no character.
int continuationsAfter(unsigned char lead, unsigned char& lowest, unsigned char& highest) {
  lowest = 0x80;
  highest = 0xbf;
  if (lead < 0x80) return 0;
  if (lead >= 0xc2 && lead <= 0xdf) return 1;
  if (lead >= 0xe0 && lead <= 0xef) {
    // Below A0 the form would be overlong; after ED, above 9F would be a surrogate.
    if (lead == 0xe0) lowest = 0xa0;
    if (lead == 0xed) highest = 0x9f;
    return 2;
  }
  if (lead >= 0xf0 && lead <= 0xf4) {
    // Below 90 is overlong; after F4, above 8F passes U+10FFFF.
    if (lead == 0xf0) lowest = 0x90;
    if (lead == 0xf4) highest = 0x8f;
    return 3;
  }
  return -1;
}

}  // namespace

std::size_t utf8CharacterLength(std::string_view text) {
  if (text.empty()) return 0;
  unsigned char lowest = 0;
  unsigned char highest = 0;
  const int continuations =
      continuationsAfter(static_cast<unsigned char>(text[0]), lowest, highest);
  // A cut character counts as none: E3 81 needs two continuations but has size 2.
  if (continuations < 0 || text.size() <= static_cast<std::size_t>(continuations)) return 0;
  for (int i = 1; i <= continuations; ++i) {
    const auto byte = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
    if (byte < lowest || byte > highest) return 0;
    lowest = 0x80;
    highest = 0xbf;
  }
  return static_cast<std::size_t>(continuations) + 1;
}

void Utf8Scan::feed(std::string_view bytes) {
  for (const char c : bytes) {
    if (!valid_) return;
    const auto byte = static_cast<unsigned char>(c);
    if (pending_ > 0) {
      if (byte < lowest_ || byte > highest_) {
        valid_ = false;
        return;
      }
      --pending_;
      lowest_ = 0x80;
      highest_ = 0xbf;
      continue;
    }
    pending_ = continuationsAfter(byte, lowest_, highest_);
    if (pending_ < 0) valid_ = false;
    if (pending_ > 0) multibyte_ = true;
  }
}

}  // namespace pirsut
