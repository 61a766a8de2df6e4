// Character encodings: what the console turns the program's bytes into for the terminal at
// hand, and how a schedule file's encoding is told.
#ifndef PIRSUT_TERMINAL_ENCODING_H_
#define PIRSUT_TERMINAL_ENCODING_H_

#include <memory>
#include <string>
#include <string_view>

namespace pirsut {

/// The encoding of bytes handed to the console.
enum class TextEncoding { kShiftJis, kUtf8 };

/// Follows UTF-8 over text given in pieces: whether it is all valid, and whether it holds a
/// character of more than one byte.
class Utf8Scan {
 public:
  void feed(std::string_view bytes);
  /// Valid UTF-8 throughout, with no character left unfinished.
  bool valid() const { return valid_ && pending_ == 0; }
  bool sawMultibyte() const { return multibyte_; }

 private:
  bool valid_ = true;
  bool multibyte_ = false;
  int pending_ = 0;               // continuation bytes still due
  unsigned char lowest_ = 0x80;   // range of the next continuation byte, which rules out
  unsigned char highest_ = 0xbf;  // overlong forms, surrogates and values past U+10FFFF
};

/// Whether a console whose locale is `localeName` with the character set `codeset` shows
/// bytes in `encoding` as they are: the C and POSIX locales show every byte unchanged, and a
/// Shift_JIS console shows Shift_JIS.
bool showsUnchanged(std::string_view localeName, std::string_view codeset, TextEncoding encoding);

/// Turns the bytes written to the console into what its terminal shows: converted to the
/// terminal's character set, and without colour sequences when colour is off. Bytes come in
/// pieces; a character or a sequence split between two pieces is handled whole.
class ConsoleEncoder {
 public:
  ConsoleEncoder();
  ~ConsoleEncoder();

  /// Converts to `codeset` whatever the locale `localeName` does not show unchanged. False,
  /// with nothing converted, when the system cannot convert to `codeset`.
  bool setTarget(std::string_view localeName, std::string_view codeset);

  /// Leaves out the colour and attribute sequences, ESC "[" parameters "m".
  void setColourOff(bool off) { colourOff_ = off; }

  /// Appends to `out` what `bytes`, in `encoding`, become.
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

#endif  // PIRSUT_TERMINAL_ENCODING_H_
