// The two encodings a schedule file and the program's texts come in, and the byte-level rules of
// each: where a Shift_JIS character starts (the rules of UTF-8 are in text/utf8.h).
#ifndef PIRSUT_TEXT_ENCODING_H_
#define PIRSUT_TEXT_ENCODING_H_

#include <cstddef>
#include <string_view>

#include "text/utf8.h"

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
constexpr bool isShiftJisHalfWidthKatakana(unsigned char byte) {
  return byte >= 0xa1 && byte <= 0xdf;
}

/// The columns a console gives the Shift_JIS text `bytes` (one without escape sequences): two
/// for a two-byte character, one for an ASCII byte and for a half-width katakana.
constexpr std::size_t shiftJisColumns(std::string_view bytes) {
  std::size_t columns = 0;
  for (std::size_t at = 0; at < bytes.size(); ++columns) {
    if (isShiftJisLeadByte(static_cast<unsigned char>(bytes[at])) && at + 1 < bytes.size()) {
      at += 2;
      ++columns;
    } else {
      ++at;
    }
  }
  return columns;
}

/// One of the program's own texts: the Shift_JIS bytes that are written, and the same text in
/// UTF-8 to read in the source. A unit test re-encodes every readable form and compares.
struct SjisText {
  std::string_view bytes;
  std::string_view readable;
};

}  // namespace pirsut

#endif  // PIRSUT_TEXT_ENCODING_H_
