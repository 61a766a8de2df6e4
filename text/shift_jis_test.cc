#include "text/shift_jis.h"

#include <gtest/gtest.h>

#include <string>

#include "terminal/charset.h"
#include "text/encoding.h"

namespace pirsut {
namespace {

constexpr std::string_view kReplacement = "\xef\xbf\xbd";

// What the system's converter makes of `character`; empty when it converts none.
std::string systemUtf8(CharsetConverter& converter, std::string_view character) {
  std::string out;
  if (!converter.convert(character, out)) out.clear();
  return out;
}

// The table against the system's CP932, character by character: every pair of a lead and a
// trail byte, and every single byte above ASCII that is no lead byte.
TEST(ShiftJisInUtf8, EveryCharacterAsTheSystemConvertsIt) {
  CharsetConverter converter;
  ASSERT_TRUE(converter.open("UTF-8", "CP932"));
  std::size_t assigned = 0;
  std::size_t differences = 0;
  auto compare = [&](std::string_view character) {
    const std::string expected = systemUtf8(converter, character);
    if (!expected.empty()) ++assigned;
    if (shiftJisCharacterInUtf8(character) != expected && ++differences <= 10) {
      ADD_FAILURE() << ::testing::PrintToString(std::string{character}) << ": "
                    << ::testing::PrintToString(std::string{shiftJisCharacterInUtf8(character)})
                    << ", the system " << ::testing::PrintToString(expected);
    }
  };
  for (unsigned lead = 0x80; lead < 0x100; ++lead) {
    const auto leadByte = static_cast<unsigned char>(lead);
    if (!isShiftJisLeadByte(leadByte)) {
      if (isShiftJisHalfWidthKatakana(leadByte)) compare(std::string(1, static_cast<char>(lead)));
      continue;
    }
    for (unsigned trail = 0; trail < 0x100; ++trail) {
      if (!isShiftJisTrailByte(static_cast<unsigned char>(trail))) continue;
      const char pair[] = {static_cast<char>(lead), static_cast<char>(trail)};
      compare({pair, sizeof pair});
    }
  }
  EXPECT_EQ(differences, 0u);
  EXPECT_EQ(assigned, 9604u + 63u);  // the pairs CP932 assigns, and the half-width katakana
}

// The whole text of every pair in a row, ASCII between the rows, goes through the fast path as
// each pair goes through the system's converter (U+FFFD where it converts none).
TEST(ShiftJisInUtf8, ATextOfEveryPairAsTheSystemConvertsEach) {
  CharsetConverter converter;
  ASSERT_TRUE(converter.open("UTF-8", "CP932"));
  std::string text;
  std::string expected;
  for (unsigned lead = 0x81; lead < 0xfd; ++lead) {
    if (!isShiftJisLeadByte(static_cast<unsigned char>(lead))) continue;
    for (unsigned trail = 0x40; trail < 0xfd; ++trail) {
      if (!isShiftJisTrailByte(static_cast<unsigned char>(trail))) continue;
      const char pair[] = {static_cast<char>(lead), static_cast<char>(trail)};
      text.append(pair, sizeof pair);
      const std::string utf8 = systemUtf8(converter, {pair, sizeof pair});
      expected += utf8.empty() ? std::string{kReplacement} : utf8;
    }
    const std::string ascii = lead % 2 == 0 ? "\n" : "  07/03 \x1b[37m ";
    text += ascii;
    expected += ascii;
  }
  std::string out = "<";
  EXPECT_EQ(appendShiftJisInUtf8(text, out), text.size());
  EXPECT_EQ(out, "<" + expected);
}

TEST(ShiftJisInUtf8, BytesThatAreNoCharacterAndALeadByteAtTheEnd) {
  const struct {
    std::string bytes;
    std::string utf8;
    std::size_t taken;
  } cases[] = {
      {"", "", 0},
      {"abc \x5c\x7e\x1b[m", "abc \x5c\x7e\x1b[m", 9},  // ASCII as it is
      {"\x93\xfa", "\xe6\x97\xa5", 2},                  // 日
      {"0123456\x93\xfa"
       "89",
       "0123456\xe6\x97\xa5"
       "89",
       11},                                                 // across 8 bytes
      {"\x97\x5c\x92\xe8", "\xe4\xba\x88\xe5\xae\x9a", 4},  // 予定: trail 5C
      {"(\xab", "(\xef\xbd\xab", 2},                        // half-width ｫ
      {"\xa1\xdf", "\xef\xbd\xa1\xef\xbe\x9f", 2},          // ｡ and ﾟ
      {"\x93\n", std::string{kReplacement} + "\n", 2},      // no trail byte
      {"\x93"
       "a",
       "\xe6\xae\xbf", 2},                         // "a" is a trail: 殿
      {"\x85\x40", std::string{kReplacement}, 2},  // unassigned
      {"\x87\x40", "\xe2\x91\xa0", 2},             // ①
      {"\xf0\x40", "\xee\x80\x80", 2},             // user-defined: U+E000
      {"\x80\xa0\xfd\xff",
       std::string{kReplacement} + std::string{kReplacement} + std::string{kReplacement} +
           std::string{kReplacement},
       4},
      {"x\x93", "x", 1},                    // lead at the end
      {"\x93\x93\xfa", "\xe6\xb6\x9b", 2},  // 涛: 93 as a trail byte, then a lead at the end
      {"\x81", "", 0},                      //
  };
  for (const auto& c : cases) {
    std::string out = "<";
    EXPECT_EQ(appendShiftJisInUtf8(c.bytes, out), c.taken) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(out, "<" + c.utf8) << ::testing::PrintToString(c.bytes);
  }
  EXPECT_EQ(shiftJisCharacterInUtf8("\x93"), "");  // half a character
  EXPECT_EQ(shiftJisCharacterInUtf8("\x80"), "");
  EXPECT_EQ(shiftJisCharacterInUtf8("a"), "a");
  EXPECT_EQ(shiftJisCharacterInUtf8("\x93\xfa\x93"), "");
  EXPECT_EQ(shiftJisCharacterInUtf8("\x93\x7f"), "");  // 7F is no trail byte
}

}  // namespace
}  // namespace pirsut
