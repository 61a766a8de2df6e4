#include "text/utf8.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pirsut {

#if defined(__SSE2__)
namespace {

// The bytes `count` places before each of `block`, the block before it being `previous`.
template <int count>
__m128i bytesBefore(__m128i block, __m128i previous) {
  return _mm_or_si128(_mm_slli_si128(block, count), _mm_srli_si128(previous, 16 - count));
}

__m128i bytesOf(unsigned char byte) { return _mm_set1_epi8(static_cast<char>(byte)); }

// Whether the 16 bytes of `block`, behind the 16 of `previous` (where a character began before
// the first of them, its bytes; else bytes below 0x80), break none of the rules of UTF-8 as far
// as `block` reaches: a continuation byte where, and only where, a lead byte before asks for
// one; no C0, C1 or F5 to FF; and after E0, ED, F0 and F4 a second byte in the range of
// utf8ValidPrefix. A character unfinished at its end is for the next block to judge.
bool validBlock(__m128i block, __m128i previous) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i one = bytesBefore<1>(block, previous);
  const __m128i two = bytesBefore<2>(block, previous);
  const __m128i three = bytesBefore<3>(block, previous);
  // 0x80 to 0xBF are -128 to -65, the only bytes below -64 (0xC0).
  const __m128i continuation = _mm_cmplt_epi8(block, bytesOf(0xc0));
  const __m128i asked = _mm_or_si128(
      _mm_or_si128(_mm_subs_epu8(one, bytesOf(0xbf)), _mm_subs_epu8(two, bytesOf(0xdf))),
      _mm_subs_epu8(three, bytesOf(0xef)));
  // Not 0 where a byte breaks a rule.
  __m128i wrong = _mm_cmpeq_epi8(continuation, _mm_cmpeq_epi8(asked, zero));
  wrong = _mm_or_si128(wrong, _mm_cmpeq_epi8(_mm_and_si128(block, bytesOf(0xfe)), bytesOf(0xc0)));
  wrong = _mm_or_si128(wrong, _mm_subs_epu8(block, bytesOf(0xf4)));
  const __m128i upTo9f = _mm_cmpeq_epi8(_mm_subs_epu8(block, bytesOf(0x9f)), zero);
  const __m128i upTo8f = _mm_cmpeq_epi8(_mm_subs_epu8(block, bytesOf(0x8f)), zero);
  wrong = _mm_or_si128(wrong, _mm_and_si128(_mm_cmpeq_epi8(one, bytesOf(0xe0)), upTo9f));
  wrong = _mm_or_si128(wrong, _mm_andnot_si128(upTo9f, _mm_cmpeq_epi8(one, bytesOf(0xed))));
  wrong = _mm_or_si128(wrong, _mm_and_si128(_mm_cmpeq_epi8(one, bytesOf(0xf0)), upTo8f));
  wrong = _mm_or_si128(wrong, _mm_andnot_si128(upTo8f, _mm_cmpeq_epi8(one, bytesOf(0xf4))));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(wrong, zero)) == 0xffff;
}

__m128i loadBlock(const unsigned char* bytes) {
  __m128i block;
  std::memcpy(&block, bytes, sizeof block);
  return block;
}

}  // namespace

std::size_t validUtf8Span(const unsigned char* bytes, std::size_t at, std::size_t size) {
  const std::size_t first = at;
  __m128i previous = _mm_setzero_si128();
  bool valid = true;
  for (; size - at >= kUtf8SpanBlock; at += kUtf8SpanBlock) {
    const __m128i block = loadBlock(bytes + at);
    if (!validBlock(block, previous)) {
      valid = false;
      break;
    }
    previous = block;
  }
  if (at == first) return first;
  // The last 16 bytes, over the end of the last whole block, behind the three before them.
  constexpr std::size_t kBehind = 3;
  if (valid && at < size && size - first >= kUtf8SpanBlock + kBehind) {
    const std::size_t last = size - kUtf8SpanBlock;
    const __m128i behind = _mm_slli_si128(loadBlock(bytes + last - kBehind), 16 - kBehind);
    if (validBlock(loadBlock(bytes + last), behind)) at = size;
  }
  // Back to the start of a character that the bytes judged leave unfinished.
  if (bytes[at - 1] >= 0xc0) return at - 1;
  if (bytes[at - 2] >= 0xe0) return at - 2;
  if (bytes[at - 3] >= 0xf0) return at - 3;
  return at;
}

#else

std::size_t validUtf8Span(const unsigned char* /*bytes*/, std::size_t at, std::size_t /*size*/) {
  return at;
}

#endif

void appendValidUtf8(std::string_view bytes, std::string& out, std::string_view replacement) {
  while (!bytes.empty()) {
    const std::size_t valid = endOfValidUtf8(bytes);
    out.append(bytes.substr(0, valid));
    bytes.remove_prefix(valid);
    if (!bytes.empty()) {
      out += replacement;
      // Only one byte goes, so E6 97 61 gives two replacements, then "a".
      bytes.remove_prefix(1);
    }
  }
}

void Utf8Validity::add(std::string_view piece) {
  if (!valid_) return;
  const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
  std::size_t at = 0;
  if (open_ > 0) {  // the character the last piece ended within
    const std::size_t length = utf8LengthOf(character_[0]);
    while (open_ < length && at < piece.size()) character_[open_++] = bytes[at++];
    if (utf8ValidPrefix(character_.data(), open_) != open_) {
      valid_ = false;
      return;
    }
    if (open_ < length) return;
    open_ = 0;
  }
  const std::size_t end = endOfValidUtf8(piece, at);
  const std::size_t rest = piece.size() - end;
  if (rest == 0) return;
  // Valid up to a character that the piece cuts short?
  if (utf8ValidPrefix(bytes + end, rest) == rest) {
    std::memcpy(character_.data(), bytes + end, rest);
    open_ = rest;
    return;
  }
  valid_ = false;
}

}  // namespace pirsut
