#include "text/shift_jis.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/encoding.h"
#include "text/shift_jis_blocks.h"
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

namespace {

constexpr std::size_t kBlock = 64;
constexpr std::uint64_t kEvenBits = 0x5555555555555555u;
// A run of ASCII is copied 16 bytes at a time: a step begins at every 16th byte of a block too.
constexpr std::size_t kCopy = 16;
constexpr std::uint64_t kEvery16th = 0x0001000100010001u;
// A block is read with the byte after it; its last step reads up to kCopy bytes from its last
// byte on.
constexpr std::size_t kBlockReach = kBlock + kCopy;
// What a block gives at the most: three bytes for every byte in, and the widest store.
constexpr std::size_t kMostOutOfBlock = 3 * kBlock;

std::uint64_t littleEndianWord(const unsigned char* bytes) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < sizeof word; ++i) {
    word |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  }
  return word;
}

// The top bit of each of the eight bytes of `bits` (no other bit set), byte i in bit i.
std::uint64_t gatherTopBits(std::uint64_t bits) {
  return ((bits >> 7) * 0x0102040810204080u) >> 56;
}

// The bits of a block in plain 64-bit words.
ShiftJisBlockBits blockBitsInWords(const unsigned char* block) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kTops = 0x80 * kOnes;
  // For bytes below 0x80: the top bit of each byte set where it is `least` or more.
  auto atLeast = [](std::uint64_t low, unsigned least) {
    return (low + (0x80 - least) * kOnes) & kTops;
  };
  ShiftJisBlockBits bits;
  for (std::size_t i = 0; i < kBlock / 8; ++i) {
    const std::uint64_t word = littleEndianWord(block + 8 * i);
    const std::uint64_t high = word & kTops;
    const std::uint64_t low = word & ~kTops;
    const std::uint64_t from01 = atLeast(low, 0x01);
    const std::uint64_t from20 = atLeast(low, 0x20);
    const std::uint64_t from40 = atLeast(low, 0x40);
    const std::uint64_t from60 = atLeast(low, 0x60);
    const std::uint64_t from7d = atLeast(low, 0x7d);
    const std::uint64_t from7f = atLeast(low, 0x7f);
    const std::uint64_t lead = high & ((from01 & ~from20) | (from60 & ~from7d));
    const std::uint64_t trail = (~high & from40 & ~from7f) | (high & ~from7d);
    bits.high |= gatherTopBits(high) << (8 * i);
    bits.lead |= gatherTopBits(lead) << (8 * i);
    bits.trail |= gatherTopBits(trail & kTops) << (8 * i);
  }
  return bits;
}

#if defined(__SSE2__)
// The same bits, 16 bytes at a time.
ShiftJisBlockBits blockBits(const unsigned char* block) {
  // The bytes from `least` to `most`: moved so that `least` is the smallest signed byte.
  auto between = [](__m128i bytes, int least, int most) {
    const __m128i moved = _mm_add_epi8(bytes, _mm_set1_epi8(static_cast<char>(0x80 - least)));
    return _mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(-128 + most - least + 1)));
  };
  auto bitsOf = [](__m128i bytes) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(bytes)));
  };
  ShiftJisBlockBits bits;
  for (std::size_t i = 0; i < kBlock / 16; ++i) {
    __m128i bytes;
    std::memcpy(&bytes, block + 16 * i, sizeof bytes);
    const __m128i lead = _mm_or_si128(between(bytes, 0x81, 0x9f), between(bytes, 0xe0, 0xfc));
    const __m128i trail = _mm_or_si128(between(bytes, 0x40, 0x7e), between(bytes, 0x80, 0xfc));
    const auto shift = static_cast<int>(16 * i);
    bits.high |= bitsOf(bytes) << shift;
    bits.lead |= bitsOf(lead) << shift;
    bits.trail |= bitsOf(trail) << shift;
  }
  return bits;
}
#else
ShiftJisBlockBits blockBits(const unsigned char* block) { return blockBitsInWords(block); }
#endif

// Where the characters of a block start, from the bits of its bytes. A byte that is no lead byte
// ends a character, so every run of lead bytes begins one, and in it lead and trail bytes take
// turns; the last lead byte of a run of odd length takes the byte after the run as its trail byte
// when that is one, else it stands alone. `carry` is whether the block's first byte is the
// trail byte of a pair that began in the block before; it is set for the next block.
struct BlockSteps {
  std::uint64_t pairs;  // where a pair starts
  std::uint64_t steps;  // where a character that is not ASCII starts, and every 16th ASCII one
};

BlockSteps stepsOf(const ShiftJisBlockBits& bits, bool nextIsTrail, std::uint64_t& carry) {
  const std::uint64_t lead = bits.lead & ~carry;
  const std::uint64_t runStarts = lead & ~(lead << 1);
  // Adding its first bit clears a run of ones: the runs that start at an even place.
  const std::uint64_t evenRuns = lead & ~(lead + (runStarts & kEvenBits));
  const std::uint64_t pairLeads = (evenRuns & kEvenBits) | (lead & ~evenRuns & ~kEvenBits);
  const std::uint64_t trailAfter = (bits.trail >> 1) | (std::uint64_t{nextIsTrail} << 63);
  const std::uint64_t pairs = pairLeads & trailAfter;
  const std::uint64_t starts = ~((pairs << 1) | carry);
  carry = pairs >> 63;
  return {pairs, (bits.high & starts) | (~bits.high & starts & kEvery16th)};
}

// Converts the bytes of the block at `block` below `limit` to `to`. Each step is a character
// that is not ASCII, with the ASCII before it: the ASCII copied as kCopy bytes of which the
// output keeps those before the character (never more than 15, as every 16th ASCII character
// is a step of its own), then the four bytes of the character's form, of which it keeps the
// form's length. No branch but the loop's: the next step is the next bit.
char* convertBlock(const unsigned char* block, std::size_t limit, std::uint64_t& carry, char* to) {
  std::size_t done = carry;  // the first byte not converted yet
  const BlockSteps block_ = stepsOf(blockBits(block), kColumns[block[kBlock]] < kNoPair, carry);
  std::uint64_t steps = block_.steps;
  if (limit < kBlock) steps &= (std::uint64_t{1} << limit) - 1;
  while (steps != 0) {
    const auto at = static_cast<std::size_t>(static_cast<unsigned>(std::countr_zero(steps)));
    steps &= steps - 1;
    std::memcpy(to, block + done, kCopy);
    to += at - done;
    const unsigned char* from = block + at;
    const std::uint32_t pairIndex = kRows[from[0]] + kColumns[from[1]];
    const bool pair = ((block_.pairs >> at) & 1) != 0;
    const std::uint32_t index = pair ? pairIndex : from[0];
    std::uint32_t form = 0;
    std::memcpy(&form, kForms[index].data(), sizeof form);
    std::memcpy(to, &form, sizeof form);
    to += std::endian::native == std::endian::little ? (form >> 24) & kLengthBits
                                                     : form & kLengthBits;
    done = at + 1 + static_cast<std::size_t>(pair);
  }
  // The ASCII after the last step; none when a pair ends past the block.
  std::memcpy(to, block + (done < kBlock ? done : kBlock), kCopy);
  return to + (done < limit ? limit - done : 0);
}

}  // namespace

ShiftJisBlockBits shiftJisBlockBitsInWords(const unsigned char* block) {
  return blockBitsInWords(block);
}

ShiftJisBlockBits shiftJisBlockBits(const unsigned char* block) { return blockBits(block); }

// Blocks of 64 bytes, each converted by the steps its bits give; the last bytes, fewer than a
// block and the bytes its last step reads past it, copied into a block of zeros first. The
// output goes through a buffer on the stack, so that the string is not filled first for nothing.
std::size_t appendShiftJisInUtf8(std::string_view bytes, std::string& out) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t end = bytes.size();
  // A lead byte at the very end waits for its trail byte, which may come with the next piece,
  // when it begins a character: when the run of lead bytes that ends the text is of odd length.
  if (end > 0 && isShiftJisLeadByte(in[end - 1])) {
    std::size_t run = 1;
    while (run < end && isShiftJisLeadByte(in[end - 1 - run])) ++run;
    if (run % 2 == 1) --end;
  }
  constexpr std::size_t kChunkBlocks = 16;
  constexpr std::size_t kTailBlocks = 2;  // the bytes a full block cannot take: fewer than 80
  char buffer[(kChunkBlocks + kTailBlocks) * kMostOutOfBlock + kCopy];
  std::size_t at = 0;
  std::uint64_t carry = 0;
  char* to = buffer;
  while (at + kBlockReach <= end) {
    to = convertBlock(in + at, kBlock, carry, to);
    at += kBlock;
    if (to - buffer > static_cast<std::ptrdiff_t>((kChunkBlocks - 1) * kMostOutOfBlock)) {
      out.append(buffer, static_cast<std::size_t>(to - buffer));
      to = buffer;
    }
  }
  if (at < end) {
    // Zeros after the bytes, as far as a block's steps read past its end.
    unsigned char tail[kTailBlocks * kBlock + kBlockReach];
    const std::size_t rest = end - at;
    std::memset(tail, 0, kBlockReach);
    if (rest > kBlock) std::memset(tail + kBlockReach, 0, sizeof tail - kBlockReach);
    std::memcpy(tail, in + at, rest);
    to = convertBlock(tail, rest < kBlock ? rest : kBlock, carry, to);
    if (rest > kBlock) to = convertBlock(tail + kBlock, rest - kBlock, carry, to);
  }
  out.append(buffer, static_cast<std::size_t>(to - buffer));
  return end;
}

}  // namespace pirsut
