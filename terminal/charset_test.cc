#include "terminal/charset.h"

#include <gtest/gtest.h>

#include <string>

namespace pirsut {
namespace {

// The system's converters, iconv or Windows' code pages, named as the console names them: both
// must refuse what the source does not define and what the target cannot show, rather than put
// a default character or a look-alike in its place.
TEST(CharsetConverter, ConvertsOrRefusesWhole) {
  const struct {
    const char* to;
    const char* from;
    std::string in;
    bool converts;
    std::string out;
  } cases[] = {
      {"UTF-8", "CP932", "\x95\x5c\x93\xfa", true, "\xe8\xa1\xa8\xe6\x97\xa5"},  // 表日
      {"UTF-8", "CP932", "\xb1", true, "\xef\xbd\xb1"},                          // ｱ
      {"UTF-8", "CP932", "\x87\x40", true, "\xe2\x91\xa0"},                      // ①
      {"UTF-8", "CP932", "\x85\x40", false, ""},  // a lead and trail byte that make nothing
      {"UTF-8", "CP932", "\x95", false, ""},      // a lead byte alone
      {"CP932", "UTF-8", "\xe8\xa1\xa8", true, "\x95\x5c"},
      {"CP932", "UTF-8", "\xc3\xa9", false, ""},  // é: not in CP932, not even as "e"
      {"CP932", "UTF-8", "\xe8\xa1", false, ""},  // a UTF-8 character cut short
      {"EUC-JP", "UTF-8", "\xe8\xa1\xa8", true, "\xc9\xbd"},
      {"EUC-JP", "UTF-8", "\xe2\x91\xa0", false, ""},  // ①: not in EUC-JP
      {"UTF-8", "UTF-8", "", true, ""},
  };
  for (const auto& c : cases) {
    CharsetConverter converter;
    ASSERT_TRUE(converter.open(c.to, c.from)) << c.to << " from " << c.from;
    std::string out = "kept";
    EXPECT_EQ(converter.convert(c.in, out), c.converts)
        << c.to << " from " << c.from << ": " << c.in;
    EXPECT_EQ(out, "kept" + c.out) << c.to << " from " << c.from << ": " << c.in;
  }
}

TEST(CharsetConverter, UnknownCharacterSetIsRefused) {
  CharsetConverter converter;
  EXPECT_FALSE(converter.open("NO-SUCH-SET", "UTF-8"));
  EXPECT_FALSE(converter.open("UTF-8", "NO-SUCH-SET"));
}

}  // namespace
}  // namespace pirsut
