// Names as Windows hands them over, in UTF-16, carried through the program as bytes.
//
// File names, the environment and the command line come from the wide Windows API and go back
// to it when a file is opened. In between the program holds them in std::string, as UTF-8 with
// one widening: a lone surrogate, which Windows allows in a name, is written as the three bytes
// UTF-8 would give its code point. Every UTF-16 text goes there and back unchanged, and the
// bytes 2F and 5C never stand inside a character, so the program can look for a separator byte
// by byte.
#ifndef PIRSUT_TERMINAL_WIDE_NAMES_H_
#define PIRSUT_TERMINAL_WIDE_NAMES_H_

#include <string>
#include <string_view>

namespace pirsut {

/// The bytes that carry `wide`.
std::string narrowName(std::u16string_view wide);

/// The UTF-16 text that `name` carries. A byte that starts no character becomes U+FFFD.
std::u16string wideName(std::string_view name);

/// The same as a wide string of the Windows API, whose wchar_t is a UTF-16 unit.
std::wstring wideString(std::string_view name);

}  // namespace pirsut

#endif  // PIRSUT_TERMINAL_WIDE_NAMES_H_
