// Conversion between character sets, as the system provides it.
#ifndef PIRSUT_TERMINAL_CHARSET_H_
#define PIRSUT_TERMINAL_CHARSET_H_

#include <string>
#include <string_view>

namespace pirsut {

/// Converts text from one character set to another, both named as the system names them
/// ("CP932", "UTF-8", "EUC-JP").
class CharsetConverter {
 public:
  CharsetConverter() = default;
  CharsetConverter(const CharsetConverter&) = delete;
  CharsetConverter& operator=(const CharsetConverter&) = delete;
  ~CharsetConverter();

  /// False when the system cannot convert between the two.
  bool open(const char* to, const char* from);

  /// Appends the conversion of the whole of `in` to `out`. False, with `out` unchanged, when
  /// `in` holds a sequence the source set does not define or the target cannot show.
  bool convert(std::string_view in, std::string& out);

 private:
  void* handle_ = nullptr;
};

}  // namespace pirsut

#endif  // PIRSUT_TERMINAL_CHARSET_H_
