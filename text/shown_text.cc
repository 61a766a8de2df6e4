#include "text/shown_text.h"

namespace pirsut {
namespace {

constexpr char kEscape = '\x1b';
constexpr std::string_view kShownEscape = "^[";

// Whether `text`, which starts with an escape, starts with a whole colour sequence.
bool startsWithColour(std::string_view text) {
  if (text.size() < 3 || text[1] != '[') return false;
  for (std::size_t at = 2; at < text.size(); ++at) {
    const char byte = text[at];
    if (byte == 'm') return true;
    if ((byte < '0' || byte > '9') && byte != ';' && byte != ':') return false;
  }
  return false;  // not ended within the text: nothing the terminal would take as colour alone
}

}  // namespace

void appendShownEntry(std::string& out, std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t escape = text.find(kEscape, at);
    if (escape == std::string_view::npos) {
      out.append(text.substr(at));
      return;
    }
    out.append(text.substr(at, escape - at));
    if (startsWithColour(text.substr(escape))) {
      out += kEscape;
    } else {
      out += kShownEscape;
    }
    at = escape + 1;
  }
}

void appendShownWord(std::string& out, std::string_view text) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  for (const char character : text) {
    const auto byte = static_cast<unsigned char>(character);
    if (byte >= 32 && byte != 127) {
      out += character;
      continue;
    }
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xf];
  }
}

}  // namespace pirsut
