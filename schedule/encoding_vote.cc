#include "schedule/encoding_vote.h"

#include "schedule/line_encoding.h"

namespace pirsut {

void EncodingVote::count(std::string_view line) { count(line.size(), classifyLine(line)); }

void EncodingVote::count(std::uint64_t size, LineBytes bytes) {
  counted_ += size;
  if (bytes != LineBytes::kAscii) ++(bytes == LineBytes::kUtf8 ? utf8Lines_ : otherLines_);
}

// Each line still to come takes, but the last, a line feed besides its bytes: one that is not
// UTF-8 at least one byte above 127, one of valid UTF-8 at least a character of two bytes.
bool EncodingVote::decided() const {
  if (size_ == 0) return false;
  const std::uint64_t rest = counted_ < size_ ? size_ - counted_ : 0;
  const std::uint64_t mostOther = (rest + 1) / 2;
  const std::uint64_t mostUtf8 = (rest + 1) / 3;
  return utf8Lines_ > otherLines_ + mostOther || utf8Lines_ + mostUtf8 <= otherLines_;
}

}  // namespace pirsut
