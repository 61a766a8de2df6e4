// Whether a line of the schedule file is valid in an encoding. The file's encoding is decided by
// its lines (see ScheduleFile::encoding), and the check points out the lines that are not valid
// in it.
#ifndef PIRSUT_SCHEDULE_LINE_ENCODING_H_
#define PIRSUT_SCHEDULE_LINE_ENCODING_H_

#include <cstddef>
#include <string_view>

#include "text/encoding.h"
#include "text/utf8.h"

namespace pirsut {

/// Whether `line` is Shift_JIS throughout: every byte below 128 or a half-width katakana (0xA1 to
/// 0xDF) on its own, or a lead byte (0x81 to 0x9F, 0xE0 to 0xFC) with a trail byte (0x40 to
/// 0x7E, 0x80 to 0xFC) behind it. A lead byte at the end of the line, before its line feed, has
/// none; 0x80, 0xA0 and 0xFD to 0xFF are no character. Whether a pair is assigned a character
/// is not asked: the console shows what its converter knows.
bool isValidShiftJis(std::string_view line);

/// What a line's bytes tell of the file's encoding.
enum class LineBytes : unsigned char {
  kAscii,  ///< ASCII alone: the same in both encodings
  kUtf8,   ///< a byte above 127, and valid UTF-8 throughout
  kOther,  ///< a byte above 127, and not valid UTF-8
};

/// Whether the bytes of `line` from `at` on are valid UTF-8.
inline bool isValidUtf8From(std::string_view line, std::size_t at) {
  return endOfValidUtf8(line, at) == line.size();
}

/// Sorts `line` as above, in one look at each of its bytes at the most. Inline: the first pass
/// over a file sorts every line as it reads it.
inline LineBytes classifyLine(std::string_view line) {
  const std::size_t at = firstByteAbove127(line);
  if (at == line.size()) return LineBytes::kAscii;
  // No UTF-8 character starts with 0x80 to 0xC1 or 0xF5 to 0xFF, nor with any lead byte of
  // Shift_JIS below 0xC2: most Shift_JIS lines are told here.
  const auto lead = static_cast<unsigned char>(line[at]);
  if (!canStartUtf8Multibyte(lead)) return LineBytes::kOther;
  return isValidUtf8From(line, at) ? LineBytes::kUtf8 : LineBytes::kOther;
}

/// Sorts a line handed over in pieces as `classifyLine` sorts it whole, holding no more than the
/// state of the character a piece may end within.
class LineClassifier {
 public:
  void add(std::string_view piece) {
    if (!high_) {
      const std::size_t at = firstByteAbove127(piece);
      if (at == piece.size()) return;
      high_ = true;
      piece.remove_prefix(at);
    }
    validity_.add(piece);
  }
  /// What the pieces added make of the line; a character still open at its end is not UTF-8.
  LineBytes outcome() const {
    if (!high_) return LineBytes::kAscii;
    return validity_.valid() ? LineBytes::kUtf8 : LineBytes::kOther;
  }

 private:
  bool high_ = false;
  Utf8Validity validity_;
};

/// Whether `line` is valid in `encoding`: for UTF-8, by the rules of text/utf8.h.
inline bool isValidIn(std::string_view line, TextEncoding encoding) {
  return encoding == TextEncoding::kUtf8 ? isValidUtf8From(line, firstByteAbove127(line))
                                         : isValidShiftJis(line);
}

}  // namespace pirsut

#endif  // PIRSUT_SCHEDULE_LINE_ENCODING_H_
