// What the console does the same way on every system, over what each system's file provides.
#include "terminal/console.h"

namespace pirsut {

void writeLine(std::string_view text) {
  writeText(text);
  writeText("\n");
}

}  // namespace pirsut
