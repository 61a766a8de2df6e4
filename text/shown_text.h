// Text that came from outside the program (a schedule file, a path, a command-line word), made
// fit to be shown: the terminal that gets it only shows it and is never told to act by it.
#ifndef PIRSUT_TEXT_SHOWN_TEXT_H_
#define PIRSUT_TEXT_SHOWN_TEXT_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace pirsut {

/// Appends `text` to `out` with every escape (byte 27) that does not begin a colour sequence
/// written as the two characters "^[", and the bytes after it as they are. A colour sequence is
/// ESC, '[', any run of digits, ';' and ':', then 'm'. Every other byte is kept, so a text in
/// Shift_JIS or UTF-8 stays in its encoding (27 is neither's second byte of a character).
void appendShownEntry(std::string& out, std::string_view text);

/// Writes what appendShownEntry appends for `text` into `out` and gives its size, when it fits
/// there; `out.size() + 1`, with `out` left in any state, when it does not.
std::size_t writeShownEntry(std::span<char> out, std::string_view text);

/// Shows a text handed over in pieces as appendShownEntry shows it whole: a colour sequence that
/// a piece ends within is held back for the next piece, so that it still colours.
class ShownEntryInPieces {
 public:
  /// Appends to `out` what `piece`, the next of the text, is shown as, but for what is held back.
  void add(std::string& out, std::string_view piece);
  /// Appends what is held back, at the end of the text; the next piece starts another text.
  void finish(std::string& out);

 private:
  std::string held_;
  std::string joined_;
};

/// Appends `text` to `out` with every byte below 32 and byte 127 written as "\x" and two
/// lowercase hexadecimal digits, and every other byte as it is: a name or word in a line of
/// standard error, which then holds no control character and no second line.
void appendShownWord(std::string& out, std::string_view text);

}  // namespace pirsut

#endif  // PIRSUT_TEXT_SHOWN_TEXT_H_
