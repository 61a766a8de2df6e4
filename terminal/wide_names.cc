/*
 * Converts between UTF-16 and bytes by way of code points. `narrowName` joins surrogate pairs and
 * passes each code point to `appendCodePoint`; `wideName` takes one character at a time off the
 * front with `decode` and writes it with `appendUnits`. Both directions let a lone surrogate pass
 * as a code point of its own. Malformed bytes raise no error.
 */
#include "terminal/wide_names.h"

#include <cstdint>

namespace pirsut {
namespace {

constexpr char16_t kReplacement = u'\ufffd';

bool isHighSurrogate(char32_t unit) { return unit >= 0xd800 && unit <= 0xdbff; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xdc00 && unit <= 0xdfff; }

void appendCodePoint(char32_t point, std::string& out) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xc0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3f));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xe0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (point & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (point & 0x3f));
  }
}

void appendUnits(char32_t point, std::u16string& out) {
  if (point < 0x10000) {
    out += static_cast<char16_t>(point);
  } else {
    // U+1F4C5 leaves 0xF4C5 here: its upper bits 0x3D give D83D, its lower ten 0xC5 give DCC5.
    point -= 0x10000;
    out += static_cast<char16_t>(0xd800 + (point >> 10));
    out += static_cast<char16_t>(0xdc00 + (point & 0x3ff));
  }
}

// The code point of the character at the start of `name`, and its length in bytes; 0 for a
// byte that starts none. Surrogate code points are characters here, for the lone surrogates.
std::size_t decode(std::string_view name, char32_t& point) {
  // `name` must not be empty; the loop in `wideName` sees to that.
  const auto lead = static_cast<unsigned char>(name[0]);
  std::size_t length = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    point = lead;
    return 1;
  }
  // C0 and C1 could only begin overlong forms, and leads above F4 only points past U+10FFFF.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    least = 0x80;
    point = lead & 0x1fu;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    least = 0x800;
    point = lead & 0x0fu;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    least = 0x10000;
    point = lead & 0x07u;
  } else {
    return 0;
  }
  if (name.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(name[i]);
    if ((next & 0xc0) != 0x80) return 0;
    point = (point << 6) | (next & 0x3fu);
  }
  // Refuses a point written longer than it needs: E0 80 AF comes to 0x2F, below 0x800, so a "/"
  // cannot pass in disguise.
  if (point < least || point > 0x10ffff) return 0;
  return length;
}

}  // namespace

std::string narrowName(std::u16string_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const char32_t unit = wide[i];
    // Only a high unit directly followed by a low one is joined; D800 before "z" goes out alone as
    // ED A0 80.
    if (isHighSurrogate(unit) && i + 1 < wide.size() && isLowSurrogate(wide[i + 1])) {
      const char32_t low = wide[++i];
      appendCodePoint(0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00), out);
    } else {
      appendCodePoint(unit, out);
    }
  }
  return out;
}

std::u16string wideName(std::string_view name) {
  std::u16string out;
  out.reserve(name.size());
  while (!name.empty()) {
    char32_t point = 0;
    const std::size_t length = decode(name, point);
    if (length == 0) {
      out += kReplacement;
      // Drops one byte only, so that a valid character right after a bad byte is still found; E8
      // A1 cut short gives two replacements.
      name.remove_prefix(1);
      continue;
    }
    appendUnits(point, out);
    name.remove_prefix(length);
  }
  return out;
}

std::wstring wideString(std::string_view name) {
  const std::u16string wide = wideName(name);
  return {wide.begin(), wide.end()};
}

}  // namespace pirsut
