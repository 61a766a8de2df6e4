#include "text/utf8.h"

#include <cstring>

namespace pirsut {

void appendValidUtf8(std::string_view bytes, std::string& out, std::string_view replacement) {
  while (!bytes.empty()) {
    const std::size_t valid = endOfValidUtf8(bytes);
    out.append(bytes.substr(0, valid));
    bytes.remove_prefix(valid);
    if (!bytes.empty()) {
      out += replacement;
      bytes.remove_prefix(1);
    }
  }
}

void Utf8Validity::add(std::string_view piece) {
  if (!valid_) return;
  const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
  std::size_t at = 0;
  if (open_ > 0) {  // the character the last piece ended within
    const std::size_t length = utf8LengthOf(character_[0]);
    while (open_ < length && at < piece.size()) character_[open_++] = bytes[at++];
    if (utf8ValidPrefix(character_.data(), open_) != open_) {
      valid_ = false;
      return;
    }
    if (open_ < length) return;
    open_ = 0;
  }
  const std::size_t end = endOfValidUtf8(piece, at);
  const std::size_t rest = piece.size() - end;
  if (rest == 0) return;
  // Valid up to a character that the piece cuts short?
  if (utf8ValidPrefix(bytes + end, rest) == rest) {
    std::memcpy(character_.data(), bytes + end, rest);
    open_ = rest;
    return;
  }
  valid_ = false;
}

}  // namespace pirsut
