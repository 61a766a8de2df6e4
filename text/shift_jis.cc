#include "text/shift_jis.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "text/encoding.h"
#include "text/shift_jis_table.h"
#include "text/utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The steps of the conversion are inlined into its loops, where GCC and clang would otherwise
// leave them as calls.
#if defined(__GNUC__)
#define PIRSUT_ALWAYS_INLINE [[gnu::always_inline]] inline  // NOLINT(cppcoreguidelines-macro-usage)
#else
#define PIRSUT_ALWAYS_INLINE inline  // NOLINT(cppcoreguidelines-macro-usage)
#endif

namespace pirsut {
namespace {

// The UTF-8 bytes of a character, up to three, with their count in the fourth byte. Every form
// is copied as four bytes and the output moves on by the count: no branch on the length.
using Form = std::array<char, 4>;
constexpr unsigned char kLengthBits = 0x07;
constexpr unsigned char kNoCharacter = 0x80;  // with the count: U+FFFD stands for no character

constexpr Form formOf(std::uint32_t point) {
  if (point < 0x80) return {static_cast<char>(point), 0, 0, 1};
  if (point < 0x800) {
    return {static_cast<char>(0xc0 | (point >> 6)), static_cast<char>(0x80 | (point & 0x3f)), 0, 2};
  }
  return {static_cast<char>(0xe0 | (point >> 12)), static_cast<char>(0x80 | ((point >> 6) & 0x3f)),
          static_cast<char>(0x80 | (point & 0x3f)), 3};
}

constexpr Form kReplacementForm{kReplacementCharacter[0], kReplacementCharacter[1],
                                kReplacementCharacter[2], static_cast<char>(3 | kNoCharacter)};

// Every form in one table: the byte 0 to 255 first (ASCII, the half-width katakana from U+FF61
// on, U+FFFD for every other byte, the lead bytes included), then every pair of a lead byte and a
// trail byte, a row of trail bytes for each lead byte.
constexpr std::size_t kPairsStart = 256;
constexpr std::array<Form, kPairsStart + kShiftJisCodePoints.size()> kForms = [] {
  std::array<Form, kPairsStart + kShiftJisCodePoints.size()> forms{};
  for (std::size_t byte = 0; byte < kPairsStart; ++byte) {
    const auto b = static_cast<unsigned char>(byte);
    forms[byte] = b < 0x80                         ? formOf(b)
                  : isShiftJisHalfWidthKatakana(b) ? formOf(0xff61u + b - 0xa1u)
                                                   : kReplacementForm;
  }
  for (std::size_t i = 0; i < kShiftJisCodePoints.size(); ++i) {
    const std::uint16_t point = kShiftJisCodePoints[i];
    forms[kPairsStart + i] = point == 0 ? kReplacementForm : formOf(point);
  }
  return forms;
}();

// For a lead byte, where its row starts in kForms, less one; kNoPair for any other byte.
constexpr std::uint32_t kNoPair = 0x10000;
constexpr std::array<std::uint32_t, 256> kRows = [] {
  std::array<std::uint32_t, 256> rows{};
  std::uint32_t row = kPairsStart - 1;
  for (std::size_t byte = 0; byte < rows.size(); ++byte) {
    rows[byte] = kNoPair;
    if (!isShiftJisLeadByte(static_cast<unsigned char>(byte))) continue;
    rows[byte] = row;
    row += kShiftJisTrailCount;
  }
  return rows;
}();

// For a trail byte, its place in a row, counted from 1; kNoPair for any other byte. A lead byte
// and the next byte make a pair when the sum of the two is below kNoPair, and the sum is where
// the pair's form is.
constexpr std::array<std::uint32_t, 256> kColumns = [] {
  std::array<std::uint32_t, 256> columns{};
  std::uint32_t column = 0;
  for (std::size_t byte = 0; byte < columns.size(); ++byte) {
    columns[byte] = isShiftJisTrailByte(static_cast<unsigned char>(byte)) ? ++column : kNoPair;
  }
  return columns;
}();

static_assert(kRows[0xfc] + 1 + kShiftJisTrailCount == kForms.size());
static_assert(kColumns[0xfc] == kShiftJisTrailCount);

// Where a conversion is: the next byte in and the next byte out.
struct Place {
  std::size_t at;  // in
  char* to;        // out
};

// Converts the text of `size` bytes from `at` to `to` up to `chunkEnd` (or up to three bytes past
// it, the end of two pairs), and says where it stopped: before the last byte of the text at the
// latest. Eight bytes of ASCII at a time, then the characters up to the next ASCII one by one,
// each as the four bytes of its form from one table, the output moving on by the form's length,
// two pairs at a time where they come in twos. Writes up to eight bytes past the output.
PIRSUT_ALWAYS_INLINE Place convertChunk(const unsigned char* in, std::size_t size,
                                        std::size_t chunkEnd, std::size_t at, char* to) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  while (at < chunkEnd && at + 1 < size) {
    if (size - at >= sizeof(std::uint64_t)) {
      // The ASCII before the first byte above 127 of the next eight, copied as all eight.
      std::uint64_t word = 0;
      std::memcpy(&word, in + at, sizeof word);
      std::memcpy(to, &word, sizeof word);
      const std::uint64_t high = word & kHighBits;
      if (high == 0) {
        to += sizeof word;
        at += sizeof word;
        continue;
      }
      const std::size_t ascii = asciiBytesAtStart(high);
      to += ascii;
      at += ascii;
    } else if (in[at] < 0x80) {
      *to++ = static_cast<char>(in[at++]);
      continue;
    }
    while (at < chunkEnd && at + 1 < size && in[at] >= 0x80) {
      // Two pairs in a row, the common case of Japanese text, in one step.
      if (size - at >= 4) {
        const std::uint32_t pair = kRows[in[at]] + kColumns[in[at + 1]];
        const std::uint32_t next = kRows[in[at + 2]] + kColumns[in[at + 3]];
        if ((pair | next) < kNoPair) {
          const Form form = kForms[pair];
          const Form nextForm = kForms[next];
          std::memcpy(to, form.data(), form.size());
          to += form[3] & kLengthBits;
          std::memcpy(to, nextForm.data(), nextForm.size());
          to += nextForm[3] & kLengthBits;
          at += 4;
          continue;
        }
      }
      const unsigned char byte = in[at];
      const std::uint32_t pair = kRows[byte] + kColumns[in[at + 1]];
      Form form;
      if (pair < kNoPair) {
        form = kForms[pair];
        at += 2;
      } else {
        form = kForms[byte];
        ++at;
      }
      std::memcpy(to, form.data(), form.size());
      to += form[3] & kLengthBits;
    }
  }
  return {at, to};
}

// The last byte, after all others: a lead byte waits for its trail byte, which may come with the
// next piece.
std::size_t appendLastByte(const unsigned char* in, std::size_t size, std::size_t at,
                           std::string& out) {
  if (at + 1 == size && kRows[in[at]] == kNoPair) {
    const Form& form = kForms[in[at]];
    out.append(form.data(), static_cast<std::size_t>(form[3] & kLengthBits));
    ++at;
  }
  return at;
}

constexpr std::size_t kChunk = 1024;  // bytes in
constexpr std::size_t kChunkRoom = 3 * (kChunk + 3) + sizeof(std::uint64_t);

#if defined(__SSE2__)
// The form of the character that begins with a byte above ASCII and the byte after it, as one
// 32-bit word: a pair's form where the two make a pair, else the first byte's. Indexed by the
// low seven bits of the first byte and the second byte, as a big-endian number. The word holds the
// form's bytes from the low byte up, then the count of bytes out from bit 24.
constexpr unsigned kOutShift = 24;
constexpr std::uint32_t kOutBits = kLengthBits;
constexpr bool kLittle = std::endian::native == std::endian::little;

constexpr std::uint32_t wordOf(const Form& form) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(form[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(form[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(form[2])) << 16 |
         static_cast<std::uint32_t>(form[3] & kLengthBits) << kOutShift;
}

// Every form of kForms as a word, so that kHighForms is made in few enough steps for a compiler.
constexpr std::array<std::uint32_t, kForms.size()> kFormWords = [] {
  std::array<std::uint32_t, kForms.size()> words{};
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = wordOf(kForms[i]);
  return words;
}();

constexpr std::array<std::uint32_t, 0x8000> kHighForms = [] {
  std::array<std::uint32_t, 0x8000> forms{};
  std::uint32_t* form = forms.data();
  for (std::uint32_t first = 0x80; first < 0x100; ++first) {
    const std::uint32_t row = kRows[first];
    const std::uint32_t single = kFormWords[first];
    for (const std::uint32_t column : kColumns) {
      const std::uint32_t pair = row + column;
      *form++ = pair < kNoPair ? kFormWords[pair] : single;
    }
  }
  return forms;
}();

// The form of the character that begins at `from` with a byte above ASCII (for any other byte,
// some form), whose next byte is read too.
std::uint32_t formAt(const unsigned char* from) {
  std::uint16_t two = 0;
  std::memcpy(&two, from, sizeof two);
  if constexpr (kLittle) two = std::rotl(two, 8);  // the first byte high
  return kHighForms[two & 0x7fffu];
}

// Writes the form `form` at `to`, and a fourth byte to be written over, and returns its end.
char* put(char* to, std::uint32_t form) {
  if constexpr (kLittle) {
    std::memcpy(to, &form, sizeof form);
  } else {
    const char bytes[] = {static_cast<char>(form), static_cast<char>(form >> 8),
                          static_cast<char>(form >> 16), 0};
    std::memcpy(to, bytes, sizeof bytes);
  }
  return to + ((form >> kOutShift) & kOutBits);
}

// A step over the 32 bytes from `at`, where a character begins: its ASCII up to the first byte
// above 127, then up to six pairs, then a byte above 127 that begins no pair, each as far as it
// goes, with no branch on the bytes: how far the step goes is found from the kinds of the 32 bytes
// alone, so that the next step need not wait for the forms. Reads up to 46 bytes; writes up to
// 64 bytes past `to`, of which those past the output are written over later.
constexpr std::size_t kStepReach = 64;
constexpr std::size_t kStepPairs = 6;

std::uint64_t maskOf(__m128i bytes) {
  return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(bytes)));
}

struct Kinds {
  std::uint64_t high;   // above 127
  std::uint64_t lead;   // a lead byte
  std::uint64_t trail;  // a trail byte
};

Kinds kindsOf(__m128i bytes) {
  const __m128i lead =  // 81 to 9F and E0 to FC are A1 to DC after flipping 0x20
      _mm_cmplt_epi8(_mm_sub_epi8(_mm_xor_si128(bytes, _mm_set1_epi8(0x20)), _mm_set1_epi8(0x21)),
                     _mm_set1_epi8(-68));
  const __m128i trail =  // 40 to FC but 7F
      _mm_andnot_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7f)),
                       _mm_cmplt_epi8(_mm_add_epi8(bytes, _mm_set1_epi8(0x40)), _mm_set1_epi8(61)));
  return {maskOf(bytes), maskOf(lead), maskOf(trail)};
}

PIRSUT_ALWAYS_INLINE Place step(const unsigned char* in, Place place) {
  const unsigned char* from = in + place.at;
  char* const to = place.to;
  __m128i low;
  __m128i high;
  std::memcpy(&low, from, sizeof low);
  std::memcpy(&high, from + sizeof low, sizeof high);
  std::memcpy(to, &low, sizeof low);
  std::memcpy(to + sizeof low, &high, sizeof high);
  const Kinds first = kindsOf(low);
  const Kinds second = kindsOf(high);
  const std::uint64_t above = first.high | second.high << 16;
  const std::uint64_t pairs = (first.lead | second.lead << 16) &
                              ((first.trail | second.trail << 16) >> 1);  // none at byte 31
  const auto ascii = static_cast<unsigned>(std::countr_zero(above | std::uint64_t{1} << 32));
  const std::uint64_t noPair = ~(pairs >> ascii) & 0x5555555555555555u;
  const unsigned counted = static_cast<unsigned>(std::countr_zero(noPair)) / 2;
  const unsigned count = counted < kStepPairs ? counted : kStepPairs;
  char* ends[kStepPairs + 1];
  ends[0] = to + ascii;
#pragma GCC unroll 6
  for (std::size_t i = 0; i < kStepPairs; ++i) {
    ends[i + 1] = put(ends[i], formAt(from + ascii + 2 * i));
  }
  char* const afterPairs = ends[count];
  // The byte after the pairs, when it is above 127 and begins none: its next byte is in the 32.
  const unsigned next = ascii + 2 * count;
  const auto single = static_cast<unsigned>(((above & 0x7fffffffu) >> next) & 1) &
                      static_cast<unsigned>(counted < kStepPairs);
  char* const afterSingle = put(afterPairs, formAt(from + next));
  return {place.at + next + single, single != 0 ? afterSingle : afterPairs};
}
// Room past the output of each part for what is written past it and written over.
constexpr std::size_t kSpill = 64;

// Texts this long are converted as two parts in turns, so that the steps of each part, which
// must wait for the step before, overlap those of the other.
constexpr std::size_t kTwoParts = 512;
// How far from the middle a byte below 0x40 is looked for: it is no part of a pair, and a
// character begins after it.
constexpr std::size_t kSplitSearch = 256;

std::size_t splitOf(const unsigned char* in, std::size_t size) {
  if (size < kTwoParts) return size;
  for (std::size_t at = size / 2; at < size / 2 + kSplitSearch; ++at) {
    if (in[at] < 0x40) return at + 1;
  }
  return size;
}
#endif

std::string_view view(const Form& form) {
  if ((static_cast<unsigned char>(form[3]) & kNoCharacter) != 0) return {};
  return {form.data(), static_cast<std::size_t>(form[3] & kLengthBits)};
}

#if defined(__SSE2__)
// Converts `bytes` in two parts in turns, the second from `split`, straight into `out`, grown
// first by the most it can take.
std::size_t appendInTwoParts(std::string_view bytes, std::size_t split, std::string& out) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  const std::size_t start = out.size();
  out.resize(start + 3 * size + 2 * kSpill);
  Place first{0, out.data() + start};
  char* const secondStart = first.to + 3 * split + kSpill;
  Place second{split, secondStart};
  while (first.at + kStepReach <= split && second.at + kStepReach <= size) {
    first = step(in, first);
    second = step(in, second);
  }
  while (first.at + kStepReach <= split) first = step(in, first);
  while (second.at + kStepReach <= size) second = step(in, second);
  // The rest of each: the first ends after a byte below 0x40, so with its last character.
  first = convertChunk(in, split, split, first.at, first.to);
  if (first.at + 1 == split) *first.to++ = static_cast<char>(in[split - 1]);  // below 0x40
  second = convertChunk(in, size, size, second.at, second.to);
  const auto length = static_cast<std::size_t>(second.to - secondStart);
  std::memmove(first.to, secondStart, length);
  out.resize(static_cast<std::size_t>(first.to + length - out.data()));
  return appendLastByte(in, size, second.at, out);
}
#endif

}  // namespace

std::string_view shiftJisCharacterInUtf8(std::string_view character) {
  if (character.size() == 1) {
    const auto byte = static_cast<unsigned char>(character[0]);
    return kRows[byte] != kNoPair ? std::string_view{} : view(kForms[byte]);
  }
  if (character.size() != 2) return {};
  const std::uint32_t pair = kRows[static_cast<unsigned char>(character[0])] +
                             kColumns[static_cast<unsigned char>(character[1])];
  return pair < kNoPair ? view(kForms[pair]) : std::string_view{};
}

std::size_t writeShiftJisInUtf8(std::string_view bytes, std::span<char> out, std::size_t& taken) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  std::size_t at = 0;
  std::size_t to = 0;
  // Straight into `out` where it has room for the most the text can become and what is written
  // past it; else through a buffer a chunk at a time.
  if (out.size() >= 3 * size + sizeof(std::uint64_t)) {
    const Place end = convertChunk(in, size, size, 0, out.data());
    at = end.at;
    to = static_cast<std::size_t>(end.to - out.data());
  }
  char buffer[kChunkRoom];
  while (at + 1 < size) {
    const std::size_t chunkEnd = at + kChunk < size ? at + kChunk : size;
    const Place end = convertChunk(in, size, chunkEnd, at, buffer);
    const auto length = static_cast<std::size_t>(end.to - buffer);
    if (out.size() - to < length) return out.size() + 1;
    std::memcpy(out.data() + to, buffer, length);
    to += length;
    at = end.at;
  }
  if (at + 1 == size && kRows[in[at]] == kNoPair) {
    const Form& form = kForms[in[at]];
    const auto length = static_cast<std::size_t>(form[3] & kLengthBits);
    if (out.size() - to < length) return out.size() + 1;
    std::memcpy(out.data() + to, form.data(), length);
    to += length;
    ++at;
  }
  taken = at;
  return to;
}

// A long text is converted in two parts in turns. Any other goes through a buffer on the stack a
// chunk at a time, so that the string is not filled first for nothing.
std::size_t appendShiftJisInUtf8(std::string_view bytes, std::string& out) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
#if defined(__SSE2__)
  const std::size_t split = splitOf(in, size);
  if (split < size) return appendInTwoParts(bytes, split, out);
#endif
  std::size_t at = 0;
  char buffer[kChunkRoom];
  while (at + 1 < size) {
    const std::size_t chunkEnd = at + kChunk < size ? at + kChunk : size;
    const Place end = convertChunk(in, size, chunkEnd, at, buffer);
    out.append(buffer, static_cast<std::size_t>(end.to - buffer));
    at = end.at;
  }
  return appendLastByte(in, size, at, out);
}

}  // namespace pirsut
