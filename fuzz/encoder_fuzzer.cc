// The console's conversion: bytes in pieces, in either encoding, for terminals of several
// character sets, with colour on or off.
//
// Input: one byte of switches, one byte that sets how the rest is cut into pieces, then the
// bytes. Switches: bits 0-1 the terminal (UTF-8, EUC-JP, Shift_JIS, the C locale), bit 2 colour
// off, bit 3 a UTF-8 schedule file's text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "terminal/charset.h"
#include "terminal/console_encoder.h"
#include "text/encoding.h"
#include "text/utf8.h"

namespace {

using pirsut::fuzz::check;

struct Terminal {
  const char* locale;
  const char* codeset;
};
constexpr Terminal kTerminals[] = {{"C.UTF-8", "UTF-8"},
                                   {"ja_JP.eucJP", "EUC-JP"},
                                   {"ja_JP.SJIS", "SHIFT_JIS"},
                                   {"C", "ANSI_X3.4-1968"}};

// Whether `text` holds ESC "[" parameters "m".
bool holdsColourSequence(std::string_view text) {
  for (std::size_t at = text.find("\x1b["); at != std::string_view::npos;
       at = text.find("\x1b[", at + 1)) {
    std::size_t end = at + 2;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == ';')) {
      ++end;
    }
    if (end < text.size() && text[end] == 'm') return true;
  }
  return false;
}

// Whether `text` is whole Shift_JIS characters: ASCII, half-width katakana, and two-byte
// characters whose lead byte has its trail byte.
bool isWholeShiftJis(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80 || pirsut::isShiftJisHalfWidthKatakana(byte)) continue;
    if (!pirsut::isShiftJisLeadByte(byte) || at + 1 == text.size() ||
        !pirsut::isShiftJisTrailByte(static_cast<unsigned char>(text[at + 1]))) {
      return false;
    }
    ++at;
  }
  return true;
}

// What the C library's converter makes of the UTF-8 `piece` for CP932, a character at a time:
// "?" for one it cannot convert and for each byte that starts none.
std::string systemShiftJis(std::string_view piece) {
  static pirsut::CharsetConverter converter;
  static const bool opened = converter.open("CP932", "UTF-8");
  check(opened, "the system converts UTF-8 to CP932");
  std::string out;
  for (std::size_t at = 0; at < piece.size();) {
    const std::size_t length = static_cast<unsigned char>(piece[at]) < 0x80
                                   ? 1
                                   : pirsut::utf8CharacterLength(piece.substr(at));
    if (length == 0) {
      out += '?';
      ++at;
      continue;
    }
    if (!converter.convert(piece.substr(at, length), out)) out += '?';
    at += length;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned switches = data[0];
  const unsigned cut = data[1];
  const std::string_view bytes{reinterpret_cast<const char*>(data) + 2, size - 2};
  const Terminal& terminal = kTerminals[switches & 3u];
  const bool colourOff = (switches & 4u) != 0;
  const auto encoding =
      (switches & 8u) != 0 ? pirsut::TextEncoding::kUtf8 : pirsut::TextEncoding::kShiftJis;

  pirsut::ConsoleEncoder encoder;
  check(encoder.setTarget(terminal.locale, terminal.codeset), "every terminal here converts");
  encoder.setColourOff(colourOff);
  std::string out;
  std::string system;  // what the system's converter gives, for UTF-8 to Shift_JIS
  std::size_t piece = 0;
  for (std::size_t at = 0; at < bytes.size(); ++piece) {
    const std::size_t length = 1 + (piece * cut + cut) % 17;
    encoder.encode(bytes.substr(at, length), encoding, out);
    if ((switches & 3u) >= 2 && encoding == pirsut::TextEncoding::kUtf8) {
      system += systemShiftJis(bytes.substr(at, length));
    }
    at += length;
  }
  encoder.finish(out);

  if ((switches & 3u) == 0) {
    check(pirsut::isValidUtf8(out), "a UTF-8 terminal gets valid UTF-8");
  }
  const bool shiftJisTerminal = (switches & 3u) >= 2;
  if (shiftJisTerminal && encoding == pirsut::TextEncoding::kUtf8) {
    check(isWholeShiftJis(out), "a Shift_JIS terminal, the C locale's too, gets Shift_JIS alone");
    check(colourOff || out == system, "UTF-8 becomes what the system converts it to");
  }
  if ((switches & 3u) == 3 && !colourOff && encoding == pirsut::TextEncoding::kShiftJis) {
    check(out == bytes, "the C locale gets the bytes of Shift_JIS text as they are");
  }
  if (colourOff && (switches & 3u) != 2) {
    check(!holdsColourSequence(out) || holdsColourSequence(bytes),
          "colour off writes no colour sequence of its own");
  }
  return 0;
}
