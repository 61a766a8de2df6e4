// What the console turns the program's bytes into for the terminal at hand.
#ifndef PIRSUT_TERMINAL_CONSOLE_ENCODER_H_
#define PIRSUT_TERMINAL_CONSOLE_ENCODER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "text/encoding.h"
#include "text/shown_text.h"

namespace pirsut {

/// Whether a console whose locale is `localeName` with the character set `codeset` shows
/// bytes in `encoding` as they are: a Shift_JIS console, and one in the C or POSIX locale, show
/// Shift_JIS; UTF-8 text is converted to Shift_JIS (CP932) for them.
bool showsUnchanged(std::string_view localeName, std::string_view codeset, TextEncoding encoding);

/// The character set a locale's name tells, for a locale that is not installed: "UTF-8" for a
/// name whose codeset part (after the ".", before any "@") is UTF-8 or utf8, "EUC-JP" for eucJP,
/// EUC-JP or ujis, "SHIFT_JIS" for SJIS, Shift_JIS, CP932 or PCK, all in any case; empty for
/// any other name, which counts as the C locale.
std::string_view codesetOfLocaleName(std::string_view localeName);

/// What the console makes of a whole text in each encoding, where that takes nothing but the text:
/// by the program's tables, UTF-8 checked, no converter of the system's and nothing held from one
/// text to the next. It holds only what it is set to, so any number of threads may use
/// one at once. A text in an encoding it does not convert is left to the console.
class OutputConversion {
 public:
  /// What becomes of the text of one encoding.
  enum class Form : std::uint8_t {
    kByTheConsole,    ///< not converted here: written in its own encoding, the console converts it
    kAsItIs,          ///< its bytes go out as they are
    kShiftJisInUtf8,  ///< Shift_JIS made UTF-8 by the table, each byte that begins no character
                      ///< U+FFFD
    kValidUtf8,       ///< UTF-8 with each byte that begins no valid character U+FFFD
    kUtf8InShiftJis,  ///< UTF-8 made CP932 by the program's table (appendUtf8InShiftJis)
  };

  /// Converts nothing.
  OutputConversion() = default;
  OutputConversion(Form shiftJis, Form utf8) : shiftJis_(shiftJis), utf8_(utf8) {}

  /// Whether text in `encoding` is converted here.
  bool converts(TextEncoding encoding) const { return formOf(encoding) != Form::kByTheConsole; }
  /// Whether that changes its bytes.
  bool changes(TextEncoding encoding) const {
    return converts(encoding) && formOf(encoding) != Form::kAsItIs;
  }

  /// Appends to `out` what the whole text `text` (no character cut at its end; a Shift_JIS lead
  /// byte there stands alone) in `encoding` becomes as the console writes it, where `converts`.
  void append(std::string_view text, TextEncoding encoding, std::string& out) const;

  /// Writes what `append` appends into `out` and gives its size, when it fits there;
  /// `out.size() + 1`, with `out` left in any state, when it does not.
  std::size_t write(std::string_view text, TextEncoding encoding, std::span<char> out) const;

 private:
  Form formOf(TextEncoding encoding) const {
    return encoding == TextEncoding::kUtf8 ? utf8_ : shiftJis_;
  }

  Form shiftJis_ = Form::kByTheConsole;
  Form utf8_ = Form::kByTheConsole;
};

/// Turns the bytes written to the console into what its terminal shows: converted to the
/// terminal's character set, and without colour sequences when colour is off. Bytes come in
/// pieces; a character or a sequence split between two pieces is handled whole.
class ConsoleEncoder {
 public:
  ConsoleEncoder();
  ~ConsoleEncoder();

  /// Converts to `codeset` whatever the locale `localeName` does not show unchanged; for a console
  /// that shows Shift_JIS unchanged, UTF-8 text to CP932, and a character that CP932 cannot hold
  /// to "?". False, with nothing converted, when the system cannot convert to `codeset`.
  bool setTarget(std::string_view localeName, std::string_view codeset);

  /// Leaves out the colour and attribute sequences, ESC "[" parameters "m".
  void setColourOff(bool off) { colourOff_ = off; }
  bool colourOff() const { return colourOff_; }

  /// The character set the terminal shows text in, as the target tells it: where bytes go out
  /// as they are, Shift_JIS.
  ShownCharset shownCharset() const;

  /// Whether bytes in `encoding` become themselves: `encode` only appends them, whatever came
  /// before, and holds nothing back.
  bool passesUnchanged(TextEncoding encoding) const;

  /// The conversion of whole texts that makes the same bytes as `encode` of each encoding that
  /// needs no converter of the system's; none where colour is left out.
  OutputConversion conversion() const;

  /// Appends to `out` what `bytes`, in `encoding`, become. Pieces of one encoding, cut at
  /// character boundaries (Shift_JIS anywhere), become what they would as one piece, so a caller
  /// may join them; only a target with shift states may leave and take up a state between two.
  void encode(std::string_view bytes, TextEncoding encoding, std::string& out);

  /// Appends to `out` whatever is held back for the next piece, as it stands.
  void finish(std::string& out);

 private:
  struct Converters;

  void encodeShiftJis(std::string_view bytes, std::string& out);
  void encodeUtf8(std::string_view bytes, std::string& out);
  void convertRun(std::string& run, std::string& out);
  void stripColour(std::string_view bytes, std::string& out);

  std::unique_ptr<Converters> converters_;  // none: every byte goes out as it is
  bool colourOff_ = false;
  std::string held_;        // the start of a colour sequence, when colour is off
  std::string leadByte_;    // a Shift_JIS lead byte whose trail byte has not come yet
  std::string uncoloured_;  // scratch, kept to spare allocations
};

}  // namespace pirsut

#endif  // PIRSUT_TERMINAL_CONSOLE_ENCODER_H_
