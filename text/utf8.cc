/*
 * Copies valid runs whole and replaces the bytes between them one by one.
 */
#include "text/utf8.h"

namespace pirsut {

void appendValidUtf8(std::string_view bytes, std::string& out, std::string_view replacement) {
  while (!bytes.empty()) {
    const std::size_t valid = endOfValidUtf8(bytes);
    out.append(bytes.substr(0, valid));
    bytes.remove_prefix(valid);
    if (!bytes.empty()) {
      out += replacement;
      // Only one byte goes, so E6 97 61 gives two replacements, then "a".
      bytes.remove_prefix(1);
    }
  }
}

}  // namespace pirsut
