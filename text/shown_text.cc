#include "text/shown_text.h"

#include <cstring>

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

// Where a colour sequence that `text` may end within begins: an escape near its end followed by
// nothing but "[" and digits, ";" or ":". Its size when there is none.
std::size_t openColourSequence(std::string_view text) {
  constexpr std::size_t kLongestHeld = 256;
  const std::size_t escape = text.rfind(kEscape);
  if (escape == std::string_view::npos || text.size() - escape > kLongestHeld) return text.size();
  const std::string_view rest = text.substr(escape + 1);
  if (rest.empty()) return escape;
  if (rest[0] != '[') return text.size();
  const bool open = rest.find_first_not_of("0123456789;:", 1) == std::string_view::npos;
  return open ? escape : text.size();
}

}  // namespace

void ShownEntryInPieces::add(std::string& out, std::string_view piece) {
  joined_.assign(held_);
  joined_.append(piece);
  const std::string_view shown = joined_;
  const std::size_t start = openColourSequence(shown);
  held_.assign(shown.substr(start));
  appendShownEntry(out, shown.substr(0, start));
}

void ShownEntryInPieces::finish(std::string& out) {
  appendShownEntry(out, held_);
  held_.clear();
}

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

std::size_t writeShownEntry(std::span<char> out, std::string_view text) {
  // Most texts hold no escape: one search and one copy.
  if (text.empty()) return 0;
  if (text.size() <= out.size() && std::memchr(text.data(), kEscape, text.size()) == nullptr) {
    std::memcpy(out.data(), text.data(), text.size());
    return text.size();
  }
  std::size_t written = 0;
  for (std::size_t at = 0;;) {
    // An empty text may have no bytes at all to look at.
    const void* found =
        at < text.size() ? std::memchr(text.data() + at, kEscape, text.size() - at) : nullptr;
    const std::size_t escape =
        found == nullptr ? text.size()
                         : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    const std::size_t plain = escape - at;
    const bool colour = escape < text.size() && startsWithColour(text.substr(escape));
    const std::size_t shown = escape == text.size() ? 0 : colour ? 1 : kShownEscape.size();
    if (out.size() - written < plain + shown) return out.size() + 1;
    if (plain > 0) std::memcpy(out.data() + written, text.data() + at, plain);
    written += plain;
    if (escape == text.size()) return written;
    if (colour) {
      out[written] = kEscape;
    } else {
      std::memcpy(out.data() + written, kShownEscape.data(), kShownEscape.size());
    }
    written += shown;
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
