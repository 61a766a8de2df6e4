// Whether a line of the schedule file is valid in an encoding. The file's encoding is decided by
// its lines (see ScheduleFile::encoding), and the check points out the lines that are not valid
// in it.
#ifndef PIRSUT_SCHEDULE_LINE_ENCODING_H_
#define PIRSUT_SCHEDULE_LINE_ENCODING_H_

#include <string_view>

#include "text/encoding.h"

namespace pirsut {

/// Whether `line` holds a byte above 127: a line of ASCII alone reads the same in both
/// encodings.
bool hasByteAbove127(std::string_view line);

/// Whether `line` is UTF-8 throughout: every character whole, none overlong, no surrogate, none
/// past U+10FFFF.
bool isValidUtf8(std::string_view line);

/// Whether `line` is Shift_JIS throughout: every byte below 128 or a half-width katakana (0xA1 to
/// 0xDF) on its own, or a lead byte (0x81 to 0x9F, 0xE0 to 0xFC) with a trail byte (0x40 to
/// 0x7E, 0x80 to 0xFC) behind it. A lead byte at the end of the line, before its line feed, has
/// none; 0x80, 0xA0 and 0xFD to 0xFF are no character. Whether a pair is assigned a character
/// is not asked: the console shows what its converter knows.
bool isValidShiftJis(std::string_view line);

/// Whether `line` is valid in `encoding`.
inline bool isValidIn(std::string_view line, TextEncoding encoding) {
  return encoding == TextEncoding::kUtf8 ? isValidUtf8(line) : isValidShiftJis(line);
}

}  // namespace pirsut

#endif  // PIRSUT_SCHEDULE_LINE_ENCODING_H_
