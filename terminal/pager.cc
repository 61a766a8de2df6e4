#include "terminal/pager.h"

#include "terminal/console.h"
#include "terminal/exit_status.h"
#include "terminal/texts.h"

namespace pirsut {
namespace {

constexpr int kEscape = 27;

}  // namespace

void Pager::countLine() {
  ++countedLines_;
  if (pagingOff_ || countedLines_ % kPageLines != 0) return;
  writeLine(texts::kPrompt.bytes);
  const int key = readKey();
  // Cursor-up comes first whatever the key, so the next line overwrites the prompt.
  writeText(texts::kCursorUp.bytes);
  if (key == kEscape) {
    writeText(texts::kAbortText.bytes);
    endRun(kStatusOk);
  }
}

}  // namespace pirsut
