// The rules of UTF-8, written once: which bytes make a valid character. A valid character is the
// shortest form of a code point up to U+10FFFF that is no surrogate; overlong forms, surrogates
// (U+D800 to U+DFFF), values past U+10FFFF, stray continuation bytes and unfinished characters
// are not UTF-8.
#ifndef PIRSUT_TEXT_UTF8_H_
#define PIRSUT_TEXT_UTF8_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace pirsut {

/// The replacement character U+FFFD in UTF-8, which stands for bytes that are no character.
inline constexpr std::string_view kReplacementCharacter = "\xef\xbf\xbd";

/// Whether `byte` continues a UTF-8 character (10xxxxxx).
constexpr bool isUtf8ContinuationByte(unsigned char byte) { return (byte & 0xc0) == 0x80; }

/// Whether `byte` can start a UTF-8 character of more than one byte: 0xC2 to 0xF4. (0xC0 and
/// 0xC1 start only overlong forms, 0xF5 and above only values past U+10FFFF.)
constexpr bool canStartUtf8Multibyte(unsigned char byte) { return byte >= 0xc2 && byte <= 0xf4; }

/// The length of the character that `lead` (one that canStartUtf8Multibyte) starts.
constexpr std::size_t utf8LengthOf(unsigned char lead) {
  return lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
}

/// How many of the `size` bytes at `bytes`, at most a character's, begin a valid UTF-8
/// character of more than one byte: where that is all of them, they are its start, or the whole.
constexpr std::size_t utf8ValidPrefix(const unsigned char* bytes, std::size_t size) {
  if (size == 0 || !canStartUtf8Multibyte(bytes[0])) return 0;
  const unsigned char lead = bytes[0];
  const std::size_t length = utf8LengthOf(lead);
  if (size > length) size = length;
  if (size < 2) return size;
  // The range of the first continuation byte rules out the overlong forms of three and four
  // bytes (E0 80 to E0 9F, F0 80 to F0 8F), the surrogates (ED A0 to ED BF) and the values past
  // U+10FFFF (F4 90 and above).
  const unsigned char lowest = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
  const unsigned char highest = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;
  if (bytes[1] < lowest || bytes[1] > highest) return 1;
  for (std::size_t i = 2; i < size; ++i) {
    if (!isUtf8ContinuationByte(bytes[i])) return i;
  }
  return size;
}

/// The length in bytes of the valid UTF-8 character at the start of the `size` bytes at
/// `bytes`, or 0 when they start with none (no bytes, a stray byte, an unfinished, overlong or
/// surrogate form, a value past U+10FFFF).
constexpr std::size_t utf8SequenceLength(const unsigned char* bytes, std::size_t size) {
  if (size == 0) return 0;
  if (bytes[0] < 0x80) return 1;
  const std::size_t valid = utf8ValidPrefix(bytes, size);
  return valid >= 2 && valid == utf8LengthOf(bytes[0]) ? valid : 0;
}

/// The high bit of each of eight bytes.
inline constexpr std::uint64_t kHighBitsOfWord = 0x8080808080808080u;

/// How many of the eight bytes read into a word (as memcpy reads them) whose high bits are
/// `high` (the word & kHighBitsOfWord) are ASCII before the first that is not.
constexpr std::size_t asciiBytesAtStart(std::uint64_t high) {
  if (high == 0) return sizeof high;
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(high)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(high)) / 8;
  }
}

/// Where the first byte above 127 of `text` is, from `at` on; its size when there is none. Eight
/// bytes at a time, without a branch that hangs on where in them the byte is.
inline std::size_t firstByteAbove127(std::string_view text, std::size_t at = 0) {
  for (; at + sizeof(std::uint64_t) <= text.size(); at += sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + at, sizeof word);
    const std::uint64_t high = word & kHighBitsOfWord;
    if (high != 0) return at + asciiBytesAtStart(high);
  }
  while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) ++at;
  return at;
}

/// The length in bytes of the valid UTF-8 character at the start of `text`, or 0 when it starts
/// with none.
inline std::size_t utf8CharacterLength(std::string_view text) {
  return utf8SequenceLength(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

/// As utf8SequenceLength, for `bytes` that hold 4 bytes at least and start with one above 127:
/// the four read as one word and every form told by a mask, without a branch on each byte.
inline std::size_t utf8MultibyteLength(const unsigned char* bytes) {
  // Little-endian whatever the machine: the first byte in the lowest bits.
  const std::uint32_t word = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                             std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
  if ((word & 0x00c0c0f0u) == 0x008080e0u) {  // 1110xxxx 10xxxxxx 10xxxxxx
    // The lead's low bits and the second byte's 0x20 rule out E0 80-9F (overlong) and ED A0-BF
    // (the surrogates).
    const std::uint32_t bits = word & 0x200fu;
    return bits != 0 && bits != 0x200du ? 3 : 0;
  }
  if ((word & 0xc0e0u) == 0x80c0u) {  // 110xxxxx 10xxxxxx, C0 and C1 overlong
    return (word & 0x1eu) != 0 ? 2 : 0;
  }
  if ((word & 0xc0c0c0f8u) == 0x808080f0u) {  // 11110xxx and three continuation bytes
    // The code point's bits above 16: from 1 (U+10000, no overlong form) to 0x10 (U+10FFFF).
    const std::uint32_t plane = (word & 0x07u) << 2 | (word >> 12 & 0x03u);
    return plane >= 1 && plane <= 0x10 ? 4 : 0;
  }
  return 0;
}

/// The bytes that validUtf8Span looks at together.
inline constexpr std::size_t kUtf8SpanBlock = 16;

/// Where, from `at` (where a character starts) on, the `size` bytes at `bytes` are whole valid
/// UTF-8 characters up to: a place where one starts, from which the rest is yet to be judged.
/// Sixteen bytes at a time where the machine has the instructions for it (`at` itself where it
/// has not): the span ends before the block that breaks a rule, or before a character that the
/// last block leaves unfinished.
std::size_t validUtf8Span(const unsigned char* bytes, std::size_t at, std::size_t size);

/// Where, from `at` on, the first byte of `text` is that starts no valid UTF-8 character; the
/// size of `text` when every character from `at` on is valid. A span of whole blocks is judged
/// at once (validUtf8Span), then a run of ASCII is passed over a word at a time, and each other
/// character is told by one word.
inline std::size_t endOfValidUtf8(std::string_view text, std::size_t at = 0) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  if (at <= size && size - at >= kUtf8SpanBlock) at = validUtf8Span(bytes, at, size);
  while (at < size) {
    if (bytes[at] < 0x80) {
      at = firstByteAbove127(text, at);
      continue;
    }
    std::size_t length = 0;
    while (size - at >= sizeof(std::uint32_t) && bytes[at] >= 0x80) {
      length = utf8MultibyteLength(bytes + at);
      if (length == 0) return at;
      at += length;
    }
    if (size - at >= sizeof(std::uint32_t) || at == size || bytes[at] < 0x80) continue;
    // The last three bytes at the most.
    length = utf8SequenceLength(bytes + at, size - at);
    if (length == 0) break;
    at += length;
  }
  return at;
}

/// Whether `text` is UTF-8 throughout.
inline bool isValidUtf8(std::string_view text) { return endOfValidUtf8(text) == text.size(); }

/// Judges text handed over in pieces, cut anywhere, as isValidUtf8 judges it whole: each piece
/// a span at a time, holding no more than the bytes of the character a piece ends within.
class Utf8Validity {
 public:
  void add(std::string_view piece);
  /// Whether the pieces added so far are valid UTF-8, no character left unfinished.
  bool valid() const { return valid_ && open_ == 0; }

 private:
  bool valid_ = true;
  std::array<unsigned char, 4> character_{};  // the bytes of the unfinished character
  std::size_t open_ = 0;                      // how many it has so far
};

/// Appends `bytes` with every byte that starts no valid UTF-8 character replaced by
/// `replacement` (U+FFFD unless told).
void appendValidUtf8(std::string_view bytes, std::string& out,
                     std::string_view replacement = kReplacementCharacter);

}  // namespace pirsut

#endif  // PIRSUT_TEXT_UTF8_H_
