// The two encodings a schedule file and the program's texts come in, and the byte-level rules of
// each: where a Shift_JIS character starts, how long a UTF-8 character is, whether a whole text
// is UTF-8.
#ifndef PIRSUT_TEXT_ENCODING_H_
#define PIRSUT_TEXT_ENCODING_H_

#include <cstddef>
#include <string_view>

namespace pirsut {

/// The encoding of a text's bytes.
enum class TextEncoding { kShiftJis, kUtf8 };

/// The UTF-8 byte-order mark, which some editors put at the start of a file.
inline constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

/// Whether `byte` starts a two-byte Shift_JIS character.
constexpr bool isShiftJisLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9f) || (byte >= 0xe0 && byte <= 0xfc);
}

/// Whether `byte` can be the second byte of a two-byte Shift_JIS character.
constexpr bool isShiftJisTrailByte(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7e) || (byte >= 0x80 && byte <= 0xfc);
}

/// Whether `byte` is a one-byte half-width katakana of Shift_JIS.
constexpr bool isHalfWidthKatakana(unsigned char byte) { return byte >= 0xa1 && byte <= 0xdf; }

/// The length in bytes of the valid UTF-8 character at the start of `text`, or 0 when it starts
/// with none (an empty text, a stray byte, an unfinished, overlong or surrogate form).
std::size_t utf8CharacterLength(std::string_view text);

/// Follows UTF-8 over a text given in pieces: whether it is all valid, and whether it holds a
/// character of more than one byte.
class Utf8Scan {
 public:
  void feed(std::string_view bytes);
  /// Valid UTF-8 throughout, with no character left unfinished.
  bool valid() const { return valid_ && pending_ == 0; }
  bool sawMultibyte() const { return multibyte_; }
  /// Whether more bytes can no longer change `valid()`: a byte was found that is not UTF-8.
  bool decided() const { return !valid_; }

 private:
  bool valid_ = true;
  bool multibyte_ = false;
  int pending_ = 0;               // continuation bytes still due
  unsigned char lowest_ = 0x80;   // range of the next continuation byte, which rules out
  unsigned char highest_ = 0xbf;  // overlong forms, surrogates and values past U+10FFFF
};

/// One of the program's own texts: the Shift_JIS bytes that are written, and the same text in
/// UTF-8 to read in the source. A unit test re-encodes every readable form and compares.
struct SjisText {
  std::string_view bytes;
  std::string_view readable;
};

}  // namespace pirsut

#endif  // PIRSUT_TEXT_ENCODING_H_
