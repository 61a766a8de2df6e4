#include <iconv.h>

#include <cerrno>

#include "terminal/charset.h"

namespace pirsut {
namespace {

// iconv_open's failure value.
const auto kNoConverter = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)

}  // namespace

CharsetConverter::~CharsetConverter() {
  if (handle_ != nullptr) iconv_close(static_cast<iconv_t>(handle_));
}

bool CharsetConverter::open(const char* to, const char* from) {
  const iconv_t converter = iconv_open(to, from);
  if (converter == kNoConverter) return false;
  handle_ = converter;
  return true;
}

bool CharsetConverter::convert(std::string_view in, std::string& out) {
  auto* const converter = static_cast<iconv_t>(handle_);
  const std::size_t start = out.size();
  // iconv takes a non-const input pointer but never writes through it.
  char* input = const_cast<char*>(in.data());
  std::size_t inputLeft = in.size();
  while (inputLeft > 0) {
    const std::size_t used = out.size();
    out.resize(used + inputLeft * 4 + 16);
    char* output = out.data() + used;
    std::size_t outputLeft = out.size() - used;
    const std::size_t result = iconv(converter, &input, &inputLeft, &output, &outputLeft);
    out.resize(out.size() - outputLeft);
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
      out.resize(start);
      iconv(converter, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
      return false;
    }
  }
  // Targets with shift states end in the initial one, so each piece stands on its own.
  char tail[16];
  char* output = tail;
  std::size_t outputLeft = sizeof tail;
  iconv(converter, nullptr, nullptr, &output, &outputLeft);
  out.append(tail, sizeof tail - outputLeft);
  return true;
}

}  // namespace pirsut
