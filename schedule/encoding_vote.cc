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
// Where it is not decided, how far it is from that is kept: the lines of UTF-8 that would decide
// it for UTF-8, or the lines not UTF-8 for Shift_JIS, the fewer. A counted line takes a byte at
// least, and brings it nearer by itself and by at most as many lines of the rest as its bytes.
bool EncodingVote::decided() const {
  if (size_ == 0) return false;
  if (2 * (counted_ - workedOutAt_) < distance_) return false;
  const std::uint64_t rest = counted_ < size_ ? size_ - counted_ : 0;
  const std::uint64_t mostOther = (rest + 1) / 2;
  const std::uint64_t mostUtf8 = (rest + 1) / 3;
  if (utf8Lines_ > otherLines_ + mostOther || utf8Lines_ + mostUtf8 <= otherLines_) return true;
  const std::uint64_t toUtf8 = otherLines_ + mostOther + 1 - utf8Lines_;
  const std::uint64_t toShiftJis = utf8Lines_ + mostUtf8 - otherLines_;
  workedOutAt_ = counted_;
  distance_ = toUtf8 < toShiftJis ? toUtf8 : toShiftJis;
  return false;
}

}  // namespace pirsut
