#include "terminal/console_encoder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "terminal/charset.h"
#include "text/shift_jis.h"
#include "text/utf8.h"
#include "text/utf8_in_shift_jis.h"

namespace pirsut {
namespace {

constexpr char kEscape = '\x1b';
constexpr std::string_view kUnshowable = "?";

// Whether UTF-8 becomes CP932 by the program's own table: where the system's converter is the
// GNU C library's, whose bytes the table gives for every code point. Elsewhere the system's
// converter decides, as it did before the table (others take other look-alikes, or none).
#if defined(__GLIBC__)
constexpr bool kCp932ByTable = true;
#else
constexpr bool kCp932ByTable = false;
#endif

// Character set names compared as the C library's converters do: case and "-" or "_" aside.
std::string canonical(std::string_view name) {
  std::string result;
  for (const char c : name) {
    if (c != '-' && c != '_')
      result += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return result;
}

bool isShiftJisCodeset(std::string_view codeset) {
  static constexpr std::array<std::string_view, 6> kNames{"SHIFTJIS",   "SJIS",    "CP932",
                                                          "WINDOWS31J", "MSKANJI", "CSSHIFTJIS"};
  return std::find(kNames.begin(), kNames.end(), canonical(codeset)) != kNames.end();
}

bool isUtf8Codeset(std::string_view codeset) { return canonical(codeset) == "UTF8"; }

bool sameLetters(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) ==
           std::toupper(static_cast<unsigned char>(y));
  });
}

// Writes `bytes` at `to` in `out` where they fit there.
bool put(std::span<char> out, std::size_t& to, std::string_view bytes) {
  if (out.size() - to < bytes.size()) return false;
  std::memcpy(out.data() + to, bytes.data(), bytes.size());
  to += bytes.size();
  return true;
}

// What appendValidUtf8 appends, written into `out`.
std::size_t writeValidUtf8(std::string_view text, std::span<char> out) {
  std::size_t to = 0;
  while (!text.empty()) {
    const std::size_t valid = endOfValidUtf8(text);
    if (!put(out, to, text.substr(0, valid))) return out.size() + 1;
    text.remove_prefix(valid);
    if (!text.empty()) {
      if (!put(out, to, kReplacementCharacter)) return out.size() + 1;
      text.remove_prefix(1);
    }
  }
  return to;
}

}  // namespace

void OutputConversion::append(std::string_view text, TextEncoding encoding,
                              std::string& out) const {
  switch (formOf(encoding)) {
    case Form::kByTheConsole:
    case Form::kAsItIs:
      out.append(text);
      break;
    case Form::kShiftJisInUtf8:
      if (appendShiftJisInUtf8(text, out) < text.size()) out += kReplacementCharacter;
      break;
    case Form::kValidUtf8:
      appendValidUtf8(text, out);
      break;
    case Form::kUtf8InShiftJis:
      appendUtf8InShiftJis(text, out);
      break;
  }
}

std::size_t OutputConversion::write(std::string_view text, TextEncoding encoding,
                                    std::span<char> out) const {
  switch (formOf(encoding)) {
    case Form::kByTheConsole:
    case Form::kAsItIs:
      break;
    case Form::kShiftJisInUtf8: {
      std::size_t taken = 0;
      std::size_t to = writeShiftJisInUtf8(text, out, taken);
      // a lead byte at the end, without its trail byte
      if (to <= out.size() && taken < text.size() && !put(out, to, kReplacementCharacter)) {
        return out.size() + 1;
      }
      return to;
    }
    case Form::kValidUtf8:
      return writeValidUtf8(text, out);
    case Form::kUtf8InShiftJis:
      return writeUtf8InShiftJis(text, out);
  }
  std::size_t to = 0;
  return put(out, to, text) ? to : out.size() + 1;
}

std::string_view codesetOfLocaleName(std::string_view localeName) {
  const std::size_t dot = localeName.find('.');
  if (dot == std::string_view::npos) return {};
  std::string_view part = localeName.substr(dot + 1);
  part = part.substr(0, part.find('@'));  // a modifier, as in sr_RS.UTF-8@latin
  struct Name {
    std::string_view part;
    std::string_view codeset;
  };
  static constexpr std::array<Name, 9> kNames{{{"UTF-8", "UTF-8"},
                                               {"utf8", "UTF-8"},
                                               {"eucJP", "EUC-JP"},
                                               {"EUC-JP", "EUC-JP"},
                                               {"ujis", "EUC-JP"},
                                               {"SJIS", "SHIFT_JIS"},
                                               {"Shift_JIS", "SHIFT_JIS"},
                                               {"CP932", "SHIFT_JIS"},
                                               {"PCK", "SHIFT_JIS"}}};
  for (const Name& name : kNames) {
    if (sameLetters(part, name.part)) return name.codeset;
  }
  return {};
}

bool showsUnchanged(std::string_view localeName, std::string_view codeset, TextEncoding encoding) {
  const bool cLocale = localeName == "C" || localeName == "POSIX";
  return encoding == TextEncoding::kShiftJis && (cLocale || isShiftJisCodeset(codeset));
}

struct ConsoleEncoder::Converters {
  bool shiftJisUnchanged = false;
  bool targetIsUtf8 = false;
  std::string target;         // the character set converted to
  CharsetConverter toTarget;  // from UTF-8, unless the target is UTF-8
  std::string replacement;    // U+FFFD as the target shows it, or "?"
  bool tried = false;
  bool ready = false;

  // Opens the converter to the target, once: false when the system has none.
  bool open() {
    if (tried) return ready;
    tried = true;
    if (!targetIsUtf8 && !toTarget.open(target.c_str(), "UTF-8")) return false;
    if (targetIsUtf8 || !toTarget.convert(kReplacementCharacter, replacement)) {
      replacement = targetIsUtf8 ? kReplacementCharacter : kUnshowable;
    }
    ready = true;
    return true;
  }
};

ConsoleEncoder::ConsoleEncoder() = default;
ConsoleEncoder::~ConsoleEncoder() = default;

bool ConsoleEncoder::setTarget(std::string_view localeName, std::string_view codeset) {
  converters_.reset();
  auto converters = std::make_unique<Converters>();
  converters->shiftJisUnchanged = showsUnchanged(localeName, codeset, TextEncoding::kShiftJis);
  converters->targetIsUtf8 = isUtf8Codeset(codeset);
  // An output that shows Shift_JIS as it is (the C locale's too) gets UTF-8 entries in Shift_JIS
  // as well, so that it holds one encoding: in CP932, the form the program's own texts are in.
  // Its converter, where the program's table does not stand in for it (encodeUtf8), is opened at
  // the first UTF-8 text, since most runs of such an output have none and the system's converter
  // costs more to load than the rest of a short run.
  converters->target = converters->shiftJisUnchanged ? "CP932" : codeset;
  if (!converters->shiftJisUnchanged && !converters->open()) return false;
  converters_ = std::move(converters);
  return true;
}

ShownCharset ConsoleEncoder::shownCharset() const {
  if (converters_ == nullptr || converters_->shiftJisUnchanged) return ShownCharset::kShiftJis;
  if (converters_->targetIsUtf8) return ShownCharset::kUtf8;
  return canonical(converters_->target) == "EUCJP" ? ShownCharset::kEucJp
                                                   : ShownCharset::kOtherBytes;
}

OutputConversion ConsoleEncoder::conversion() const {
  using Form = OutputConversion::Form;
  if (colourOff_) return {};
  if (converters_ == nullptr) return {Form::kAsItIs, Form::kAsItIs};
  const Converters& c = *converters_;
  const Form shiftJis = c.shiftJisUnchanged ? Form::kAsItIs
                        : c.targetIsUtf8    ? Form::kShiftJisInUtf8
                                            : Form::kByTheConsole;
  // In the order encodeUtf8 takes them.
  const Form utf8 = kCp932ByTable && c.shiftJisUnchanged ? Form::kUtf8InShiftJis
                    : c.targetIsUtf8                     ? Form::kValidUtf8
                                                         : Form::kByTheConsole;
  return {shiftJis, utf8};
}

bool ConsoleEncoder::passesUnchanged(TextEncoding encoding) const {
  if (colourOff_) return false;
  return converters_ == nullptr ||
         (encoding == TextEncoding::kShiftJis && converters_->shiftJisUnchanged);
}

void ConsoleEncoder::encode(std::string_view bytes, TextEncoding encoding, std::string& out) {
  if (colourOff_) {
    uncoloured_.clear();
    stripColour(bytes, uncoloured_);
    bytes = uncoloured_;
  }
  if (converters_ == nullptr) {
    out.append(bytes);
  } else if (encoding == TextEncoding::kShiftJis) {
    if (converters_->shiftJisUnchanged) {
      out.append(bytes);
    } else {
      encodeShiftJis(bytes, out);
    }
  } else {
    if (!leadByte_.empty()) {  // a Shift_JIS piece ended in half a character
      leadByte_.clear();
      out += converters_->replacement;
    }
    encodeUtf8(bytes, out);
  }
}

void ConsoleEncoder::finish(std::string& out) {
  out += held_;
  held_.clear();
  if (!leadByte_.empty()) {
    out += converters_->replacement;
    leadByte_.clear();
  }
}

// ASCII goes out as it is, escape sequences and the bytes 5C and 7E included. Shift_JIS becomes
// UTF-8 by the table of text/shift_jis.h; for any other target, runs of other characters are
// converted from there together.
void ConsoleEncoder::encodeShiftJis(std::string_view bytes, std::string& out) {
  if (converters_->targetIsUtf8) {
    if (!leadByte_.empty() && !bytes.empty()) {
      if (isShiftJisTrailByte(static_cast<unsigned char>(bytes[0]))) {
        const char pair[] = {leadByte_[0], bytes[0]};
        appendShiftJisInUtf8({pair, sizeof pair}, out);
        bytes.remove_prefix(1);
      } else {
        out += converters_->replacement;
      }
      leadByte_.clear();
    }
    if (appendShiftJisInUtf8(bytes, out) < bytes.size()) leadByte_ = bytes.back();
    return;
  }
  std::string run;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (!leadByte_.empty()) {
      const std::string lead = std::move(leadByte_);
      leadByte_.clear();
      if (isShiftJisTrailByte(byte)) {
        run += lead;
        run += c;
        continue;
      }
      convertRun(run, out);
      out += converters_->replacement;
    }
    if (byte < 0x80) {
      convertRun(run, out);
      out += c;
    } else if (isShiftJisLeadByte(byte)) {
      leadByte_ = c;
    } else if (isShiftJisHalfWidthKatakana(byte)) {
      run += c;
    } else {
      convertRun(run, out);
      out += converters_->replacement;
    }
  }
  convertRun(run, out);
}

// Converts a run of whole Shift_JIS characters to a target other than UTF-8: in one go when
// every one of them converts, else one by one, each that CP932 gives no character becoming the
// replacement character and each that the target cannot show becoming "?".
void ConsoleEncoder::convertRun(std::string& run, std::string& out) {
  if (run.empty()) return;
  Converters& c = *converters_;
  std::string utf8;
  bool whole = true;
  for (std::size_t at = 0; at < run.size();) {
    const std::size_t length = isShiftJisLeadByte(static_cast<unsigned char>(run[at])) ? 2 : 1;
    const std::string_view character = shiftJisCharacterInUtf8(run.substr(at, length));
    whole = whole && !character.empty();
    utf8 += character;
    at += length;
  }
  if (whole && c.toTarget.convert(utf8, out)) {
    run.clear();
    return;
  }
  for (std::size_t at = 0; at < run.size();) {
    const std::size_t length = isShiftJisLeadByte(static_cast<unsigned char>(run[at])) ? 2 : 1;
    const std::string_view character = shiftJisCharacterInUtf8(run.substr(at, length));
    if (character.empty()) {
      out += c.replacement;
    } else if (!c.toTarget.convert(character, out)) {
      out += kUnshowable;
    }
    at += length;
  }
  run.clear();
}

// Valid UTF-8 goes out as it is to a UTF-8 terminal, converted to any other; a byte that
// begins no valid character becomes the replacement character, so the output stays valid. To
// CP932, where the system is the GNU C library, by the program's own table, which gives what its
// converter gives ("?" for both a character CP932 cannot hold and the replacement character)
// many times faster.
void ConsoleEncoder::encodeUtf8(std::string_view bytes, std::string& out) {
  Converters& c = *converters_;
  if (kCp932ByTable && c.shiftJisUnchanged) {
    appendUtf8InShiftJis(bytes, out);
    return;
  }
  if (!c.open()) {  // as when no converter could be had at all: every byte as it is
    out.append(bytes);
    return;
  }
  if (c.targetIsUtf8) {
    appendValidUtf8(bytes, out, c.replacement);
    return;
  }
  while (!bytes.empty()) {
    const std::size_t valid = endOfValidUtf8(bytes);
    const std::string_view text = bytes.substr(0, valid);
    if (!c.toTarget.convert(text, out)) {
      for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8CharacterLength(text.substr(at));
        if (!c.toTarget.convert(text.substr(at, length), out)) out += kUnshowable;
        at += length;
      }
    }
    bytes.remove_prefix(valid);
    if (!bytes.empty()) {
      out += c.replacement;
      bytes.remove_prefix(1);
    }
  }
}

void ConsoleEncoder::stripColour(std::string_view bytes, std::string& out) {
  for (const char c : bytes) {
    if (held_.empty()) {
      if (c == kEscape) {
        held_ = c;
      } else {
        out += c;
      }
      continue;
    }
    const bool parameter = held_.size() >= 2 && ((c >= '0' && c <= '9') || c == ';');
    if ((held_.size() == 1 && c == '[') || parameter) {
      held_ += c;
    } else if (held_.size() >= 2 && c == 'm') {
      held_.clear();  // a whole colour sequence: left out
    } else {
      out += held_;
      held_.clear();
      if (c == kEscape) {
        held_ = c;
      } else {
        out += c;
      }
    }
  }
}

}  // namespace pirsut
