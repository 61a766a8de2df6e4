// Stopping the listing for a key after every 21 counted lines.
#ifndef PIRSUT_APP_PAGER_H_
#define PIRSUT_APP_PAGER_H_

#include <cstdint>

namespace pirsut {

/// Lines shown between two key prompts.
inline constexpr std::int64_t kPageLines = 21;

/// Counts the date, entry and separator lines of a listing and prompts for a key after every
/// `kPageLines`th of them, where the prompt can be seen: only when standard output is a terminal.
class Pager {
 public:
  /// `pagingOff`: never prompt (/M). Output to a file or a pipe never prompts either.
  /// `countedLines`: lines counted before, by another pager of the same output.
  explicit Pager(bool pagingOff, std::int64_t countedLines = 0);

  /// Counts a line just written. After every 21st counted line, unless paging is off, writes the
  /// prompt and waits for a key; the next line is then written over the prompt. On Escape,
  /// writes the abort text and ends the run with status 0 instead of returning.
  void countLineThenWaitAtPageEnd();

  /// Whether a key was waited for since the last call.
  bool takeKeyWait() {
    const bool waited = waited_;
    waited_ = false;
    return waited;
  }

  /// Lines counted so far.
  std::int64_t countedLines() const { return countedLines_; }

 private:
  bool pagingOff_;
  std::int64_t countedLines_ = 0;
  bool waited_ = false;
};

}  // namespace pirsut

#endif  // PIRSUT_APP_PAGER_H_
