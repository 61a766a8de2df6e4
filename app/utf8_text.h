// What the outputs meant for other programs (--json, --ics) share: entry texts in UTF-8 whatever
// the locale and the file's encoding.
#ifndef PIRSUT_APP_UTF8_TEXT_H_
#define PIRSUT_APP_UTF8_TEXT_H_

#include <string>
#include <string_view>

#include "text/encoding.h"
#include "text/line_end.h"
#include "text/utf8.h"

namespace pirsut {

/// Turns entry texts into UTF-8.
class Utf8Text {
 public:
  /// The entry text `text`, in `encoding`, without its line end ("\n", and a "\r" before it)
  /// and in valid UTF-8: Shift_JIS converted as the console converts it for a UTF-8 terminal
  /// (text/shift_jis.h), every byte or character that is not valid in `encoding` U+FFFD. The
  /// view holds until the next call.
  std::string_view convert(std::string_view text, TextEncoding encoding);

 private:
  std::string valid_;
};

}  // namespace pirsut

#endif  // PIRSUT_APP_UTF8_TEXT_H_
