// The rules of UTF-8, written once: which bytes make a valid character. A valid character is the
// shortest form of a code point up to U+10FFFF that is no surrogate; overlong forms, surrogates
// (U+D800 to U+DFFF), values past U+10FFFF, stray continuation bytes and unfinished characters
// are not UTF-8.
#ifndef PIRSUT_TEXT_UTF8_H_
#define PIRSUT_TEXT_UTF8_H_

#include <cstddef>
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

/// The length in bytes of the valid UTF-8 character at the start of the `size` bytes at
/// `bytes`, or 0 when they start with none (no bytes, a stray byte, an unfinished, overlong or
/// surrogate form, a value past U+10FFFF).
constexpr std::size_t utf8SequenceLength(const unsigned char* bytes, std::size_t size) {
  if (size == 0) return 0;
  const unsigned char lead = bytes[0];
  if (lead < 0x80) return 1;
  if (!canStartUtf8Multibyte(lead)) return 0;
  const std::size_t length = lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
  if (size < length) return 0;
  // The range of the first continuation byte rules out the overlong forms of three and four
  // bytes (E0 80 to E0 9F, F0 80 to F0 8F), the surrogates (ED A0 to ED BF) and the values past
  // U+10FFFF (F4 90 and above).
  const unsigned char lowest = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
  const unsigned char highest = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;
  if (bytes[1] < lowest || bytes[1] > highest) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!isUtf8ContinuationByte(bytes[i])) return 0;
  }
  return length;
}

/// The length in bytes of the valid UTF-8 character at the start of `text`, or 0 when it starts
/// with none.
inline std::size_t utf8CharacterLength(std::string_view text) {
  return utf8SequenceLength(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

/// Where, from `at` on, the first byte of `text` is that starts no valid UTF-8 character; the
/// size of `text` when every character from `at` on is valid.
inline std::size_t endOfValidUtf8(std::string_view text, std::size_t at = 0) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  while (at < text.size()) {
    if (bytes[at] < 0x80) {
      ++at;
      continue;
    }
    const std::size_t length = utf8SequenceLength(bytes + at, text.size() - at);
    if (length == 0) break;
    at += length;
  }
  return at;
}

/// Whether `text` is UTF-8 throughout.
inline bool isValidUtf8(std::string_view text) { return endOfValidUtf8(text) == text.size(); }

/// Appends `bytes` with every byte that starts no valid UTF-8 character replaced by
/// `replacement` (U+FFFD unless told).
void appendValidUtf8(std::string_view bytes, std::string& out,
                     std::string_view replacement = kReplacementCharacter);

}  // namespace pirsut

#endif  // PIRSUT_TEXT_UTF8_H_
