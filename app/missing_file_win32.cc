/*
 * Builds the one-line message for a run that found no schedule file. The text leads with the
 * user's own path, adds an example if one exists, then gives the other ways to name a file and
 * both tried paths with their reasons. Paths pass through appendShownWord with standard error's
 * charset, while the reasons are appended as they come.
 */
#include "app/missing_file.h"
#include "app/texts.h"
#include "terminal/console.h"
#include "terminal/files.h"
#include "text/shown_text.h"

namespace pirsut {
namespace {

constexpr std::string_view kStart = "pirsut: no schedule file; put yours at ";
constexpr std::string_view kExampleStart = " (an example: ";
constexpr std::string_view kExampleEnd = ")";
constexpr std::string_view kOtherWays =
    ", or name it with set PIRSUT=FILE in cmd, $env:PIRSUT = \"FILE\" in PowerShell, or /FFILE "
    "(tried ";
constexpr std::string_view kBetween = "; ";
constexpr std::string_view kEnd = ")";
constexpr std::string_view kExample = "examples\\";

// The example beside the program whose file `path` would be: examples\Welmar.dat in the same
// folder, when it is there; else empty.
std::string exampleBeside(std::string_view path) {
  const std::size_t folderEnd = path.find_last_of("\\/");
  if (folderEnd == std::string_view::npos) return {};
  std::string example{path.substr(0, folderEnd + 1)};
  example += kExample;
  example += texts::kDefaultScheduleName;
  // A default identity stands for a file that could not be found.
  return pathIdentity(example) == FileIdentity{} ? std::string{} : example;
}

}  // namespace

std::string missingFilesCause(std::string_view path, std::string_view reason,
                              std::string_view userPath, std::string_view userReason) {
  std::string line{kStart};
  appendShownWord(line, userPath, standardErrorCharset());
  const std::string example = exampleBeside(path);
  if (!example.empty()) {
    line += kExampleStart;
    appendShownWord(line, example, standardErrorCharset());
    line += kExampleEnd;
  }
  line += kOtherWays;
  appendShownWord(line, path, standardErrorCharset());
  line += ": ";
  line += reason;
  line += kBetween;
  appendShownWord(line, userPath, standardErrorCharset());
  line += ": ";
  line += userReason;
  line += kEnd;
  return line;
}

}  // namespace pirsut
