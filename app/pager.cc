#include "app/pager.h"

#include <algorithm>

#include "app/exit_status.h"
#include "app/texts.h"
#include "terminal/console.h"
#include "terminal/screen.h"

namespace pirsut {
namespace {

constexpr int kEscape = 27;

// The title line above the first page, and the prompt below each.
constexpr int kRowsBesidesThePage = 2;

bool endsTheRun(int key) { return key == kEscape || key == 'q' || key == 'Q'; }

}  // namespace

std::int64_t pageLinesFor(int rows) {
  if (rows <= 0 || rows >= kPageLines + kRowsBesidesThePage) return kPageLines;
  return std::max(rows - kRowsBesidesThePage, 1);
}

// A prompt written into a file or a pipe cannot be seen: the run would seem to hang, waiting for
// keys, and leave the prompts and the sequences that erase them in the output; a pager reading
// the pipe would share the terminal's keys with it.
Pager::Pager(bool pagingOff, std::int64_t countedLines)
    : pagingOff_(pagingOff || !standardOutputIsTerminal()),
      blankOutPrompt_(dumbTerminal()),
      pageLines_(pagingOff_ ? kPageLines : pageLinesFor(systemScreenRows())),
      linesOnPage_(countedLines % pageLines_),
      countedLines_(countedLines) {}

void Pager::countLineThenWaitAtPageEnd() {
  ++countedLines_;
  if (pagingOff_ || ++linesOnPage_ < pageLines_) return;
  writeText(texts::kPrompt.bytes);
  const int key = waitForKey(texts::kPrompt.bytes);
  waited_ = true;
  // Erased, whatever the key: the next line takes its place.
  writeText(blankOutPrompt_ ? texts::kPromptBlankedOut.bytes : texts::kPromptErased.bytes);
  if (endsTheRun(key)) {
    writeText(texts::kAbortText.bytes);
    endRun(kStatusOk);
  }
  // The screen may have changed its size meanwhile.
  linesOnPage_ = 0;
  pageLines_ = pageLinesFor(systemScreenRows());
}

}  // namespace pirsut
