#include "app/pager.h"

#include "app/exit_status.h"
#include "app/texts.h"
#include "terminal/console.h"

namespace pirsut {
namespace {

constexpr int kEscape = 27;

}  // namespace

void Pager::countLineThenWaitAtPageEnd() {
  ++countedLines_;
  if (pagingOff_ || countedLines_ % kPageLines != 0) return;
  writeLine(texts::kPrompt.bytes);
  const int key = waitForKey();
  // Cursor-up comes first whatever the key, so the next line overwrites the prompt.
  writeText(texts::kCursorUp.bytes);
  if (key == kEscape) {
    writeText(texts::kAbortText.bytes);
    endRun(kStatusOk);
  }
}

}  // namespace pirsut
