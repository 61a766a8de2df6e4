// What the outputs meant for other programs (--json, --ics) share: entry texts in UTF-8 whatever
// the locale and the file's encoding, and numbers with leading zeros.
#ifndef PIRSUT_APP_UTF8_TEXT_H_
#define PIRSUT_APP_UTF8_TEXT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "text/encoding.h"
#include "text/line_end.h"
#include "text/utf8.h"

namespace pirsut {

class ConsoleEncoder;

/// Turns entry texts into UTF-8.
class Utf8Text {
 public:
  Utf8Text();
  Utf8Text(const Utf8Text&) = delete;
  Utf8Text& operator=(const Utf8Text&) = delete;
  ~Utf8Text();

  /// The entry text `text`, in `encoding`, without its line end ("\n", and a "\r" before it)
  /// and in valid UTF-8: Shift_JIS converted as the console converts it for a UTF-8 terminal,
  /// every byte or character that is not valid in `encoding` U+FFFD. The view holds until the
  /// next call.
  std::string_view convert(std::string_view text, TextEncoding encoding);

 private:
  std::unique_ptr<ConsoleEncoder> encoder_;  // none: the system cannot convert from Shift_JIS
  std::string converted_;
  std::string valid_;
};

}  // namespace pirsut

#endif  // PIRSUT_APP_UTF8_TEXT_H_
