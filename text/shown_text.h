// Text that came from outside the program (a schedule file, a path, a command-line word), made
// fit to be shown: the terminal that gets it only shows it and is never told to act by it.
#ifndef PIRSUT_TEXT_SHOWN_TEXT_H_
#define PIRSUT_TEXT_SHOWN_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "text/encoding.h"

namespace pirsut {

/// Appends `text`, in `encoding`, to `out` as it is shown: only its characters and its colour
/// act on the terminal. A control character is written in caret form: a byte below 32 as "^" and
/// the byte plus 64 ("^M" for a carriage return, "^[" for an escape), 127 as "^?", and in UTF-8
/// a C1 control (U+0080 to U+009F) as the caret form of its 7-bit equivalent, an escape and the
/// byte less 64 ("^[[" for U+009B). A tab and a line feed stay, and so does a carriage return
/// before a line feed. An escape that begins a colour sequence stays: ESC, "[", any run of
/// digits, ";" and ":", then "m", unless one of its parameters conceals the text (8, but for
/// the colour numbers behind 38, 48 and 58). Every other byte is kept, so a text in Shift_JIS or
/// UTF-8 stays in its encoding: no byte below 32 or 127 is part of a character in either, and the
/// UTF-8 form of a C1 control is read as such in UTF-8 alone.
void appendShownEntry(std::string& out, std::string_view text, TextEncoding encoding);

/// Writes what appendShownEntry appends for `text` into `out` and gives its size, when it fits
/// there; `out.size() + 1`, with `out` left in any state, when it does not.
std::size_t writeShownEntry(std::span<char> out, std::string_view text, TextEncoding encoding);

/// Shows a text handed over in pieces as appendShownEntry shows it whole: what a piece ends with
/// that the next may change (a colour sequence not ended yet, a carriage return) is held back
/// for the next piece. Each piece is cut at a character boundary.
class ShownEntryInPieces {
 public:
  /// Appends to `out` what `piece`, the next of the text, is shown as, but for what is held back.
  void add(std::string& out, std::string_view piece, TextEncoding encoding);
  /// Appends what is held back, at the end of the text; the next piece starts another text.
  void finish(std::string& out, TextEncoding encoding);

 private:
  std::string held_;
  std::string joined_;
};

/// The character set a line of standard error is shown in: the terminal's, as the locale tells.
enum class ShownCharset : std::uint8_t {
  kShiftJis,    ///< Shift_JIS (CP932), and the C locale, which shows the program's Shift_JIS
  kUtf8,        ///< UTF-8
  kEucJp,       ///< EUC-JP
  kOtherBytes,  ///< any other set of one byte a character, whose 0x80 to 0x9F are C1 controls
};

/// Appends `text` to `out` as a name or word in a line of standard error, which then holds no
/// control character, no second line and nothing that turns the line's direction: a byte below
/// 32 or 127, and a byte above 127 that is no part of a character of `charset`, as "\x" and two
/// lowercase hexadecimal digits; in UTF-8 a C1 control and a bidirectional embedding, override
/// or isolate (U+202A to U+202E, U+2066 to U+2069) as "\u" and four (in a Shift_JIS or EUC-JP
/// name, none can stand). Every other byte is kept.
void appendShownWord(std::string& out, std::string_view text, ShownCharset charset);

}  // namespace pirsut

#endif  // PIRSUT_TEXT_SHOWN_TEXT_H_
