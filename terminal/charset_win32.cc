// Conversion between character sets by Windows' own code pages.
#include <windows.h>

#include <cctype>
#include <charconv>
#include <string>

#include "terminal/charset.h"

namespace pirsut {
namespace {

struct CodePages {
  UINT to = 0;
  UINT from = 0;
};

// A name as the C library's converters compare them: case and "-" or "_" aside.
std::string canonical(const char* name) {
  std::string result;
  for (; *name != '\0'; ++name) {
    if (*name != '-' && *name != '_') {
      result += static_cast<char>(std::toupper(static_cast<unsigned char>(*name)));
    }
  }
  return result;
}

// The code page of a character set named as iconv names it, or as Windows does ("CP932",
// "WINDOWS-1252", "65001"); 0 for one Windows does not have.
UINT codePageOf(const char* name) {
  const std::string key = canonical(name);
  if (key == "UTF8") return CP_UTF8;
  for (const char* alias : {"CP932", "SHIFTJIS", "SJIS", "WINDOWS31J", "MSKANJI", "CSSHIFTJIS"}) {
    if (key == alias) return 932;
  }
  if (key == "EUCJP") return 20932;
  for (const char* alias : {"ANSIX3.41968", "ASCII", "USASCII"}) {
    if (key == alias) return 20127;
  }
  std::string_view digits = key;
  for (const std::string_view prefix : {"CP", "WINDOWS"}) {
    if (digits.substr(0, prefix.size()) == prefix) digits.remove_prefix(prefix.size());
  }
  UINT page = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), page);
  if (error != std::errc{} || end != digits.data() + digits.size()) return 0;
  return IsValidCodePage(page) != 0 ? page : 0;
}

bool toWide(UINT page, std::string_view in, std::wstring& wide) {
  const int inLength = static_cast<int>(in.size());
  const int length =
      MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, in.data(), inLength, nullptr, 0);
  if (length <= 0) return false;
  wide.resize(static_cast<std::size_t>(length));
  return MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, in.data(), inLength, wide.data(),
                             length) == length;
}

// False when the target cannot show a character: Windows would put its default character there,
// or a look-alike ("best fit"), and say nothing.
bool fromWide(UINT page, const std::wstring& wide, std::string& out) {
  const bool utf8 = page == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* const defaultTold = utf8 ? nullptr : &usedDefault;
  const int wideLength = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(page, flags, wide.data(), wideLength, nullptr, 0, nullptr, defaultTold);
  if (length <= 0 || usedDefault != FALSE) return false;
  const std::size_t start = out.size();
  out.resize(start + static_cast<std::size_t>(length));
  if (WideCharToMultiByte(page, flags, wide.data(), wideLength, out.data() + start, length, nullptr,
                          defaultTold) != length ||
      usedDefault != FALSE) {
    out.resize(start);
    return false;
  }
  return true;
}

}  // namespace

CharsetConverter::~CharsetConverter() { delete static_cast<CodePages*>(handle_); }

bool CharsetConverter::open(const char* to, const char* from) {
  const UINT toPage = codePageOf(to);
  const UINT fromPage = codePageOf(from);
  if (toPage == 0 || fromPage == 0) return false;
  delete static_cast<CodePages*>(handle_);
  handle_ = new CodePages{toPage, fromPage};
  return true;
}

bool CharsetConverter::convert(std::string_view in, std::string& out) {
  if (in.empty()) return true;
  const auto& pages = *static_cast<const CodePages*>(handle_);
  std::wstring wide;
  return toWide(pages.from, in, wide) && fromWide(pages.to, wide, out);
}

}  // namespace pirsut
