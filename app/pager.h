// Stopping the listing for a key after every page of counted lines.
#ifndef PIRSUT_APP_PAGER_H_
#define PIRSUT_APP_PAGER_H_

#include <cstdint>

namespace pirsut {

/// Lines shown between two key prompts on a screen of `kPageLines` + 2 rows or more.
inline constexpr std::int64_t kPageLines = 21;

/// The counted lines of a page on a terminal of `rows` rows (0: a size the system does not
/// tell): `kPageLines`, or on a smaller screen as many as leave room for the title line and the
/// prompt, at least one, so that a page's first line never scrolls away before its prompt.
std::int64_t pageLinesFor(int rows);

/// Counts the date, entry and separator lines of a listing and prompts for a key after every
/// page of them, where the prompt can be seen: only when standard output is a terminal.
class Pager {
 public:
  /// `pagingOff`: never prompt (/M). Output to a file or a pipe never prompts either.
  /// `countedLines`: lines counted before, by another pager of the same output on a screen of
  /// the same size: the page it began goes on.
  explicit Pager(bool pagingOff, std::int64_t countedLines = 0);

  /// Counts a line just written. After the page's last, unless paging is off, writes the prompt
  /// and waits for a key; the next line is then written over the prompt. On Escape, `q` or `Q`,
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
  bool
      blankOutPrompt_;  // a terminal that takes no control sequences: the prompt erased with blanks
  std::int64_t pageLines_;
  std::int64_t linesOnPage_;
  std::int64_t countedLines_ = 0;
  bool waited_ = false;
};

}  // namespace pirsut

#endif  // PIRSUT_APP_PAGER_H_
