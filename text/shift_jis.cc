#include "text/shift_jis.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "text/encoding.h"
#include "text/shift_jis_table.h"
#include "text/utf8.h"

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

// How many of the eight bytes whose high bits are `high` are ASCII before the first that is not.
std::size_t asciiBytesAtStart(std::uint64_t high) {
  if (high == 0) return sizeof high;
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(high)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(high)) / 8;
  }
}

std::string_view view(const Form& form) {
  if ((static_cast<unsigned char>(form[3]) & kNoCharacter) != 0) return {};
  return {form.data(), static_cast<std::size_t>(form[3] & kLengthBits)};
}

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

// Eight bytes of ASCII at a time, then the characters up to the next ASCII one by one, each as
// the four bytes of its form from one table, the output moving on by the form's length. The
// output goes through a buffer on the stack, so that the string is not filled first for nothing.
std::size_t appendShiftJisInUtf8(std::string_view bytes, std::string& out) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  constexpr std::size_t kChunk = 1024;  // bytes in
  // A byte gives three bytes at the most, two pairs may end three bytes past the chunk, and the
  // ASCII copy and the last form may write up to eight bytes more.
  char buffer[3 * (kChunk + 3) + sizeof(std::uint64_t)];
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  std::size_t at = 0;
  while (at + 1 < size) {
    const std::size_t chunkEnd = at + kChunk < size ? at + kChunk : size;
    char* to = buffer;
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
    out.append(buffer, static_cast<std::size_t>(to - buffer));
  }
  // The last byte: a lead byte waits for its trail byte, which may come with the next piece.
  if (at + 1 == size && kRows[in[at]] == kNoPair) {
    const Form& form = kForms[in[at]];
    out.append(form.data(), static_cast<std::size_t>(form[3] & kLengthBits));
    ++at;
  }
  return at;
}

}  // namespace pirsut
