#include "schedule/encoding_vote.h"

#include "schedule/line_encoding.h"

namespace pirsut {

void EncodingVote::count(std::string_view line) {
  counted_ += line.size();
  const LineBytes bytes = classifyLine(line);
  if (bytes != LineBytes::kAscii) ++(bytes == LineBytes::kUtf8 ? utf8Lines_ : otherLines_);
}

// Each line still to come takes a byte and, but the last, a line feed.
bool EncodingVote::decided() const {
  if (size_ == 0) return false;
  const std::uint64_t most = counted_ < size_ ? (size_ - counted_ + 1) / 2 : 0;
  return utf8Lines_ > otherLines_ + most || utf8Lines_ + most <= otherLines_;
}

}  // namespace pirsut
