#include "app/utf8_text.h"

#include "text/shift_jis.h"
#include "text/utf8.h"

namespace pirsut {

std::string_view Utf8Text::convert(std::string_view text, TextEncoding encoding) {
  text = withoutLineEnd(text);
  valid_.clear();
  if (encoding == TextEncoding::kUtf8) {
    appendValidUtf8(text, valid_);
  } else if (appendShiftJisInUtf8(text, valid_) < text.size()) {
    valid_ += kReplacementCharacter;  // a lead byte at the end, without its trail byte
  }
  return valid_;
}

}  // namespace pirsut
