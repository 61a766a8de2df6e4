#include "terminal/console_encoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pirsut {
namespace {

constexpr const char* kReplacement = "\xef\xbf\xbd";  // U+FFFD in UTF-8

struct Target {
  const char* locale;
  const char* codeset;
};
constexpr Target kUtf8{"C.UTF-8", "UTF-8"};
constexpr Target kEucJp{"ja_JP.eucJP", "EUC-JP"};
constexpr Target kShiftJisLocale{"ja_JP.SJIS", "SHIFT_JIS"};
// The name "C" is what makes this console show Shift_JIS as it is: the codeset here is the one for
// plain ASCII and would not tell.
constexpr Target kCLocale{"C", "ANSI_X3.4-1968"};

std::string encode(const Target& target, const std::vector<std::string>& pieces,
                   TextEncoding encoding = TextEncoding::kShiftJis, bool colourOff = false) {
  ConsoleEncoder encoder;
  // A failure here does not stop the test: the pieces are still encoded, with nothing converted,
  // so the comparison that follows may fail as well.
  EXPECT_TRUE(encoder.setTarget(target.locale, target.codeset)) << target.codeset;
  encoder.setColourOff(colourOff);
  std::string out;
  for (const std::string& piece : pieces) encoder.encode(piece, encoding, out);
  // Needed for input that ends halfway: after "x\x93" the lead byte is still waiting for its trail
  // byte, and this call brings it out, as U+FFFD for UTF-8 and "?" for EUC-JP.
  encoder.finish(out);
  return out;
}

TEST(ConsoleEncoder, ShiftJisToUtf8AndEucJp) {
  const struct {
    // Some literals are cut in two, as "\xfa" "b", because a hex escape takes in whatever hex
    // digits follow it: "\xfab" would be read as one escape, too large for a char.
    std::vector<std::string> pieces;
    std::string utf8;
    std::string eucJp;
  } cases[] = {
      {{"abc"}, "abc", "abc"},
      {{"\x5c\x7e"}, "\x5c\x7e", "\x5c\x7e"},  // ASCII stays ASCII
      {{"\x1b[33m=\x1b[m\x1bM"}, "\x1b[33m=\x1b[m\x1bM", "\x1b[33m=\x1b[m\x1bM"},
      {{"\x93\xfa"}, "\xe6\x97\xa5", "\xc6\xfc"},                              // 日
      {{"\x97\x5c\x92\xe8"}, "\xe4\xba\x88\xe5\xae\x9a", "\xcd\xbd\xc4\xea"},  // 予定: trail 5C
      {{"(\xab "}, "(\xef\xbd\xab ", "(\x8e\xab "},                            // half-width ｫ
      {{"\x93", "\xfa"}, "\xe6\x97\xa5", "\xc6\xfc"},                          // split in two
      {{"a\x93", "",
        "\xfa"
        "b"},
       "a\xe6\x97\xa5"
       "b",
       "a\xc6\xfc"
       "b"},
      {{"\x93\n"}, std::string(kReplacement) + "\n", "?\n"},  // a lead byte without its trail
      {{"\x93"
        "a"},
       "\xe6\xae\xbf",
       "\xc5\xc2"},                                        // "a" is a trail byte: 殿
      {{"x\x93"}, std::string("x") + kReplacement, "x?"},  // lead at the end
      {{"\x80\xa0\xfd\xff"},
       std::string(kReplacement) + kReplacement + kReplacement + kReplacement,
       "????"},                             // lone bytes
      {{"\x85\x40"}, kReplacement, "?"},    // unassigned
      {{"\x87\x40"}, "\xe2\x91\xa0", "?"},  // ①: not in EUC-JP
      {{"\x83L\x81[\x82\xf0"}, "\xe3\x82\xad\xe3\x83\xbc\xe3\x82\x92", "\xa5\xad\xa1\xbc\xa4\xf2"},
  };
  for (const auto& c : cases) {
    const std::string input = ::testing::PrintToString(c.pieces);
    EXPECT_EQ(encode(kUtf8, c.pieces), c.utf8) << input;
    EXPECT_EQ(encode(kEucJp, c.pieces), c.eucJp) << input;
    // Both consoles that show Shift_JIS must give back the joined input byte for byte, even where
    // it is no valid text, such as 80 A0 FD FF.
    std::string bytes;
    for (const std::string& piece : c.pieces) bytes += piece;
    EXPECT_EQ(encode(kCLocale, c.pieces), bytes) << input;
    EXPECT_EQ(encode(kShiftJisLocale, c.pieces), bytes) << input;
  }
}

TEST(ConsoleEncoder, Utf8Text) {
  // Broken UTF-8 gives one replacement for each bad byte, so E6 97 before "a" becomes two and the
  // "a" survives, while a whole character the target lacks, such as the four-byte emoji, gives a
  // single "?". A UTF-8 target replaces broken bytes too.
  const struct {
    std::string text;
    std::string utf8;
    std::string eucJp;
    std::string shiftJis;
  } cases[] = {
      {"abc\n", "abc\n", "abc\n", "abc\n"},
      {"\xe6\x97\xa5", "\xe6\x97\xa5", "\xc6\xfc", "\x93\xfa"},  // 日
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", "?", "?"},        // an emoji
      {"\xe6\x97"
       "a",
       std::string(kReplacement) + kReplacement + "a", "??a", "??a"},
      {"\xa5", kReplacement, "?", "?"},
      {"\xe2\x91\xa0\xef\xbd\xb1", "\xe2\x91\xa0\xef\xbd\xb1", "?\x8e\xb1",
       "\x87\x40\xb1"},  // ①ｱ: CP932
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encode(kUtf8, {c.text}, TextEncoding::kUtf8), c.utf8) << c.text;
    EXPECT_EQ(encode(kEucJp, {c.text}, TextEncoding::kUtf8), c.eucJp) << c.text;
    EXPECT_EQ(encode(kShiftJisLocale, {c.text}, TextEncoding::kUtf8), c.shiftJis) << c.text;
    // One encoding in one output: the C locale's Shift_JIS holds UTF-8 entries converted.
    EXPECT_EQ(encode(kCLocale, {c.text}, TextEncoding::kUtf8), c.shiftJis) << c.text;
  }
}

TEST(ConsoleEncoder, ColourOffLeavesOutOnlyColourSequences) {
  const struct {
    std::vector<std::string> pieces;
    std::string out;
  } cases[] = {
      {{"\x1b[33m==\x1b[m\n"}, "==\n"}, {{"\x1b[45mkey\x1b[0m\n", "\x1bM"}, "key\n\x1bM"},
      {{"a\x1b[4", "5mb"}, "ab"},                                    // split between two writes
      {{"\x1b[31x"}, "\x1b[31x"},                                    // not a colour sequence
      {{"\x1b\x1b[1m!"}, "\x1b!"},      {{"end\x1b["}, "end\x1b["},  // left unfinished at the end
  };
  for (const auto& c : cases) {
    // Shift_JIS is not converted for this target, so a difference from the input can come only
    // from leaving out colour.
    EXPECT_EQ(encode(kCLocale, c.pieces, TextEncoding::kShiftJis, true), c.out)
        << ::testing::PrintToString(c.pieces);
  }
  // Both steps at once: the sequences around 93 79 go, and the two bytes left become the three of
  // one UTF-8 character.
  EXPECT_EQ(encode(kUtf8, {"\x1b[36m\x93\x79\x1b[m"}, TextEncoding::kShiftJis, true),
            "\xe5\x9c\x9f");
}

// Texts of every kind of byte in both encodings: ASCII, colour, whole characters, lone lead
// bytes (also at the end), bytes that begin no character, invalid UTF-8 and cut sequences.
std::vector<std::string> mixedTexts() {
  std::vector<std::string> texts = {"",
                                    "abc\x1b[33m=\x1b[m",
                                    "\x93\xfa\x97\x5c\x92\xe8(\xab ",
                                    "\x93\n",
                                    "x\x93",
                                    "\x93\x61",  // a lead byte and "a", its trail byte
                                    "\x80\xa0\xfd\xff\x81",
                                    "\xe6\x97\xa5\xef\xbd\xab",
                                    "\xe6\x97",
                                    "\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80"};
  std::uint32_t seed = 31;
  for (int i = 0; i < 300; ++i) {
    std::string text;
    const int length = i % 70;
    for (int at = 0; at < length; ++at) {
      seed = seed * 1103515245u + 12345u;
      text += static_cast<char>(seed >> 16);
    }
    texts.push_back(text);
  }
  return texts;
}

TEST(OutputConversion, MakesWhatTheEncoderMakesOfAWholeText) {
  for (const Target& target : {kUtf8, kEucJp, kShiftJisLocale, kCLocale}) {
    for (const bool colourOff : {false, true}) {
      ConsoleEncoder encoder;
      ASSERT_TRUE(encoder.setTarget(target.locale, target.codeset));
      encoder.setColourOff(colourOff);
      const OutputConversion conversion = encoder.conversion();
      for (const TextEncoding encoding : {TextEncoding::kShiftJis, TextEncoding::kUtf8}) {
        // Where the console converts with the system's converter, or leaves colour out, it is
        // left to the console.
        // UTF-8 to CP932 goes by the program's table where the C library is GNU's.
#if defined(__GLIBC__)
        constexpr bool kUtf8ToCp932 = true;
#else
        constexpr bool kUtf8ToCp932 = false;
#endif
        const bool showsShiftJis =
            target.codeset == kShiftJisLocale.codeset || std::string_view{target.locale} == "C";
        const bool byTheTable =
            !colourOff && (std::string_view{target.codeset} == "UTF-8" ||
                           (encoding == TextEncoding::kShiftJis && showsShiftJis) ||
                           (encoding == TextEncoding::kUtf8 && showsShiftJis && kUtf8ToCp932));
        EXPECT_EQ(conversion.converts(encoding), byTheTable)
            << target.locale << colourOff << static_cast<int>(encoding);
        // Shift_JIS to a terminal that shows it goes out as it is.
        EXPECT_EQ(conversion.changes(encoding),
                  byTheTable && !(encoding == TextEncoding::kShiftJis && showsShiftJis));
        if (!conversion.converts(encoding)) continue;
        for (const std::string& text : mixedTexts()) {
          // As in a line: the text, then its line end, after which no character goes on.
          const std::string expected = encode(target, {text + "\n"}, encoding);
          std::string appended = "before";
          conversion.append(text, encoding, appended);
          EXPECT_EQ(appended + "\n", "before" + expected) << target.locale;
          std::string room(expected.size() - 1, '\0');
          EXPECT_EQ(conversion.write(text, encoding, room), room.size());
          EXPECT_EQ(room + "\n", expected);
          if (!room.empty()) {  // one byte less does not fit
            std::string less(room.size() - 1, '\0');
            EXPECT_EQ(conversion.write(text, encoding, less), room.size());
          }
        }
      }
    }
  }
}

TEST(OutputConversion, ConvertsNothingByDefault) {
  const OutputConversion conversion;
  EXPECT_FALSE(conversion.converts(TextEncoding::kShiftJis));
  EXPECT_FALSE(conversion.converts(TextEncoding::kUtf8));
}

TEST(ShowsUnchanged, CAndPosixAndAShiftJisConsoleShowShiftJis) {
  EXPECT_TRUE(showsUnchanged("C", "ANSI_X3.4-1968", TextEncoding::kShiftJis));
  EXPECT_TRUE(showsUnchanged("POSIX", "ANSI_X3.4-1968", TextEncoding::kShiftJis));
  EXPECT_FALSE(showsUnchanged("POSIX", "ANSI_X3.4-1968", TextEncoding::kUtf8));
  EXPECT_FALSE(showsUnchanged("C", "ANSI_X3.4-1968", TextEncoding::kUtf8));
  EXPECT_TRUE(showsUnchanged("ja_JP.SJIS", "SHIFT_JIS", TextEncoding::kShiftJis));
  // The character set is matched in any case, here in lower case.
  EXPECT_TRUE(showsUnchanged("ja_JP.PCK", "cp932", TextEncoding::kShiftJis));
  EXPECT_FALSE(showsUnchanged("ja_JP.SJIS", "SHIFT_JIS", TextEncoding::kUtf8));
  EXPECT_FALSE(showsUnchanged("C.UTF-8", "UTF-8", TextEncoding::kShiftJis));
  EXPECT_FALSE(showsUnchanged("ja_JP.eucJP", "EUC-JP", TextEncoding::kShiftJis));
}

// A locale that is named but not installed: its name's codeset part tells the character set.
TEST(CodesetOfLocaleName, TheCodesetPartInAnyCase) {
  // The codeset part must match whole: "UTF-8x" and "UTF_8" give nothing, nor does "UTF-8" with no
  // "." before it. A wrong match would matter, since takeCharacterSet loads a locale only when
  // this answer is empty.
  const struct {
    const char* name;
    std::string_view codeset;
  } cases[] = {
      {"ja_JP.UTF-8", "UTF-8"},
      {"en_US.utf8", "UTF-8"},
      {"de_DE.Utf-8", "UTF-8"},
      {"C.UTF8", "UTF-8"},
      {"sr_RS.UTF-8@latin", "UTF-8"},
      {"ja_JP.eucJP", "EUC-JP"},
      {"ja_JP.EUC-JP", "EUC-JP"},
      {"ja_JP.ujis", "EUC-JP"},
      {"ja_JP.EUCJP", "EUC-JP"},
      {"ja_JP.SJIS", "SHIFT_JIS"},
      {"ja_JP.Shift_JIS", "SHIFT_JIS"},
      {"ja_JP.CP932", "SHIFT_JIS"},
      {"ja_JP.PCK", "SHIFT_JIS"},
      {"ja_JP.sjis", "SHIFT_JIS"},
      // Anything else counts as the C locale.
      {"ja_JP", ""},
      {"UTF-8", ""},
      {"ja_JP.UTF-16", ""},
      {"ja_JP.UTF-8x", ""},
      {"ja_JP.ISO-8859-1", ""},
      {"POSIX", ""},
      {"", ""},
      {"ja_JP.", ""},
      {"xx.UTF_8", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(codesetOfLocaleName(c.name), c.codeset) << c.name;
}

}  // namespace
}  // namespace pirsut
