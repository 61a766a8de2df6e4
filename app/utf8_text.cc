#include "app/utf8_text.h"

#include "terminal/console_encoder.h"
#include "text/utf8.h"

namespace pirsut {
namespace {

// Without a converter from Shift_JIS, every character beyond ASCII is replaced: the output stays
// valid UTF-8, and no text is shown as the wrong characters.
void replaceShiftJis(std::string_view bytes, std::string& out) {
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte < 0x80) {
      out += bytes[at];
      continue;
    }
    out += kReplacementCharacter;
    if (isShiftJisLeadByte(byte) && at + 1 < bytes.size() &&
        isShiftJisTrailByte(static_cast<unsigned char>(bytes[at + 1]))) {
      ++at;
    }
  }
}

}  // namespace

Utf8Text::Utf8Text() : encoder_(std::make_unique<ConsoleEncoder>()) {
  // A UTF-8 terminal's locale: the console's own conversion, colour sequences kept as bytes.
  if (!encoder_->setTarget("C.UTF-8", "UTF-8")) encoder_.reset();
}

Utf8Text::~Utf8Text() = default;

std::string_view Utf8Text::convert(std::string_view text, TextEncoding encoding) {
  text = withoutLineEnd(text);
  valid_.clear();
  if (encoding == TextEncoding::kUtf8) {
    appendValidUtf8(text, valid_);
  } else if (encoder_ == nullptr) {
    replaceShiftJis(text, valid_);
  } else {
    // The console's conversion gives valid UTF-8 already; checked again all the same, since
    // whatever it cannot convert would otherwise go out as it came.
    converted_.clear();
    encoder_->encode(text, encoding, converted_);
    encoder_->finish(converted_);
    appendValidUtf8(converted_, valid_);
  }
  return valid_;
}

}  // namespace pirsut
