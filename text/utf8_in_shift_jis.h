// UTF-8 in Shift_JIS, as CP932 defines it, by the table of text/shift_jis_table.h turned round
// rather than the system's converter: the same bytes as the GNU C library's iconv from UTF-8 to
// CP932, many times faster.
#ifndef PIRSUT_TEXT_UTF8_IN_SHIFT_JIS_H_
#define PIRSUT_TEXT_UTF8_IN_SHIFT_JIS_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace pirsut {

/// Appends to `out` the Shift_JIS (CP932) form of the UTF-8 text `bytes`, character by
/// character as iconv converts each: ASCII as it is, a character that CP932 holds as its one or
/// two bytes (where several pairs give it, the one of JIS X 0208 first, then of the NEC row 13,
/// then of the IBM extension), a few that iconv takes for their look-alikes (U+00A5 as "\",
/// U+203E as "~", U+2014, U+2016, U+2212, U+301C, U+00A2, U+00A3 and U+00AC as their full-width
/// forms), the tag characters U+E0000 to U+E007F as nothing, and "?" for every other
/// character, which CP932 cannot hold, and for each byte that starts no valid UTF-8 character.
/// The output is never longer than `bytes`.
void appendUtf8InShiftJis(std::string_view bytes, std::string& out);

/// Writes what appendUtf8InShiftJis appends for `bytes` into `out` and gives its size;
/// `out.size() + 1`, with `out` left in any state, when it does not fit there.
std::size_t writeUtf8InShiftJis(std::string_view bytes, std::span<char> out);

}  // namespace pirsut

#endif  // PIRSUT_TEXT_UTF8_IN_SHIFT_JIS_H_
