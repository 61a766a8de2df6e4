#include "app/missing_file.h"
#include "app/texts.h"
#include "terminal/files.h"
#include "text/shown_text.h"

namespace pirsut {
namespace {

constexpr std::string_view kExample = "examples\\Welmar.dat";
constexpr std::string_view kExampleStart = "; the example: pirsut \"/F";
constexpr std::string_view kExampleEnd = "\")";

}  // namespace

std::string missingFilesCause(std::string_view userPath, std::string_view userReason,
                              std::string_view besidePath, std::string_view besideReason,
                              std::string_view programDirectory) {
  std::string line{texts::kCannotOpenStart};
  appendShownWord(line, userPath);
  line += ": ";
  line += userReason;
  line += texts::kCannotOpenNor;
  appendShownWord(line, besidePath);
  line += ": ";
  line += besideReason;
  const std::string example = std::string{programDirectory} + std::string{kExample};
  if (programDirectory.empty() || pathIdentity(example) == FileIdentity{}) {
    line += texts::kCannotOpenHint;
    return line;
  }
  std::string_view hint = texts::kCannotOpenHint;
  hint.remove_suffix(1);  // its ")", which comes after the example
  line += hint;
  line += kExampleStart;
  appendShownWord(line, example);
  line += kExampleEnd;
  return line;
}

}  // namespace pirsut
