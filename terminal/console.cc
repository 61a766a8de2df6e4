// What the console does the same way on every system, over what each system's file provides.
#include "terminal/console.h"

namespace pirsut {

void writeLine(std::string_view text) {
  writeText(text);
  writeText("\n");
}

bool keySequenceGoesOn(std::string_view afterEscape) {
  while (!afterEscape.empty() && afterEscape.front() == '\x1b') afterEscape.remove_prefix(1);
  if (afterEscape.empty()) return true;
  const char introducer = afterEscape.front();
  if (introducer == 'O') return afterEscape.size() < 2;
  if (introducer != '[') return false;
  if (afterEscape.size() == 1) return true;
  if (afterEscape[1] == '[') return afterEscape.size() < 3;
  // Parameter and intermediate bytes (0x20 to 0x3f) go on; a final byte (0x40 to 0x7e) or
  // anything else ends the sequence.
  const auto last = static_cast<unsigned char>(afterEscape.back());
  return last >= 0x20 && last <= 0x3f;
}

void ColourOnTerminal::writing(std::string_view bytes) {
  if (bytes.find('\x1b') != std::string_view::npos) mayBeOn_ = true;
}

void ColourOnTerminal::follow(std::string_view written) {
  for (const char byte : written) {
    switch (state_) {
      case State::kText:
        if (byte == '\x1b') state_ = State::kAfterEscape;
        break;
      case State::kAfterEscape:
        state_ = byte == '[' ? State::kParameters : State::kText;
        resetsSoFar_ = true;
        if (byte == '\x1b') state_ = State::kAfterEscape;
        break;
      case State::kParameters:
        if (byte == 'm') {
          on_ = !resetsSoFar_;
          state_ = State::kText;
        } else if (byte == '\x1b') {
          state_ = State::kAfterEscape;
        } else if (byte >= 0x40 && byte <= 0x7e) {
          state_ = State::kText;  // a sequence other than colour (the erase, "[K")
        } else if (byte != '0' && byte != ';') {
          resetsSoFar_ = false;
        }
        break;
    }
  }
  // A sequence cut short may be a colour's.
  mayBeOn_ = on_ || state_ != State::kText;
}

}  // namespace pirsut
