// Deciding the encoding of a schedule file from its lines.
//
// The encoding is that of most lines, not that of the first byte that is not UTF-8: one line of
// another encoding, or one stray byte, leaves the rest of the file readable. A line of ASCII
// alone reads the same in both encodings and is not counted. The vote is decided as soon as the
// lines still to come can no longer change its outcome, so that a large file is seldom read to
// its end for it.
#ifndef PIRSUT_SCHEDULE_ENCODING_VOTE_H_
#define PIRSUT_SCHEDULE_ENCODING_VOTE_H_

#include <cstdint>
#include <string_view>

#include "schedule/line_encoding.h"
#include "text/encoding.h"

namespace pirsut {

class EncodingVote {
 public:
  /// A vote over a file of `size` bytes; 0 when its size is not known, which leaves the vote
  /// open to its end.
  explicit EncodingVote(std::uint64_t size) : size_(size) {}

  /// Counts `line` (as read, its line end included; the first line with the file's byte-order
  /// mark, if it has one).
  void count(std::string_view line);

  /// Counts a line of `size` bytes that its pieces sorted as `bytes` (LineClassifier).
  void count(std::uint64_t size, LineBytes bytes);

  /// Adds the lines that `other` counted, over another part of the same file: the outcome of the
  /// votes over the parts of a file, each line counted in one, is that of the vote over its
  /// lines one by one.
  void add(const EncodingVote& other) {
    counted_ += other.counted_;
    utf8Lines_ += other.utf8Lines_;
    otherLines_ += other.otherLines_;
  }

  /// Whether the lines not counted yet can no longer change the outcome.
  bool decided() const;

  /// UTF-8 when more of the counted lines that hold a byte above 127 are valid UTF-8 than are
  /// not; otherwise Shift_JIS.
  TextEncoding outcome() const {
    return utf8Lines_ > otherLines_ ? TextEncoding::kUtf8 : TextEncoding::kShiftJis;
  }

 private:
  std::uint64_t size_;
  std::uint64_t counted_ = 0;     // bytes of the lines counted
  std::uint64_t utf8Lines_ = 0;   // lines with a byte above 127, valid UTF-8
  std::uint64_t otherLines_ = 0;  // lines with a byte above 127, not valid UTF-8
  // Where decided() last worked it out, and how far the outcome was then from being decided: a
  // line of n bytes brings it at most 2 n nearer, so that it is not worked out again before the
  // lines counted since take half as many bytes.
  mutable std::uint64_t workedOutAt_ = 0;
  mutable std::uint64_t distance_ = 0;
};

}  // namespace pirsut

#endif  // PIRSUT_SCHEDULE_ENCODING_VOTE_H_
