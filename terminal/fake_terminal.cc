#include "terminal/fake_terminal.h"

#include <cstring>

#include "terminal/console.h"
#include "terminal/texts.h"

namespace pirsut {
namespace fake {

Terminal& terminal() {
  static Terminal state;
  return state;
}

Terminal& reset() { return terminal() = Terminal{}; }

}  // namespace fake

void initConsole() {}

void writeText(std::string_view bytes, TextEncoding /*encoding*/) {
  fake::terminal().output.append(bytes);
}

void writeLine(std::string_view text) {
  writeText(text);
  writeText("\n");
}

int readKey() {
  fake::Terminal& state = fake::terminal();
  ++state.keysRead;
  if (state.keys.empty()) return kEndOfInput;
  const auto key = static_cast<unsigned char>(state.keys.front());
  state.keys.erase(0, 1);
  return key;
}

void endRun(int status) { throw fake::RunEnded{status}; }

Today readToday() { return fake::terminal().today; }

std::optional<std::string> environmentValue(const char* name) {
  if (std::strcmp(name, texts::kScheduleVariable) != 0) return std::nullopt;
  return fake::terminal().scheduleVariable;
}

std::string programLocation(const char* /*argv0*/) { return fake::terminal().programLocation; }

}  // namespace pirsut
