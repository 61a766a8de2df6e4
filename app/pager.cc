#include "app/pager.h"

#include "app/exit_status.h"
#include "app/texts.h"
#include "terminal/console.h"

namespace pirsut {
namespace {

constexpr int kEscape = 27;

}  // namespace

// A prompt written into a file or a pipe cannot be seen: the run would seem to hang, waiting for
// keys, and leave the prompts and the sequences that erase them in the output; a pager reading
// the pipe would share the terminal's keys with it.
Pager::Pager(bool pagingOff, std::int64_t countedLines)
    : pagingOff_(pagingOff || !standardOutputIsTerminal()), countedLines_(countedLines) {}

void Pager::countLineThenWaitAtPageEnd() {
  ++countedLines_;
  if (pagingOff_ || countedLines_ % kPageLines != 0) return;
  writeLine(texts::kPrompt.bytes);
  const int key = waitForKey();
  waited_ = true;
  // Up to the prompt's line and erased, whatever the key: the next line takes its place.
  writeText(texts::kCursorUp.bytes);
  if (key == kEscape) {
    writeText(texts::kAbortText.bytes);
    endRun(kStatusOk);
  }
}

}  // namespace pirsut
