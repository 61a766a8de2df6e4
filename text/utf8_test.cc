#include "text/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace pirsut {
namespace {

// The edges of every rule, each as the length of the character the text starts with.
TEST(Utf8CharacterLength, TheEdgesOfEveryForm) {
  const struct {
    std::string text;
    std::size_t length;
  } cases[] = {
      {"", 0},
      {"a", 1},
      {std::string(1, '\0'), 1},
      {"\x7f", 1},
      {"\x80", 0},          // a continuation byte alone
      {"\xbf", 0},          //
      {"\xc0\x80", 0},      // overlong two-byte forms
      {"\xc1\xbf", 0},      //
      {"\xc2\x80", 2},      // U+0080, the first two-byte form
      {"\xc2", 0},          // unfinished
      {"\xc2\x7f", 0},      // not a continuation byte
      {"\xc2\xc0", 0},      //
      {"\xdf\xbf", 2},      // U+07FF
      {"\xe0\x80\x80", 0},  // overlong three-byte forms
      {"\xe0\x9f\xbf", 0},  //
      {"\xe0\xa0\x80", 3},  // U+0800
      {"\xe0\xa0", 0},      // unfinished
      {"\xe0\xa0\x7f", 0},  // the third byte no continuation byte
      {"\xe1\x80\x80", 3},  //
      {"\xe6\x97\xa5", 3},  // 日
      {"\xec\xbf\xbf", 3},  //
      {"\xed\x80\x80", 3},  // U+D000
      {"\xed\x9f\xbf", 3},  // U+D7FF, the last before the surrogates
      {"\xed\xa0\x80", 0},  // U+D800, the first surrogate
      {"\xed\xbf\xbf", 0},  // U+DFFF, the last
      {"\xee\x80\x80", 3},  // U+E000
      {"\xef\xbf\xbd", 3},  // U+FFFD
      {"\xef\xbf\xbf", 3},  // U+FFFF
      {"\xef\xbb\xbf"
       "07/03",
       3},                          // a byte-order mark, then more
      {"\xf0\x80\x80\x80", 0},      // overlong four-byte forms
      {"\xf0\x8f\xbf\xbf", 0},      //
      {"\xf0\x90\x80\x80", 4},      // U+10000
      {"\xf0\x9f\x98\x80", 4},      // an emoji
      {"\xf0\x90\x80", 0},          // unfinished
      {"\xf0\x90\x80\xc0", 0},      // the fourth byte no continuation byte
      {"\xf0\x90\x7f\x80", 0},      // the third byte no continuation byte
      {"\xf3\xbf\xbf\xbf", 4},      //
      {"\xf4\x8f\xbf\xbf", 4},      // U+10FFFF, the last
      {"\xf4\x90\x80\x80", 0},      // past U+10FFFF
      {"\xf5\x80\x80\x80", 0},      //
      {"\xf8\x88\x80\x80\x80", 0},  // five-byte forms never were UTF-8
      {"\xff", 0},                  //
      {"\x93\xfa", 0},              // Shift_JIS
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8CharacterLength(c.text), c.length) << ::testing::PrintToString(c.text);
  }
}

// The code point of `length` bytes by their bit patterns alone, and whether it is a character
// UTF-8 may give in that many bytes: a second reading of the rules, without their byte ranges.
bool decodesToCharacter(const unsigned char* bytes, std::size_t length) {
  static constexpr unsigned char kLeadMark[] = {0, 0x00, 0xc0, 0xe0, 0xf0};
  static constexpr unsigned char kLeadMask[] = {0, 0x80, 0xe0, 0xf0, 0xf8};
  static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if ((bytes[0] & kLeadMask[length]) != kLeadMark[length]) return false;
  std::uint32_t point = bytes[0] & static_cast<unsigned char>(~kLeadMask[length]);
  for (std::size_t i = 1; i < length; ++i) {
    if ((bytes[i] & 0xc0) != 0x80) return false;
    point = point << 6 | (bytes[i] & 0x3fu);
  }
  const bool surrogate = point >= 0xd800 && point <= 0xdfff;
  return point >= kLeast[length] && point <= 0x10ffff && !surrogate;
}

// Every sequence of one to three bytes (where a four-byte form is unfinished), and every
// four-byte one whose last byte stands for the rest: the edges of the continuation bytes, and
// bytes that are none.
TEST(Utf8CharacterLength, AgreesWithTheCodePointOfEverySequence) {
  std::size_t disagreements = 0;
  unsigned char bytes[4] = {};
  constexpr unsigned char kLastBytes[] = {0x00, 0x7f, 0x80, 0x8f, 0x90,
                                          0x9f, 0xa0, 0xbf, 0xc0, 0xff};
  for (unsigned first = 0; first < 256; ++first) {
    for (unsigned second = 0; second < 256; ++second) {
      for (unsigned third = 0; third < 256; ++third) {
        bytes[0] = static_cast<unsigned char>(first);
        bytes[1] = static_cast<unsigned char>(second);
        bytes[2] = static_cast<unsigned char>(third);
        const std::size_t length = utf8SequenceLength(bytes, 3);
        std::size_t expected = 0;
        for (std::size_t n = 1; n <= 3 && expected == 0; ++n) {
          if (decodesToCharacter(bytes, n)) expected = n;
        }
        if (first >= 0xf0 && expected == 0) {
          for (const unsigned char fourth : kLastBytes) {
            bytes[3] = fourth;
            const std::size_t four = utf8SequenceLength(bytes, 4);
            if (four != (decodesToCharacter(bytes, 4) ? 4u : 0u) && ++disagreements <= 10) {
              ADD_FAILURE() << std::hex << first << ' ' << second << ' ' << third << ' '
                            << unsigned{fourth} << ": " << four;
            }
          }
        }
        if (length != expected && ++disagreements <= 10) {
          ADD_FAILURE() << std::hex << first << ' ' << second << ' ' << third << ": " << length
                        << ", not " << expected;
        }
      }
    }
  }
  EXPECT_EQ(disagreements, 0u);
}

// Every lead byte above 127 with every second and third byte, and the fourth standing for the
// rest: the one-word judgement agrees with the code points.
TEST(Utf8MultibyteLength, AgreesWithTheCodePointOfEveryFourBytes) {
  std::size_t disagreements = 0;
  unsigned char bytes[4] = {};
  constexpr unsigned char kLastBytes[] = {0x00, 0x7f, 0x80, 0x8f, 0x90, 0xbf, 0xc0, 0xff};
  for (unsigned first = 0x80; first < 256; ++first) {
    for (unsigned second = 0; second < 256; ++second) {
      for (unsigned third = 0; third < 256; ++third) {
        for (const unsigned char fourth : kLastBytes) {
          bytes[0] = static_cast<unsigned char>(first);
          bytes[1] = static_cast<unsigned char>(second);
          bytes[2] = static_cast<unsigned char>(third);
          bytes[3] = fourth;
          std::size_t expected = 0;
          for (std::size_t n = 2; n <= 4 && expected == 0; ++n) {
            if (decodesToCharacter(bytes, n)) expected = n;
          }
          const std::size_t length = utf8MultibyteLength(bytes);
          if (length != expected && ++disagreements <= 10) {
            ADD_FAILURE() << std::hex << first << ' ' << second << ' ' << third << ' '
                          << unsigned{fourth} << ": " << length << ", not " << expected;
          }
        }
      }
    }
  }
  EXPECT_EQ(disagreements, 0u);
}

// Where the valid part of `text` from `at` on ends, read a byte at a time.
std::size_t validEndByteByByte(std::string_view text, std::size_t at) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  while (at < text.size()) {
    std::size_t length = bytes[at] < 0x80 ? 1 : 0;
    for (std::size_t n = 2; n <= 4 && length == 0 && at + n <= text.size(); ++n) {
      if (decodesToCharacter(bytes + at, n)) length = n;
    }
    if (length == 0) break;
    at += length;
  }
  return at;
}

// `text` with each byte that starts no valid character as "?", read a byte at a time.
std::string validBytesByteByByte(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = validEndByteByByte(text, at);
    out.append(text.substr(at, end - at));
    if (end < text.size()) out += '?';
    at = end + 1;
  }
  return out;
}

// The pieces that the texts of the span tests are made of: characters of every length, and
// bytes that break a rule in every way.
const std::string kPieces[] = {
    "\xe6\x97\xa5",      // 日
    "\xc3\xa9",          // é
    "\xc2\x80",          // U+0080
    "\xdf\xbf",          // U+07FF
    "\xe0\xa0\x80",      // U+0800
    "\xed\x9f\xbf",      // U+D7FF
    "\xef\xbf\xbf",      // U+FFFF
    "\xf0\x90\x80\x80",  // U+10000
    "\xf4\x8f\xbf\xbf",  // U+10FFFF
    "\x80",              // a continuation byte alone
    "\xbf",              //
    "\xc0\xaf",          // overlong
    "\xc1\xbf",          //
    "\xe0\x9f\xbf",      //
    "\xf0\x8f\xbf\xbf",  //
    "\xed\xa0\x80",      // a surrogate
    "\xf4\x90\x80\x80",  // past U+10FFFF
    "\xf5\x80\x80\x80",  //
    "\xff",              //
    "\xe6\x97",          // unfinished
    "\xf0\x9f\x98",      //
    "\xe6\xe6\x97\xa5",  // a lead byte where a continuation byte belongs
    "\x93\xfa",          // Shift_JIS
};

// The parts one after another.
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (const std::string_view part : parts) out += part;
  return out;
}

constexpr std::string_view kJapanese =
    "\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5";  // 日 six times

// Runs of ASCII of every length around 8, 16 and 32 bytes before and after each piece, the piece
// twice with a run between, and every start: judged as a byte at a time judges them, so a
// character across the edge of a word or a block and a broken byte at every place in one.
TEST(EndOfValidUtf8, SpansAtEveryPlaceAsAByteAtATime) {
  for (const std::string& piece : kPieces) {
    for (std::size_t before = 0; before <= 40; ++before) {
      for (std::size_t after = 0; after <= 20; ++after) {
        const std::string a(before, 'a');
        const std::string b(after, 'b');
        const std::string texts[] = {
            joined({a, piece, b}),
            joined({a, piece, b.substr(0, after % 4), piece, b}),
            joined({a.substr(0, before % 3), kJapanese, a.substr(0, before / 3), piece,
                    kJapanese.substr(0, 3), b}),
        };
        for (const std::string& text : texts) {
          std::string shown;
          appendValidUtf8(text, shown, "?");
          ASSERT_EQ(shown, validBytesByteByByte(text)) << ::testing::PrintToString(text);
          for (std::size_t at = 0; at <= text.size(); at += (at < 3 ? 1 : 7)) {
            ASSERT_EQ(endOfValidUtf8(text, at), validEndByteByByte(text, at))
                << ::testing::PrintToString(text) << " from " << at;
          }
        }
      }
    }
  }
}

// A long line of characters of every length with each byte in turn replaced by one that breaks
// it or by ASCII, and cut at every length.
TEST(EndOfValidUtf8, ABrokenByteAtEveryPlaceOfALongLine) {
  std::string line = "01/04 ";
  for (int i = 0; i < 6; ++i) {
    line += "\xe4\xbc\x9a\xe8\xad\xb0 10:00 \xc3\xa9\xf0\x9f\x98\x80\xef\xbd\xb1";
  }
  line += "\r\n";
  for (std::size_t at = 0; at < line.size(); ++at) {
    for (const char broken :
         {'\x80', '\xbf', '\xc0', '\xe0', '\xed', '\xf0', '\xf4', '\xff', 'x'}) {
      std::string text = line;
      text[at] = broken;
      ASSERT_EQ(endOfValidUtf8(text), validEndByteByByte(text, 0))
          << at << ' ' << ::testing::PrintToString(text);
    }
    ASSERT_EQ(endOfValidUtf8(std::string_view{line}.substr(0, at)),
              validEndByteByByte(std::string_view{line}.substr(0, at), 0))
        << at;
  }
}

// Random texts of the pieces and ASCII runs, as a byte at a time judges them.
TEST(EndOfValidUtf8, RandomTextsOfThePieces) {
  std::mt19937 random(6);  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same texts every run
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const auto parts = random() % 24;
    for (std::size_t part = 0; part < parts; ++part) {
      if (random() % 3 == 0) {
        text.append(random() % 12, 'a');
      } else {
        const auto index = random() % (random() % 8 == 0 ? std::size(kPieces) : 9);
        text += kPieces[index];
      }
    }
    ASSERT_EQ(endOfValidUtf8(text), validEndByteByByte(text, 0)) << ::testing::PrintToString(text);
  }
}

TEST(IsValidUtf8, WholeTexts) {
  const struct {
    std::string text;
    bool valid;
    std::size_t end;  // of the valid part
  } cases[] = {
      {"", true, 0},
      {"abc\n", true, 4},
      {"07/03 \xe6\x97\xa5\n", true, 10},
      {"\xef\xbb\xbf"
       "07/03 x\n",
       true, 11},
      {"\xe6\x97", false, 0},               // unfinished at the end
      {"a\xe6\x97\xa5\xe6\x97", false, 4},  //
      {"07/03 \x93\xfa\n", false, 6},       // Shift_JIS
      {"x\xc0\xaf", false, 1},              // overlong
      {"x\xe0\x80\xaf", false, 1},          //
      {"\xed\xa0\x80", false, 0},           // a surrogate
      {"\xf4\x90\x80\x80", false, 0},       // past U+10FFFF
      {"\xf0\x9f\x98\x80!", true, 5},       //
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isValidUtf8(c.text), c.valid) << ::testing::PrintToString(c.text);
    EXPECT_EQ(endOfValidUtf8(c.text), c.end) << ::testing::PrintToString(c.text);
  }
  // A view cut inside a character ends before it, whatever the bytes behind the view.
  constexpr std::string_view kDay = "a\xe6\x97\xa5\xf0\x9f\x98\x80";  // a, 日, an emoji
  for (std::size_t size = 0; size <= kDay.size(); ++size) {
    const std::size_t end = size < 4 ? 1 : size < 8 ? 4 : 8;
    EXPECT_EQ(endOfValidUtf8(kDay.substr(0, size)), std::min(end, size)) << size;
    EXPECT_EQ(utf8CharacterLength(kDay.substr(1, size)), size >= 3 ? 3u : 0u) << size;
  }
  EXPECT_EQ(endOfValidUtf8("\x80"
                           "ab\xff",
                           1),
            3u);
}

// Pieces cut anywhere, two and three cuts of each text, judged as the whole text is: ASCII runs
// longer than a word on either side of a cut, characters cut after each of their bytes.
TEST(Utf8Validity, PiecesCutAnywhereAreJudgedAsTheWhole) {
  const std::string run(19, 'a');
  const std::string texts[] = {
      "",
      run + "\xe6\x97\xa5" + run,
      run + "\xf0\x9f\x98\x80" + run + "\xc2\x80",
      "\xe6\x97",                      // unfinished at the end
      run + "\xe6\x97" + run,          // unfinished within
      "\xe0\x80\xaf" + run,            // overlong
      "\xed\xa0\x80",                  // a surrogate
      "\xf4\x90\x80\x80",              // past U+10FFFF
      "\xf4\x8f\xbf\xbf\xe6\x97\xa5",  // U+10FFFF, 日
      "07/03 \x93\xfa\n",              // Shift_JIS
      "\x80" + run,                    // a continuation byte alone
      "\xe6\xe6\x97\xa5",              // a lead byte where a continuation byte belongs
  };
  for (const std::string& text : texts) {
    const bool whole = isValidUtf8(text);
    for (std::size_t first = 0; first <= text.size(); ++first) {
      for (std::size_t second = first; second <= text.size(); ++second) {
        Utf8Validity validity;
        validity.add(std::string_view{text}.substr(0, first));
        validity.add(std::string_view{text}.substr(first, second - first));
        validity.add(std::string_view{text}.substr(second));
        EXPECT_EQ(validity.valid(), whole)
            << ::testing::PrintToString(text) << " cut at " << first << " and " << second;
      }
    }
  }
}

TEST(AppendValidUtf8, ReplacesEachByteThatStartsNoCharacter) {
  const struct {
    std::string bytes;
    std::string out;
  } cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"\xe6\x97\xa5", "\xe6\x97\xa5"},
      {"\xe6\x97"
       "a",
       "\xef\xbf\xbd\xef\xbf\xbd"
       "a"},
      {"\xe0\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // overlong: three bytes
      {"\x93\xfa", "\xef\xbf\xbd\xef\xbf\xbd"},
      {"x\xed\xa0\x80y", "x\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdy"},
  };
  for (const auto& c : cases) {
    std::string out = "<";
    appendValidUtf8(c.bytes, out);
    EXPECT_EQ(out, "<" + c.out) << ::testing::PrintToString(c.bytes);
  }
  std::string out;
  appendValidUtf8("a\xff", out, "?");
  EXPECT_EQ(out, "a?");
}

}  // namespace
}  // namespace pirsut
