#include "terminal/wide_names.h"

#include <gtest/gtest.h>

#include <string>

namespace pirsut {
namespace {

TEST(WideNames, GoThereAndBackUnchanged) {
  const struct {
    std::u16string wide;
    std::string narrow;
  } cases[] = {
      {u"", ""},
      {u"Welmar.dat", "Welmar.dat"},
      {u"C:\\Users\\\u592a\u90ce\\", "C:\\Users\\\xe5\xa4\xaa\xe9\x83\x8e\\"},  // 太郎
      {u"\u8868\\", "\xe8\xa1\xa8\\"},  // 表: 95 5C in Shift_JIS, no 5C here
      {u"\u00e9\u07ff\u0800\uffff", "\xc3\xa9\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf"},
      {u"\U0001f4c5", "\xf0\x9f\x93\x85"},            // a surrogate pair
      {u"a\xd800z", "a\xed\xa0\x80z"},                // a lone high surrogate
      {u"a\xdc00", "a\xed\xb0\x80"},                  // a lone low surrogate
      {u"\xdc00\xd800", "\xed\xb0\x80\xed\xa0\x80"},  // a pair the wrong way round
      {u"\xd800", "\xed\xa0\x80"},                    // a high surrogate at the end
      {std::u16string(1, u'\0') + u"x", std::string(1, '\0') + "x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(narrowName(c.wide), c.narrow);
    EXPECT_EQ(wideName(c.narrow), c.wide) << c.narrow;
  }
}

TEST(WideNames, BytesThatStartNoCharacterBecomeTheReplacement) {
  const struct {
    std::string narrow;
    std::u16string wide;
  } cases[] = {
      {"\x95\x5c", u"\ufffd\\"},                          // Shift_JIS is not taken for UTF-8
      {"a\xe8\xa1", u"a\ufffd\ufffd"},                    // a character cut short
      {"\xc0\xaf", u"\ufffd\ufffd"},                      // an overlong "/"
      {"\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},  // past U+10FFFF
      {"\x80z", u"\ufffdz"},
  };
  for (const auto& c : cases) EXPECT_EQ(wideName(c.narrow), c.wide) << c.narrow;
}

}  // namespace
}  // namespace pirsut
