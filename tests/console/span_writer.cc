// Writes through the console what a script says, piece by piece, for the tests of its output:
//
//   span_writer SCRIPT
//
// The script is a row of commands, each a letter, and for those that write, a length and a
// line feed followed by that many bytes:
//
//   s N  writeText, Shift_JIS       u N  writeText, UTF-8       b N  writeBytes
//   k    waitForKey                 t    sendTextToStandardError
//
// At the end, endRun(0).
#include <cstddef>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>

#include "app/reports.h"
#include "terminal/console.h"

namespace {

bool readScript(const char* path, std::string& script) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) script.append(buffer, got);
  std::fclose(file);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::set_new_handler(pirsut::reportOutOfMemory);
  pirsut::initConsole(1);
  std::string script;
  if (argc != 2 || !readScript(argv[1], script))
    pirsut::endRunAtOnce("usage: span_writer SCRIPT", 2);
  std::string_view rest{script};
  while (!rest.empty()) {
    const char command = rest[0];
    rest.remove_prefix(1);
    if (command == 'k') {
      static_cast<void>(pirsut::waitForKey());
      continue;
    }
    if (command == 't') {
      pirsut::sendTextToStandardError();
      continue;
    }
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) pirsut::endRunAtOnce("a length without its bytes", 2);
    const std::size_t length = std::stoul(std::string{rest.substr(0, end)});
    const std::string_view bytes = rest.substr(end + 1, length);
    rest.remove_prefix(end + 1 + bytes.size());
    if (command == 's') {
      pirsut::writeText(bytes, pirsut::TextEncoding::kShiftJis);
    } else if (command == 'u') {
      pirsut::writeText(bytes, pirsut::TextEncoding::kUtf8);
    } else if (command == 'b') {
      pirsut::writeBytes(bytes);
    } else {
      pirsut::endRunAtOnce("an unknown command", 2);
    }
  }
  pirsut::endRun(0);
}
