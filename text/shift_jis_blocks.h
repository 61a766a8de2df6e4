// What the Shift_JIS conversion knows of a block of 64 bytes before it converts it: one bit a
// byte, byte i in bit i. Two ways to find it, the same bits: with SSE2 where the processor has
// it, and in plain 64-bit words everywhere.
#ifndef PIRSUT_TEXT_SHIFT_JIS_BLOCKS_H_
#define PIRSUT_TEXT_SHIFT_JIS_BLOCKS_H_

#include <cstdint>

namespace pirsut {

struct ShiftJisBlockBits {
  std::uint64_t high = 0;   // 0x80 and above
  std::uint64_t lead = 0;   // a lead byte: 0x81 to 0x9F, 0xE0 to 0xFC
  std::uint64_t trail = 0;  // a trail byte: 0x40 to 0x7E, 0x80 to 0xFC
};

/// The bits of the 64 bytes at `block`, in plain words.
ShiftJisBlockBits shiftJisBlockBitsInWords(const unsigned char* block);

/// The same bits by the fastest way this build has (SSE2, or the words).
ShiftJisBlockBits shiftJisBlockBits(const unsigned char* block);

}  // namespace pirsut

#endif  // PIRSUT_TEXT_SHIFT_JIS_BLOCKS_H_
