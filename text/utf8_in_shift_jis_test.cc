#include "text/utf8_in_shift_jis.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/charset.h"

namespace pirsut {
namespace {

std::string utf8Of(std::uint32_t point) {
  std::string out;
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xc0 | point >> 6);
    out += static_cast<char>(0x80 | (point & 0x3f));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xe0 | point >> 12);
    out += static_cast<char>(0x80 | (point >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (point & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | point >> 18);
    out += static_cast<char>(0x80 | (point >> 12 & 0x3f));
    out += static_cast<char>(0x80 | (point >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (point & 0x3f));
  }
  return out;
}

// The parts one after another.
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (const std::string_view part : parts) out += part;
  return out;
}

// What appendUtf8InShiftJis appends for `bytes`, after checking that writeUtf8InShiftJis writes
// the same into a room as long as the text (converted in place), into one just as long as what
// it makes (through the stack, or a string past 256 bytes), and that less does not fit.
std::string converted(std::string_view bytes) {
  std::string out = "<";
  appendUtf8InShiftJis(bytes, out);
  out.erase(0, 1);
  for (const std::size_t size : {bytes.size(), out.size()}) {
    std::string room(size, '\0');
    EXPECT_EQ(writeUtf8InShiftJis(bytes, room), out.size()) << ::testing::PrintToString(bytes);
    EXPECT_EQ(room.substr(0, out.size()), out) << ::testing::PrintToString(bytes);
  }
  if (!out.empty()) {
    for (const std::size_t size : {out.size() - 1, out.size() / 2}) {
      std::string less(size, '\0');
      EXPECT_EQ(writeUtf8InShiftJis(bytes, less), size + 1) << ::testing::PrintToString(bytes);
    }
  }
  return out;
}

// The length of the valid UTF-8 character at `at`, read byte by byte from its code point's
// bits, or 0.
std::size_t characterAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  const std::size_t length = lead >= 0xf0 && lead < 0xf8   ? 4
                             : lead >= 0xe0 && lead < 0xf0 ? 3
                             : lead >= 0xc0 && lead < 0xe0 ? 2
                                                           : 0;
  if (length == 0 || text.size() - at < length) return 0;
  std::uint32_t point = lead & (0x7fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return 0;
    point = point << 6 | (byte(i) & 0x3fu);
  }
  constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < kLeast[length] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) {
    return 0;
  }
  return length;
}

// What the console made of UTF-8 for CP932 through the system's converter: every character
// converted on its own ("?" where it converts none), "?" for each byte that starts none.
class SystemConversion {
 public:
  SystemConversion() { opened_ = converter_.open("CP932", "UTF-8"); }
  /// Whether the system's converter is the GNU C library's, whose bytes the table gives.
  static constexpr bool isTheTables() {
#if defined(__GLIBC__)
    return true;
#else
    return false;
#endif
  }
  bool opened() const { return opened_; }

  std::string of(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t length = characterAt(text, at);
      if (length == 0) {
        out += '?';
        ++at;
        continue;
      }
      if (!converter_.convert(text.substr(at, length), out)) out += '?';
      at += length;
    }
    return out;
  }

 private:
  CharsetConverter converter_;
  bool opened_ = false;
};

// Every code point, as the system converts it on its own.
TEST(Utf8InShiftJis, EveryCodePointAsTheSystemConvertsIt) {
  if (!SystemConversion::isTheTables()) GTEST_SKIP() << "the table is the GNU C library's";
  SystemConversion system;
  ASSERT_TRUE(system.opened());
  std::size_t differences = 0;
  std::size_t shown = 0;
  for (std::uint32_t point = 0; point <= 0x10ffff; ++point) {
    if (point >= 0xd800 && point <= 0xdfff) continue;
    const std::string character = utf8Of(point);
    const std::string expected = system.of(character);
    if (expected != "?") ++shown;
    if (converted(character) != expected && ++differences <= 10) {
      ADD_FAILURE() << std::hex << "U+" << point << ": "
                    << ::testing::PrintToString(converted(character)) << ", the system "
                    << ::testing::PrintToString(expected);
    }
  }
  EXPECT_EQ(differences, 0u);
  // ASCII but "?" itself, the pairs and katakana CP932 gives back, nine look-alikes and the 128
  // tag characters.
  EXPECT_EQ(shown, 9533u);
}

// Runs of ASCII of every length around a word at every place, beside characters of every
// length, bytes that start none, and unfinished characters at the end of the text.
TEST(Utf8InShiftJis, SpansAtEveryPlaceAsCharacterByCharacter) {
  if (!SystemConversion::isTheTables()) GTEST_SKIP() << "the table is the GNU C library's";
  SystemConversion system;
  ASSERT_TRUE(system.opened());
  const std::string pieces[] = {
      "\xe6\x97\xa5",      // 日
      "\xc3\xa9",          // é, which CP932 cannot hold
      "\xc2\xa5",          // ¥, a look-alike
      "\xef\xbd\xb1",      // ｱ, one byte
      "\xe2\x91\xa0",      // ①, the NEC row 13
      "\xe2\x85\xb0",      // ⅰ, the IBM extension
      "\xf0\x9f\x98\x80",  // an emoji
      "\xf3\xa0\x80\x81",  // a tag character
      "\x80",              // a continuation byte alone
      "\xff",
      "\xe6\x97",          // unfinished
      "\xf0\x9f\x98",      //
      "\xc0\xaf",          // overlong
      "\xed\xa0\x80",      // a surrogate
      "\xf4\x90\x80\x80",  // past U+10FFFF
      "\x93\xfa",          // Shift_JIS
  };
  for (const std::string& piece : pieces) {
    for (std::size_t before = 0; before <= 34; ++before) {
      for (std::size_t after = 0; after <= 18; ++after) {
        const std::string text = joined({std::string(before, 'a'), piece, std::string(after, 'b')});
        ASSERT_EQ(converted(text), system.of(text)) << ::testing::PrintToString(text);
        const std::string twice = joined({piece, std::string(before, 'c'), piece, piece});
        ASSERT_EQ(converted(twice.substr(0, twice.size() - after % 4)),
                  system.of(twice.substr(0, twice.size() - after % 4)))
            << ::testing::PrintToString(twice);
      }
    }
  }
}

// A line of Japanese text with each of its bytes in turn replaced by one that breaks it.
TEST(Utf8InShiftJis, ABrokenByteAtEveryPlace) {
  if (!SystemConversion::isTheTables()) GTEST_SKIP() << "the table is the GNU C library's";
  SystemConversion system;
  ASSERT_TRUE(system.opened());
  const std::string line =
      "01/04 \xe4\xbc\x9a\xe8\xad\xb0 10:00 \xe6\x9c\xac\xe7\xa4\xbe\xe3\x81\xa7\xe7\xa2\xba"
      "\xe8\xaa\x8d\xef\xbd\xb1\xef\xbe\x9f\r\n";
  for (std::size_t at = 0; at < line.size(); ++at) {
    for (const char broken : {'\x80', '\xc0', '\xe6', '\xff', '\x00', 'x'}) {
      std::string text = line;
      text[at] = broken;
      ASSERT_EQ(converted(text), system.of(text)) << at << ' ' << ::testing::PrintToString(text);
    }
  }
}

// Random texts of ASCII, characters of CP932 and beyond, and stray bytes.
TEST(Utf8InShiftJis, RandomTexts) {
  if (!SystemConversion::isTheTables()) GTEST_SKIP() << "the table is the GNU C library's";
  SystemConversion system;
  ASSERT_TRUE(system.opened());
  std::mt19937 random(31);  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same texts every run
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const int parts = static_cast<int>(random() % 40);
    for (int part = 0; part < parts; ++part) {
      switch (random() % 5) {
        case 0:
          text.append(random() % 20, static_cast<char>('A' + random() % 26));
          break;
        case 1:
          text += utf8Of(static_cast<std::uint32_t>(0x3000 + random() % 0x7000));
          break;
        case 2:
          text += utf8Of(static_cast<std::uint32_t>(0x80 + random() % 0x2800));
          break;
        case 3:
          text += utf8Of(static_cast<std::uint32_t>(0x10000 + random() % 0xf0000));
          break;
        default:
          text += static_cast<char>(0x80 + random() % 0x80);
          break;
      }
    }
    ASSERT_EQ(converted(text), system.of(text)) << ::testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace pirsut
