#include "text/shown_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "text/utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pirsut {
namespace {

constexpr char kEscape = '\x1b';
constexpr char kCaret = '^';
constexpr unsigned char kDelete = 0x7f;
constexpr unsigned char kCaretOffset = 0x40;  // a control byte plus this is its caret letter
// In UTF-8 the C1 controls U+0080 to U+009F are this byte, then 0x80 to 0x9F.
constexpr unsigned char kC1Lead = 0xc2;
constexpr unsigned char kC1First = 0x80;
constexpr unsigned char kC1Last = 0x9f;

bool isC1Form(std::string_view text, std::size_t at) {
  if (at + 1 >= text.size() || static_cast<unsigned char>(text[at]) != kC1Lead) return false;
  const auto second = static_cast<unsigned char>(text[at + 1]);
  return second >= kC1First && second <= kC1Last;
}

// Of every byte, whether it may need to be shown otherwise: a control byte but the tab and the
// line feed, 127, and in UTF-8 the first byte of a C1 control's form.
using LookTable = std::array<bool, 256>;
constexpr LookTable lookTable(TextEncoding encoding) {
  LookTable table{};
  for (std::size_t byte = 0; byte < 0x20; ++byte) table[byte] = byte != '\t' && byte != '\n';
  table[kDelete] = true;
  table[kC1Lead] = encoding == TextEncoding::kUtf8;
  return table;
}
constexpr LookTable kLookShiftJis = lookTable(TextEncoding::kShiftJis);
constexpr LookTable kLookUtf8 = lookTable(TextEncoding::kUtf8);

// Whether the parameters of a colour sequence, between its "[" and its "m", conceal the text:
// one of them is 8, but where it is a colour number, behind 38, 48 or 58 and "5" (one number) or
// "2" (three), or in the form with ":" ("38:5:8").
bool conceals(std::string_view parameters) {
  constexpr int kConceal = 8;
  int colourNumbers = 0;  // still to come
  bool afterColour = false;
  for (;;) {
    const std::size_t end = parameters.find(';');
    const std::string_view parameter = parameters.substr(0, end);
    if (colourNumbers > 0) {
      --colourNumbers;
    } else if (afterColour && (parameter == "5" || parameter == "2")) {
      colourNumbers = parameter == "5" ? 1 : 3;
      afterColour = false;
    } else if (parameter.find(':') == std::string_view::npos) {
      int value = 0;
      for (const char digit : parameter) value = value > 999 ? value : value * 10 + (digit - '0');
      if (value == kConceal) return true;
      afterColour = value == 38 || value == 48 || value == 58;
    } else {
      afterColour = false;
    }
    if (end == std::string_view::npos) return false;
    parameters.remove_prefix(end + 1);
  }
}

// Whether `text`, which starts with an escape, starts with a whole colour sequence that may act.
bool startsWithColour(std::string_view text) {
  if (text.size() < 3 || text[1] != '[') return false;
  for (std::size_t at = 2; at < text.size(); ++at) {
    const char byte = text[at];
    if (byte == 'm') return !conceals(text.substr(2, at - 2));
    if ((byte < '0' || byte > '9') && byte != ';' && byte != ':') return false;
  }
  return false;  // not ended within the text: nothing the terminal would take as colour alone
}

// What the bytes at `at` of `text`, which the look table picks out, are shown as, and how many
// bytes of the text that takes.
struct Shown {
  std::array<char, 3> bytes{};
  std::size_t size = 0;
  std::size_t taken = 1;

  std::string_view view() const { return {bytes.data(), size}; }
};

Shown shownAt(std::string_view text, std::size_t at, TextEncoding encoding) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte == kEscape && startsWithColour(text.substr(at))) return {{kEscape}, 1, 1};
  if (byte == '\r' && at + 1 < text.size() && text[at + 1] == '\n') return {{'\r'}, 1, 1};
  if (byte < 0x20) return {{kCaret, static_cast<char>(byte + kCaretOffset)}, 2, 1};
  if (byte == kDelete) return {{kCaret, '?'}, 2, 1};
  if (encoding == TextEncoding::kUtf8 && isC1Form(text, at)) {
    const auto second = static_cast<unsigned char>(text[at + 1]);
    return {{kCaret, '[', static_cast<char>(second - kCaretOffset)}, 3, 2};
  }
  return {{static_cast<char>(byte)}, 1, 1};
}

// Whether the kBlock bytes at `bytes` hold none that the look table may pick out: none below
// 0x20, no 127, and where `utf8`, no 0xC2. (A tab or a line feed sends the block to the table
// too.)
#if defined(__SSE2__)
constexpr std::size_t kBlock = 16;

bool plainBlock(const char* bytes, bool utf8) {
  __m128i block;
  std::memcpy(&block, bytes, sizeof block);
  const __m128i below = _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(0x1f)), block);
  __m128i found = _mm_or_si128(below, _mm_cmpeq_epi8(block, _mm_set1_epi8(0x7f)));
  if (utf8) {
    found = _mm_or_si128(found, _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(kC1Lead))));
  }
  return _mm_movemask_epi8(found) == 0;
}
#else
constexpr std::size_t kBlock = sizeof(std::uint64_t);

bool plainBlock(const char* bytes, bool utf8) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  const auto holdsZero = [](std::uint64_t each) { return (each - kOnes) & ~each & kHighBits; };
  const std::uint64_t below = (word - kOnes * 0x20) & ~word & kHighBits;
  const std::uint64_t deletes = holdsZero(word ^ (kOnes * kDelete));
  const std::uint64_t c1Leads = utf8 ? holdsZero(word ^ (kOnes * kC1Lead)) : 0;
  return (below | deletes | c1Leads) == 0;
}
#endif

// Whether `text` holds nothing to show otherwise, as most texts do.
bool plainText(std::string_view text, TextEncoding encoding) {
  const bool utf8 = encoding == TextEncoding::kUtf8;
  if (text.size() < kBlock) {
    const LookTable& look = utf8 ? kLookUtf8 : kLookShiftJis;
    for (const char byte : text) {
      if (look[static_cast<unsigned char>(byte)]) return false;
    }
    return true;
  }
  for (std::size_t at = 0; at + kBlock < text.size(); at += kBlock) {
    if (!plainBlock(text.data() + at, utf8)) return false;
  }
  return plainBlock(text.data() + text.size() - kBlock, utf8);
}

// Hands the shown form of `text` to `put` in runs; false as soon as `put` is.
template <typename Put>
bool show(std::string_view text, TextEncoding encoding, Put&& put) {
  const bool utf8 = encoding == TextEncoding::kUtf8;
  const LookTable& look = utf8 ? kLookUtf8 : kLookShiftJis;
  std::size_t plain = 0;
  for (std::size_t at = 0; at < text.size();) {
    // Most texts hold nothing to show otherwise: they are passed over a block at a time, the
    // last block of a longer text taken as its last bytes; a block that may hold something, and
    // a text shorter than a block, are looked at byte by byte.
    const std::size_t end = at + std::min(kBlock, text.size() - at);
    if (text.size() >= kBlock && plainBlock(text.data() + end - kBlock, utf8)) {
      at = end;
      continue;
    }
    while (at < end) {
      if (!look[static_cast<unsigned char>(text[at])]) {
        ++at;
        continue;
      }
      const Shown shown = shownAt(text, at, encoding);
      if (!put(text.substr(plain, at - plain)) || !put(shown.view())) return false;
      at += shown.taken;
      plain = at;
    }
  }
  return put(text.substr(plain));
}

// Where the part of `text` begins that the next piece may change: a carriage return at its end,
// which a line feed may follow, or an escape near its end followed by nothing but "[" and
// digits, ";" or ":", which may still become a colour sequence. Its size when there is none.
std::size_t heldBackFrom(std::string_view text) {
  constexpr std::size_t kLongestHeld = 256;
  if (!text.empty() && text.back() == '\r') return text.size() - 1;
  const std::size_t escape = text.rfind(kEscape);
  if (escape == std::string_view::npos || text.size() - escape > kLongestHeld) return text.size();
  const std::string_view rest = text.substr(escape + 1);
  if (rest.empty()) return escape;
  if (rest[0] != '[') return text.size();
  const bool open = rest.find_first_not_of("0123456789;:", 1) == std::string_view::npos;
  return open ? escape : text.size();
}

}  // namespace

void ShownEntryInPieces::add(std::string& out, std::string_view piece, TextEncoding encoding) {
  joined_.assign(held_);
  joined_.append(piece);
  const std::string_view shown = joined_;
  const std::size_t start = heldBackFrom(shown);
  held_.assign(shown.substr(start));
  appendShownEntry(out, shown.substr(0, start), encoding);
}

void ShownEntryInPieces::finish(std::string& out, TextEncoding encoding) {
  appendShownEntry(out, held_, encoding);
  held_.clear();
}

void appendShownEntry(std::string& out, std::string_view text, TextEncoding encoding) {
  show(text, encoding, [&out](std::string_view run) {
    out.append(run);
    return true;
  });
}

std::size_t writeShownEntry(std::span<char> out, std::string_view text, TextEncoding encoding) {
  if (text.size() <= out.size() && plainText(text, encoding)) {
    if (!text.empty()) std::memcpy(out.data(), text.data(), text.size());
    return text.size();
  }
  std::size_t written = 0;
  const bool fits = show(text, encoding, [&out, &written](std::string_view run) {
    if (out.size() - written < run.size()) return false;
    if (!run.empty()) std::memcpy(out.data() + written, run.data(), run.size());
    written += run.size();
    return true;
  });
  return fits ? written : out.size() + 1;
}

namespace {

constexpr std::string_view kHexDigits = "0123456789abcdef";

void appendHexByte(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0xf];
}

bool inRange(unsigned char byte, unsigned char first, unsigned char last) {
  return byte >= first && byte <= last;
}

// The length of the character of `charset` that `text` starts with, a byte above 127 first; 0
// when it starts with none.
std::size_t wordCharacterLength(std::string_view text, ShownCharset charset) {
  const auto byte = [&text](std::size_t at) -> unsigned char {
    return at < text.size() ? static_cast<unsigned char>(text[at]) : 0;
  };
  switch (charset) {
    case ShownCharset::kUtf8:
      return utf8CharacterLength(text);
    case ShownCharset::kShiftJis:
      if (isShiftJisHalfWidthKatakana(byte(0))) return 1;
      return isShiftJisLeadByte(byte(0)) && isShiftJisTrailByte(byte(1)) ? 2 : 0;
    case ShownCharset::kEucJp: {
      constexpr unsigned char kKanaShift = 0x8e;  // a half-width katakana follows
      constexpr unsigned char kThirdSet = 0x8f;   // two bytes of JIS X 0212 follow
      const auto row = [&byte](std::size_t at) { return inRange(byte(at), 0xa1, 0xfe); };
      if (byte(0) == kKanaShift) return inRange(byte(1), 0xa1, 0xdf) ? 2 : 0;
      if (byte(0) == kThirdSet) return row(1) && row(2) ? 3 : 0;
      return row(0) && row(1) ? 2 : 0;
    }
    case ShownCharset::kOtherBytes:
      break;
  }
  return byte(0) >= 0xa0 ? 1 : 0;
}

// The code point of the valid UTF-8 character of two or three bytes at the start of `character`.
std::uint32_t codePoint(std::string_view character) {
  const auto byte = [&character](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(character[at]));
  };
  if (character.size() == 2) return ((byte(0) & 0x1f) << 6) | (byte(1) & 0x3f);
  return ((byte(0) & 0x0f) << 12) | ((byte(1) & 0x3f) << 6) | (byte(2) & 0x3f);
}

// A C1 control, or a character that embeds, overrides or isolates a direction of writing.
bool turnsTheLine(std::uint32_t point) {
  return (point >= 0x80 && point <= 0x9f) || (point >= 0x202a && point <= 0x202e) ||
         (point >= 0x2066 && point <= 0x2069);
}

}  // namespace

void appendShownWord(std::string& out, std::string_view text, ShownCharset charset) {
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x20 && byte < kDelete) {
      out += text[at++];
      continue;
    }
    const std::size_t length = byte < 0x80 ? 0 : wordCharacterLength(text.substr(at), charset);
    if (length == 0) {
      appendHexByte(out, byte);
      ++at;
      continue;
    }
    const std::string_view character = text.substr(at, length);
    at += length;
    if (charset == ShownCharset::kUtf8 && length <= 3 && turnsTheLine(codePoint(character))) {
      const std::uint32_t point = codePoint(character);
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHexDigits[(point >> shift) & 0xf];
      continue;
    }
    out.append(character);
  }
}

}  // namespace pirsut
