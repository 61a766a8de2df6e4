#include "text/shift_jis.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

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

// What `bytes` become read one character at a time, as appendShiftJisInUtf8 is to convert them:
// ASCII as it is, each pair and half-width katakana as the system's converter gives it, U+FFFD
// for a pair it converts none of and for every other byte (a lead byte whose next byte is no trail
// byte among them), a lead byte at the very end left out. Sets `taken`. (Systems differ on the
// bytes that are no character: Windows gives 80 as U+0080.)
std::string expectedUtf8(CharsetConverter& converter, std::string_view bytes, std::size_t& taken) {
  std::string out;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    std::size_t length = 1;
    if (isShiftJisLeadByte(byte)) {
      if (at + 1 == bytes.size()) break;
      if (isShiftJisTrailByte(static_cast<unsigned char>(bytes[at + 1]))) length = 2;
    }
    const std::string_view character = bytes.substr(at, length);
    const bool systemsCharacter = length == 2 || isShiftJisHalfWidthKatakana(byte);
    const std::string utf8 = byte < 0x80        ? std::string{character}
                             : systemsCharacter ? systemUtf8(converter, character)
                                                : std::string{};
    out += utf8.empty() ? std::string{kReplacement} : utf8;
    at += length;
  }
  taken = at;
  return out;
}

void expectAsTheSystemConverts(CharsetConverter& converter, std::string_view bytes) {
  std::size_t taken = 0;
  const std::string expected = expectedUtf8(converter, bytes, taken);
  std::string out = "<";
  EXPECT_EQ(appendShiftJisInUtf8(bytes, out), taken) << ::testing::PrintToString(bytes);
  EXPECT_EQ(out, "<" + expected) << ::testing::PrintToString(bytes);
  // Written into a room with space for the most it can make (converted in place), one just as
  // long as what it makes (a chunk at a time through a buffer), and one byte less.
  for (const std::size_t size : {3 * bytes.size() + 8, expected.size()}) {
    std::string room(size, '\0');
    std::size_t written = 0;
    EXPECT_EQ(writeShiftJisInUtf8(bytes, room, written), expected.size())
        << ::testing::PrintToString(bytes);
    EXPECT_EQ(written, taken) << ::testing::PrintToString(bytes);
    EXPECT_EQ(room.substr(0, expected.size()), expected) << ::testing::PrintToString(bytes);
  }
  if (!expected.empty()) {
    std::string less(expected.size() - 1, '\0');
    std::size_t written = 0;
    EXPECT_EQ(writeShiftJisInUtf8(bytes, less, written), less.size() + 1)
        << ::testing::PrintToString(bytes);
  }
}

// The edges of the fast paths: ASCII copied eight bytes at a time, pairs two at a time, the
// output in chunks of 1024 bytes in. Every text here is converted whole and as the system's
// converter converts each of its characters.
TEST(ShiftJisInUtf8, TheEdgesOfTheFastPaths) {
  CharsetConverter converter;
  ASSERT_TRUE(converter.open("UTF-8", "CP932"));
  const std::vector<std::string> tails = {
      "\x93\xfa",                  // 日
      "\x97\x5c\x92\xe8",          // 予定: a trail byte in ASCII
      "\x93",                      // a lead byte at the very end
      "\x93\n",                    // a lead byte and no trail byte
      "\x93\x93\xfa",              // 93 as a trail byte, then a lead byte at the end
      "\x89\xef\x8b\x63\x93",      // two pairs and a lead byte at the end
      "\x89\xef\x8b\x63\x93\x7f",  // two pairs, then a lead byte before 7F, no trail byte
      "\x89\xef\xab\x8b\x63",      // a half-width katakana between two pairs
      "\x80\xa0\xfd\xff",          // bytes that begin no character
      "\x85\x40\x89\xef",          // unassigned, then a pair
      "\x89\xef\x8b\x63\x8e\x95x\x88\xe3\x8e\xd2",
  };
  // A run of ASCII that ends at every place of an eight-byte word, and at every place around the
  // end of a chunk, then each tail, with and without ASCII after it.
  std::vector<std::size_t> runs;
  for (std::size_t run = 0; run <= 40; ++run) runs.push_back(run);
  for (std::size_t run = 1012; run <= 1030; ++run) runs.push_back(run);
  for (const std::size_t run : runs) {
    for (const std::string& tail : tails) {
      const std::string text = std::string(run, 'a') + tail;
      for (const std::string_view after : {std::string_view{}, std::string_view{"07/03\n"},
                                           std::string_view{text}.substr(0, run)}) {
        std::string whole = text;
        whole += after;
        expectAsTheSystemConverts(converter, whole);
      }
    }
  }
  // Pairs across the end of a chunk at every place: pairs after an odd and an even run, and a
  // run of pairs longer than a few chunks.
  for (std::size_t run = 1000; run <= 1030; ++run) {
    std::string text(run, ' ');
    for (int i = 0; i < 20; ++i) text += "\x89\xef";
    expectAsTheSystemConverts(converter, text);
  }
  for (std::size_t run = 0; run <= 2; ++run) {
    std::string text(run, ' ');
    for (int i = 0; i < 2000; ++i) text += "\x89\xef";
    expectAsTheSystemConverts(converter, text + "\x93");
  }
}

// Random texts of every kind of byte, converted whole and cut in two at every place, the cut
// as a console's pieces come: what the first piece leaves is put before the second.
TEST(ShiftJisInUtf8, RandomTextsWholeAndInTwoPieces) {
  CharsetConverter converter;
  ASSERT_TRUE(converter.open("UTF-8", "CP932"));
  std::mt19937 random(7);
  const std::string kinds[] = {"a",    "\x1b[37m", "07/03 ", "\x93\xfa", "\x97\x5c", "\x93",
                               "\xab", "\x80",     "\xff",   "\x85\x40", "\n",       "\x7f"};
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const auto pieces = 1 + random() % 40;
    for (unsigned i = 0; i < pieces; ++i) text += kinds[random() % std::size(kinds)];
    expectAsTheSystemConverts(converter, text);
    std::size_t taken = 0;
    const std::string whole = expectedUtf8(converter, text, taken);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      std::string out;
      const std::size_t first = appendShiftJisInUtf8(std::string_view{text}.substr(0, cut), out);
      const std::string rest = text.substr(first);
      const std::size_t second = appendShiftJisInUtf8(rest, out);
      EXPECT_EQ(first + second, taken) << ::testing::PrintToString(text) << " cut at " << cut;
      EXPECT_EQ(out, whole) << ::testing::PrintToString(text) << " cut at " << cut;
    }
  }
}

// What `bytes` become read one character at a time by the rules of the header, each character's
// form from shiftJisCharacterInUtf8 (held to the system's converter above). Sets `taken`.
std::string characterByCharacter(std::string_view bytes, std::size_t& taken) {
  std::string out;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const bool lead = isShiftJisLeadByte(static_cast<unsigned char>(bytes[at]));
    if (lead && at + 1 == bytes.size()) break;
    const std::size_t length =
        lead && isShiftJisTrailByte(static_cast<unsigned char>(bytes[at + 1])) ? 2 : 1;
    const std::string_view utf8 = shiftJisCharacterInUtf8(bytes.substr(at, length));
    out += utf8.empty() ? kReplacement : utf8;
    at += length;
  }
  taken = at;
  return out;
}

// Whether `text` converted in two pieces, cut at `cut` (what the first leaves put before the
// second), gives `expected` and takes `taken` bytes, as read one character at a time; says how
// it differs where it does not.
bool cutAsOneByOne(const std::string& text, std::size_t cut, const std::string& expected,
                   std::size_t taken) {
  std::string out;
  const std::size_t first = appendShiftJisInUtf8(std::string_view{text}.substr(0, cut), out);
  const std::size_t second = appendShiftJisInUtf8(std::string_view{text}.substr(first), out);
  if (first + second == taken && out == expected) return true;
  ADD_FAILURE() << ::testing::PrintToString(text) << " cut at " << cut << ": "
                << ::testing::PrintToString(out) << ", taken " << first + second << ", one by one "
                << ::testing::PrintToString(expected) << ", taken " << taken;
  return false;
}

// Random bytes, most of them where the rules meet: lead bytes (in runs of either length), bytes
// that are only trail bytes, 80, A0 and FD to FF, and runs of ASCII, at lengths around every
// eight-byte word and chunk of the fast paths, converted whole and cut in two as a console's
// pieces come (what the first leaves put before the second).
TEST(ShiftJisInUtf8, RandomBytesAsReadOneByOneWholeAndCut) {
  std::mt19937 random(19);
  auto below = [&random](unsigned bound) { return static_cast<unsigned>(random() % bound); };
  const std::string special = "\x80\xa0\xfd\xfe\xff";
  auto randomByte = [&]() -> char {
    const unsigned roll = below(100);
    if (roll < 35) return static_cast<char>(below(2) == 0 ? 0x81 + below(31) : 0xe0 + below(29));
    if (roll < 50) return static_cast<char>(0x40 + below(0x3f));  // ASCII trail bytes
    if (roll < 62) return static_cast<char>(0xa1 + below(0x3f));  // half-width katakana
    if (roll < 72) return special[below(static_cast<unsigned>(special.size()))];
    if (roll < 80) return below(2) == 0 ? '\x7f' : '\n';
    return static_cast<char>(below(0x40));
  };
  std::vector<std::size_t> sizes;
  for (std::size_t size = 0; size <= 20; ++size) sizes.push_back(size);
  for (const std::size_t edge : {32u, 64u, 128u, 1024u, 2048u}) {
    for (std::size_t size = edge - 3; size <= edge + 3; ++size) sizes.push_back(size);
  }
  std::size_t failures = 0;
  for (const std::size_t size : sizes) {
    for (int round = 0; round < 40 && failures < 10; ++round) {
      std::string text;
      while (text.size() < size) {
        if (below(10) == 0) {
          text.append(1 + below(20), static_cast<char>('a' + below(26)));
        } else {
          text += randomByte();
        }
      }
      text.resize(size);
      std::size_t taken = 0;
      const std::string expected = characterByCharacter(text, taken);
      std::vector<std::size_t> cuts;
      for (std::size_t cut = 0; cut <= size; ++cut) {
        const std::size_t fromEnd = size - cut;
        if (size <= 140 || cut % 64 <= 2 || cut % 64 >= 62 || fromEnd <= 10) cuts.push_back(cut);
      }
      for (const std::size_t cut : cuts) {
        if (!cutAsOneByOne(text, cut, expected, taken)) {
          ++failures;
          break;
        }
      }
    }
  }
}

// Runs of lead bytes of every length up to six ending at every place of the first 140 bytes,
// before a byte of each kind (an ASCII trail byte, no trail byte, a trail byte above ASCII, a
// byte that begins no character, the end), and runs of ASCII of every length up to 40 at every
// place, converted whole and cut at 64, 65 and 128, as read one character at a time: the places
// where a conversion 64 bytes at a time would go wrong (a pair across the edge, a lead byte at
// the edge left alone or taking the next byte, the runs that go on past the edge).
TEST(ShiftJisInUtf8, RunsAtEveryPlaceAroundSixtyFourBytes) {
  const std::string leads = "\x93\xfa\x81\xfc\xe0\x9f";
  const std::string afterRun[] = {"a", "\x7f", "\x80", "\xa1", "\xfd", ""};
  std::size_t failures = 0;
  auto check = [&failures](const std::string& text) {
    std::size_t taken = 0;
    const std::string expected = characterByCharacter(text, taken);
    for (const std::size_t cut :
         {text.size(), std::size_t{64}, std::size_t{65}, std::size_t{128}}) {
      if (cut > text.size() || failures >= 10) continue;
      if (!cutAsOneByOne(text, cut, expected, taken)) ++failures;
    }
  };
  for (std::size_t place = 0; place <= 140; ++place) {
    // Before the run: pairs and ASCII, so that the run starts at `place`.
    std::string before;
    while (before.size() + 2 <= place) before += before.size() % 6 == 0 ? "  " : "\x89\xef";
    before.append(place - before.size(), '-');
    for (std::size_t run = 1; run <= leads.size(); ++run) {
      for (const std::string& after : afterRun) {
        for (const std::string_view rest : {"", "07/03 \x1b[37m......\x1b[m\n", "\x93"}) {
          std::string text = before;
          text.append(leads, 0, run);
          text += after;
          text += rest;
          check(text);
        }
      }
    }
    for (std::size_t ascii = 1; ascii <= 40; ++ascii) {
      std::string text = before;
      text.append(ascii, 'a');
      text += "\x93\xfa";
      text.append(ascii, 'b');
      check(text);
    }
  }
}

// Texts long enough (512 bytes and more) to be converted in two parts in turns, by steps of 32
// bytes: runs of pairs of every length up to 20 (a step takes six), a byte that begins no pair
// after them (a half-width katakana, 80, FD, a lead byte before no trail byte), runs of ASCII up
// to 40 and lead bytes at the end of a step's 32 bytes, the byte below 0x40 after which the
// second part starts at every place around the middle or nowhere near it (all bytes from 0x40
// up, converted in one part), an odd run of lead bytes at the very end; whole and cut in two
// (what the first leaves put before the second), as read one character at a time.
TEST(ShiftJisInUtf8, LongTextsInTwoPartsAndStepsOfThirtyTwoBytes) {
  std::mt19937 random(23);
  auto below = [&random](unsigned bound) { return static_cast<unsigned>(random() % bound); };
  const std::string afterPairs[] = {"",      "\xab",     "\x80",     "\xfd",
                                    "\x93@", "\x93\x7f", "\x93\xfd", "@"};
  auto piece = [&](bool lowBytes) {
    std::string text;
    switch (below(4)) {
      case 0:
        text.append(below(41), lowBytes ? ' ' : 'a');
        break;
      case 1:
        for (unsigned pair = below(21); pair > 0; --pair)
          text += below(2) == 0 ? "\x89\xef" : "\x97\x5c";
        text += afterPairs[below(static_cast<unsigned>(std::size(afterPairs)))];
        break;
      case 2:
        text.append(1 + below(5), '\x93');  // lead bytes, pairs of two or one left over
        text += lowBytes && below(2) == 0 ? "\n" : "a";
        break;
      default:
        text += lowBytes ? "07/03 \x1b[37m" : "@abc";
        break;
    }
    return text;
  };
  std::size_t failures = 0;
  for (int round = 0; round < 400 && failures < 10; ++round) {
    const bool lowBytes = round % 4 != 0;  // else no byte below 0x40: one part
    std::string text;
    const std::size_t size = 512 + below(300);
    while (text.size() < size) text += piece(lowBytes);
    if (round % 8 == 1) text.append(1 + 2 * below(3), '\xe0');  // a lead byte left at the end
    std::size_t taken = 0;
    const std::string expected = characterByCharacter(text, taken);
    for (const std::size_t cut :
         {text.size(), text.size() / 2, std::size_t{600}, text.size() - 1}) {
      if (cut <= text.size() && !cutAsOneByOne(text, cut, expected, taken)) ++failures;
    }
  }
  // Every place of the byte after which the second part starts, around the middle.
  for (std::size_t place = 230; place <= 290 && failures < 10; ++place) {
    std::string text;
    while (text.size() < 520) text += "\x89\xef\x97\x5c\xab@";
    text[place] = '\n';
    std::size_t taken = 0;
    const std::string expected = characterByCharacter(text, taken);
    if (!cutAsOneByOne(text, text.size(), expected, taken)) ++failures;
  }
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
