#include "text/utf8_in_shift_jis.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/encoding.h"
#include "text/shift_jis_table.h"
#include "text/utf8.h"

namespace pirsut {
namespace {

constexpr char kUnshowable = '?';

// The Shift_JIS form of a code point as one number: its first byte in the low bits, its second
// (never 0: no trail byte is) in the high bits, or 0 for a form of one byte.
using Form = std::uint16_t;

constexpr Form pairForm(unsigned lead, unsigned trail) {
  return static_cast<Form>(lead | trail << 8);
}

// The bytes that follow a lead byte in a pair, in the order of the rows of kShiftJisCodePoints.
constexpr std::array<unsigned char, kShiftJisTrailCount> kTrails = [] {
  std::array<unsigned char, kShiftJisTrailCount> trails{};
  std::size_t at = 0;
  for (unsigned byte = 0; byte < 256; ++byte) {
    if (isShiftJisTrailByte(static_cast<unsigned char>(byte))) {
      trails[at++] = static_cast<unsigned char>(byte);
    }
  }
  return trails;
}();

constexpr std::array<unsigned char, kShiftJisLeadCount> kLeads = [] {
  std::array<unsigned char, kShiftJisLeadCount> leads{};
  std::size_t at = 0;
  for (unsigned byte = 0; byte < 256; ++byte) {
    if (isShiftJisLeadByte(static_cast<unsigned char>(byte))) {
      leads[at++] = static_cast<unsigned char>(byte);
    }
  }
  return leads;
}();

// Where several pairs give one code point, the one iconv gives it back as: the lower the
// better. JIS X 0208 first, then the NEC row 13 (lead byte 0x87), then the IBM extension (0xFA
// to 0xFC), and its copy that NEC selected (0xED, 0xEE) last.
constexpr int rank(unsigned lead) {
  if (lead == 0x87) return 1;
  if (lead >= 0xfa) return 2;
  if (lead == 0xed || lead == 0xee) return 3;
  return 0;
}

// Characters that iconv converts to CP932 but that no pair gives back: each to its look-alike.
struct OneWay {
  std::uint16_t point;
  Form form;
};
constexpr std::array<OneWay, 9> kOneWay{{
    {0x00a2, pairForm(0x81, 0x91)},  // ¢ as ￠
    {0x00a3, pairForm(0x81, 0x92)},  // £ as ￡
    {0x00a5, 0x5c},                  // ¥ as "\"
    {0x00ac, pairForm(0x81, 0xca)},  // ¬ as ￢
    {0x2014, pairForm(0x81, 0x5c)},  // the em dash as ―
    {0x2016, pairForm(0x81, 0x61)},  // ‖ as ∥
    {0x203e, 0x7e},                  // the overline as "~"
    {0x2212, pairForm(0x81, 0x7c)},  // the minus sign as －
    {0x301c, pairForm(0x81, 0x60)},  // the wave dash as ～
}};

// Every code point below U+10000 whose form is not "?", in pages of 256 code points; a page
// where none has one is page 0, whose forms are all "?".
constexpr std::size_t kPage = 256;

template <typename Each>
constexpr void forEachForm(Each&& each) {
  for (std::size_t lead = 0; lead < kShiftJisLeadCount; ++lead) {
    for (std::size_t trail = 0; trail < kShiftJisTrailCount; ++trail) {
      const std::uint16_t point = kShiftJisCodePoints[lead * kShiftJisTrailCount + trail];
      if (point != 0) each(point, pairForm(kLeads[lead], kTrails[trail]));
    }
  }
  for (unsigned byte = 0xa1; byte <= 0xdf; ++byte) {
    each(static_cast<std::uint16_t>(0xff61 + byte - 0xa1), static_cast<Form>(byte));
  }
  for (const OneWay& oneWay : kOneWay) each(oneWay.point, oneWay.form);
}

// For the high byte of a code point, its page in kForms.
constexpr std::array<std::uint8_t, 256> kPages = [] {
  std::array<bool, 256> used{};
  forEachForm([&used](std::uint16_t point, Form) { used[point >> 8] = true; });
  std::array<std::uint8_t, 256> pages{};
  std::uint8_t next = 1;
  for (std::size_t high = 0; high < pages.size(); ++high) {
    if (used[high]) pages[high] = next++;
  }
  return pages;
}();

constexpr std::size_t kPageCount = [] {
  std::size_t most = 0;
  for (const std::uint8_t page : kPages) most = page > most ? page : most;
  return most + 1;
}();

constexpr std::array<Form, kPageCount* kPage> kForms = [] {
  std::array<Form, kPageCount * kPage> forms{};
  for (Form& form : forms) form = kUnshowable;
  std::array<bool, kPageCount * kPage> given{};
  forEachForm([&forms, &given](std::uint16_t point, Form form) {
    const std::size_t at = kPages[point >> 8] * kPage + (point & 0xff);
    const bool pair = form > 0xff;
    if (!given[at] || (pair && rank(form & 0xffu) < rank(forms[at] & 0xffu))) forms[at] = form;
    given[at] = true;
  });
  return forms;
}();

Form formOf(std::uint32_t point) { return kForms[kPages[point >> 8] * kPage + (point & 0xff)]; }

// The tag characters, which iconv leaves out.
constexpr std::uint32_t kFirstTag = 0xe0000;
constexpr std::uint32_t kLastTag = 0xe007f;

// Converts the character of more than one byte at `in` (one whose length utf8MultibyteLength or
// utf8SequenceLength tells as `length`, 0 for a byte that starts none) to `to`; gives the bytes
// written.
std::size_t convertCharacter(const unsigned char* in, std::size_t length, char* to) {
  std::uint32_t point = 0;
  switch (length) {
    case 2:
      point = (in[0] & 0x1fu) << 6 | (in[1] & 0x3fu);
      break;
    case 3:
      point = (in[0] & 0x0fu) << 12 | (in[1] & 0x3fu) << 6 | (in[2] & 0x3fu);
      break;
    case 4:
      point =
          (in[0] & 0x07u) << 18 | (in[1] & 0x3fu) << 12 | (in[2] & 0x3fu) << 6 | (in[3] & 0x3fu);
      if (point >= kFirstTag && point <= kLastTag) return 0;
      *to = kUnshowable;
      return 1;
    default:
      *to = kUnshowable;
      return 1;
  }
  const Form form = formOf(point);
  to[0] = static_cast<char>(form & 0xff);
  to[1] = static_cast<char>(form >> 8);
  return form > 0xff ? 2 : 1;
}

// Converts the `size` bytes at `in` to `to`, which has room for `size` bytes, and gives the end of
// what it wrote: every step writes no further than the bytes it takes in, eight of ASCII at the
// most.
char* convertInto(const unsigned char* in, std::size_t size, char* to) {
  std::size_t at = 0;
  while (at < size) {
    if (in[at] < 0x80) {
      if (size - at < sizeof(std::uint64_t)) {
        *to++ = static_cast<char>(in[at++]);
        continue;
      }
      // The ASCII before the first byte above 127 of the next eight, copied as all eight.
      std::uint64_t word = 0;
      std::memcpy(&word, in + at, sizeof word);
      std::memcpy(to, &word, sizeof word);
      const std::size_t ascii = asciiBytesAtStart(word & kHighBitsOfWord);
      to += ascii;
      at += ascii;
      continue;
    }
    while (size - at >= sizeof(std::uint32_t) && in[at] >= 0x80) {
      const std::size_t length = utf8MultibyteLength(in + at);
      to += convertCharacter(in + at, length, to);
      at += length == 0 ? 1 : length;
    }
    if (at < size && in[at] >= 0x80 && size - at < sizeof(std::uint32_t)) {
      const std::size_t length = utf8SequenceLength(in + at, size - at);
      to += convertCharacter(in + at, length, to);
      at += length == 0 ? 1 : length;
    }
  }
  return to;
}

// Texts up to this long are converted on the stack when the room given is shorter than they are.
constexpr std::size_t kOnStack = 256;

}  // namespace

void appendUtf8InShiftJis(std::string_view bytes, std::string& out) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t start = out.size();
  out.resize(start + bytes.size());
  char* const first = out.data() + start;
  out.resize(start + static_cast<std::size_t>(convertInto(in, bytes.size(), first) - first));
}

std::size_t writeUtf8InShiftJis(std::string_view bytes, std::span<char> out) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  if (out.size() >= bytes.size()) {
    return static_cast<std::size_t>(convertInto(in, bytes.size(), out.data()) - out.data());
  }
  // The output may still fit, being shorter than the text.
  std::size_t length = 0;
  if (bytes.size() <= kOnStack) {
    std::array<char, kOnStack> converted;  // NOLINT(cppcoreguidelines-pro-type-member-init)
    length = static_cast<std::size_t>(convertInto(in, bytes.size(), converted.data()) -
                                      converted.data());
    if (length <= out.size()) std::memcpy(out.data(), converted.data(), length);
  } else {
    std::string converted;
    appendUtf8InShiftJis(bytes, converted);
    length = converted.size();
    if (length <= out.size()) std::memcpy(out.data(), converted.data(), length);
  }
  return length <= out.size() ? length : out.size() + 1;
}

}  // namespace pirsut
