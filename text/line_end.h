// Where a line of text ends: the one rule for every output that shows a line without its end.
#ifndef PIRSUT_TEXT_LINE_END_H_
#define PIRSUT_TEXT_LINE_END_H_

#include <string_view>

namespace pirsut {

/// `line` without its line end: a line feed, and a carriage return before it. A carriage return
/// without a line feed after it (a last line "x\r") is part of the text.
constexpr std::string_view withoutLineEnd(std::string_view line) {
  if (line.empty() || line.back() != '\n') return line;
  line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace pirsut

#endif  // PIRSUT_TEXT_LINE_END_H_
