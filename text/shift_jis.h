// Shift_JIS in UTF-8, as CP932 defines it, by a table (text/shift_jis_table.h) rather than the
// system's converter: the same characters, without loading a converter at start and many times
// faster.
#ifndef PIRSUT_TEXT_SHIFT_JIS_H_
#define PIRSUT_TEXT_SHIFT_JIS_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace pirsut {

/// The UTF-8 form of the whole Shift_JIS character `character`: a byte below 128, a half-width
/// katakana (0xA1 to 0xDF), or a lead byte with its trail byte. Empty when CP932 gives that
/// pair no character, and for any other text.
std::string_view shiftJisCharacterInUtf8(std::string_view character);

/// Appends to `out` the UTF-8 form of the Shift_JIS text `bytes`: ASCII as it is, every
/// character as CP932 gives it, and U+FFFD for each pair CP932 gives none, for a lead byte
/// without its trail byte (the byte after it read on its own), and for 0x80, 0xA0 and 0xFD to
/// 0xFF. A lead byte at the very end is left: the count of bytes taken is returned, all of
/// `bytes` or all but that lead byte, whose trail byte may come with the next piece.
std::size_t appendShiftJisInUtf8(std::string_view bytes, std::string& out);

/// Writes what appendShiftJisInUtf8 appends for `bytes` into `out` and gives its size, with
/// `taken` the count it returns; `out.size() + 1`, with `out` and `taken` left in any state,
/// when it does not fit there.
std::size_t writeShiftJisInUtf8(std::string_view bytes, std::span<char> out, std::size_t& taken);

}  // namespace pirsut

#endif  // PIRSUT_TEXT_SHIFT_JIS_H_
