// Numbers written in decimal, the one way the program writes them.
#ifndef PIRSUT_TEXT_DECIMAL_H_
#define PIRSUT_TEXT_DECIMAL_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace pirsut {

/// What fills a number out to its width.
enum class Fill : std::uint8_t {
  kBlanks,  ///< blanks before it, sign and all, as printf's "%*d": the listing's date line
  kZeros,   ///< zeros before its digits, after a "-": dates and times for other programs
};

/// Appends `value` in decimal, filled out to `width`: with kBlanks, `width` counts its sign;
/// with kZeros, its digits alone.
void appendDecimal(std::string& out, std::int64_t value, std::size_t width = 0,
                   Fill fill = Fill::kBlanks);

}  // namespace pirsut

#endif  // PIRSUT_TEXT_DECIMAL_H_
