#include "text/shown_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "text/utf8.h"

namespace pirsut {
namespace {

constexpr TextEncoding kShiftJis = TextEncoding::kShiftJis;
constexpr TextEncoding kUtf8 = TextEncoding::kUtf8;

// Of every text, what it is shown as in Shift_JIS and in UTF-8 (the same, unless `utf8` is set).
struct ShownCase {
  std::string_view text;
  std::string_view shown;
  std::optional<std::string_view> utf8{};
};

const ShownCase kShownCases[] = {
    {"plain text\n", "plain text\n"},
    {"", ""},
    // Colour, as a schedule file may hold it on purpose.
    {"\x1b[31mred\x1b[m\n", "\x1b[31mred\x1b[m\n"},
    {"\x1b[1;38;5;196mx\x1b[0m", "\x1b[1;38;5;196mx\x1b[0m"},
    {"\x1b[38:2::10:20:30mx", "\x1b[38:2::10:20:30mx"},
    // Concealed text is no colour: 8, wherever it stands, but a colour's number is no 8.
    {"\x1b[8mhidden", "^[[8mhidden"},
    {"\x1b[1;8mhidden", "^[[1;8mhidden"},
    {"\x1b[31;08mhidden", "^[[31;08mhidden"},
    {"\x1b[38;5;8mgrey\x1b[48;5;8m", "\x1b[38;5;8mgrey\x1b[48;5;8m"},
    {"\x1b[38;2;8;8;8;8mx", "^[[38;2;8;8;8;8mx"},  // the fourth 8 conceals
    {"\x1b[38;2;8;8;8mx\x1b[58;5;8m", "\x1b[38;2;8;8;8mx\x1b[58;5;8m"},
    {"\x1b[38:5:8;1m\x1b[28m\x1b[18m\x1b[80m", "\x1b[38:5:8;1m\x1b[28m\x1b[18m\x1b[80m"},
    {"\x1b[38;8mx", "^[[38;8mx"},  // 38 without "5" or "2": 8 is a parameter of its own
    // OSC: the clipboard, the window title (ended by BEL or by ESC \).
    {"\x1b]52;c;aGVsbG8=\a", "^[]52;c;aGVsbG8=^G"},
    {"\x1b]0;title\x1b\\ rest", "^[]0;title^[\\ rest"},
    // CSI other than colour.
    {"\x1b[2J\x1b[H", "^[[2J^[[H"},
    {"\x1b[?1049h", "^[[?1049h"},
    {"\x1b[31;1H", "^[[31;1H"},
    {"\x1b[ m", "^[[ m"},
    // A colour sequence cut short, by the end of the text or of the line.
    {"\x1b[31", "^[[31"},
    {"\x1b[31\nm", "^[[31\nm"},
    {"\x1b[", "^[["},
    // A lone escape at the end of the line, and ESC c (a full reset).
    {"text\x1b\n", "text^[\n"},
    {"text\x1b", "text^["},
    {"\033c", "^[c"},
    // Escapes one after another: only the one that starts colour is kept.
    {"\x1b\x1b[m", "^[\x1b[m"},
    {"\x1b[\x1b[32m", "^[[\x1b[32m"},
    // Bytes of Shift_JIS and UTF-8 around them stay as they are.
    {"\x93\xfa\x1b[2J\x96\x7b", "\x93\xfa^[[2J\x96\x7b"},
    {"\xe6\x97\xa5\x1b]0;x\a\xe6\x9c\xac", "\xe6\x97\xa5^[]0;x^G\xe6\x9c\xac"},
    // Every other control byte in caret form, but the tab and the line feed; a carriage return
    // stays only before a line feed.
    {"a\tb\rc\bd", "a\tb^Mc^Hd"},
    {"OVERWRITE\rEND\r\n", "OVERWRITE^MEND\r\n"},
    {"x\r", "x^M"},
    {"x\r\r\n", "x^M\r\n"},
    {"\x01\x07\x0e\x0f\x1a\x1c\x1f\x7f", "^A^G^N^O^Z^\\^_^?"},
    {std::string_view{"a\0b", 3}, "a^@b"},
    // C1 controls in UTF-8, as the caret form of ESC and the byte less 64. In Shift_JIS the same
    // bytes are a half-width katakana and a lead byte.
    {"\xc2\x9b"
     "2J\xc2\x9d"
     "0;t\xc2\x9c",
     "\xc2\x9b"
     "2J\xc2\x9d"
     "0;t\xc2\x9c",
     "^[[2J^[]0;t^[\\"},
    {"\xc2\x80\xc2\x85\xc2\x8e\xc2\x9f", "\xc2\x80\xc2\x85\xc2\x8e\xc2\x9f", "^[@^[E^[N^[_"},
    {"\xc2\xa0\xc3\x9b\xc2", "\xc2\xa0\xc3\x9b\xc2"},  // no C1 control: U+00A0, U+00DB, cut
    // Texts of whole words of eight bytes and more, an escape in the first, in a later one,
    // at either end of one, and after the last whole one.
    {"\x1b[2J5678abcdefgh", "^[[2J5678abcdefgh"},
    {"12345678\x1b[2Jcdefgh\n", "12345678^[[2Jcdefgh\n"},
    {"1234567\x1b[31mabcdefgh", "1234567\x1b[31mabcdefgh"},
    {"12345678abcdefgh\x1b]0;x\a", "12345678abcdefgh^[]0;x^G"},
    {"12345678abcdefgh12345678\n", "12345678abcdefgh12345678\n"},
    {"12345678abcdefg\x7f"
     "12345678",
     "12345678abcdefg^?12345678"},
    {"12345678abcdef\rg12345678\r\n", "12345678abcdef^Mg12345678\r\n"},
    {"12345678abcdefg\xc2\x9b"
     "2345678",
     "12345678abcdefg\xc2\x9b"
     "2345678",
     "12345678abcdefg^[[2345678"},
};

TEST(ShownEntry, OnlyTextAndColourAct) {
  for (const ShownCase& c : kShownCases) {
    for (const TextEncoding encoding : {kShiftJis, kUtf8}) {
      const std::string_view shown = encoding == kUtf8 && c.utf8 ? *c.utf8 : c.shown;
      const std::string label = std::string{c.text} + (encoding == kUtf8 ? " (UTF-8)" : "");
      std::string out = "kept:";
      appendShownEntry(out, c.text, encoding);
      EXPECT_EQ(out, "kept:" + std::string{shown}) << label;
      // Written in place: the same where it fits, to the last byte, and told where it does not.
      // A text of no bytes at all (an entry text cut before its start) writes none.
      std::string none;
      EXPECT_EQ(writeShownEntry(none, std::string_view{}, encoding), 0u);
      for (std::size_t room = 0; room <= shown.size() + 1; ++room) {
        // A byte past the room, which no write may reach.
        std::string place(room + 1, '.');
        const std::size_t size =
            writeShownEntry(std::span<char>{place.data(), room}, c.text, encoding);
        EXPECT_EQ(place[room], '.') << label << ", room " << room;
        if (room < shown.size()) {
          EXPECT_EQ(size, room + 1) << label << ", room " << room;
        } else {
          ASSERT_EQ(size, shown.size()) << label << ", room " << room;
          EXPECT_EQ(place.substr(0, size), shown) << label << ", room " << room;
        }
      }
    }
  }
}

// A text in two pieces, cut anywhere but inside a UTF-8 character, is shown as the whole text:
// within a colour sequence, between a carriage return and its line feed.
TEST(ShownEntry, InPiecesAsWhole) {
  for (const ShownCase& c : kShownCases) {
    for (const TextEncoding encoding : {kShiftJis, kUtf8}) {
      const std::string_view shown = encoding == kUtf8 && c.utf8 ? *c.utf8 : c.shown;
      for (std::size_t cut = 0; cut <= c.text.size(); ++cut) {
        if (encoding == kUtf8 && cut < c.text.size() &&
            isUtf8ContinuationByte(static_cast<unsigned char>(c.text[cut]))) {
          continue;
        }
        ShownEntryInPieces pieces;
        std::string out;
        pieces.add(out, c.text.substr(0, cut), encoding);
        pieces.add(out, c.text.substr(cut), encoding);
        pieces.finish(out, encoding);
        EXPECT_EQ(out, shown) << c.text << ", cut at " << cut;
      }
    }
  }
}

TEST(ShownWord, ControlsAndWhatIsNoTextAreWrittenAsEscapes) {
  constexpr ShownCharset kSjis = ShownCharset::kShiftJis;
  constexpr ShownCharset kUtf8Set = ShownCharset::kUtf8;
  constexpr ShownCharset kEuc = ShownCharset::kEucJp;
  constexpr ShownCharset kOther = ShownCharset::kOtherBytes;
  const struct {
    std::string_view text;
    ShownCharset charset;
    std::string_view shown;
  } cases[] = {
      {"plan.dat", kUtf8Set, "plan.dat"},
      {"/tmp/a\x1b[2Jb\n.dat", kSjis, "/tmp/a\\x1b[2Jb\\x0a.dat"},
      {std::string_view{"\0\x01\x1f \x7e\x7f", 6}, kUtf8Set, "\\x00\\x01\\x1f ~\\x7f"},
      {"\t\r", kEuc, "\\x09\\x0d"},
      {"\\x1b", kUtf8Set, "\\x1b"},
      // UTF-8: characters stay; C1 controls, the bidirectional controls and bytes that are no
      // character do not.
      {"\xe4\xba\x88\xe5\xae\x9a.dat", kUtf8Set, "\xe4\xba\x88\xe5\xae\x9a.dat"},
      {"a\xc2\x9b"
       "2Jb\xc2\x85\xc2\x80\xc2\x9f\xc2\xa0",
       kUtf8Set, "a\\u009b2Jb\\u0085\\u0080\\u009f\xc2\xa0"},
      {"evil\xe2\x80\xaetxt.dat", kUtf8Set, "evil\\u202etxt.dat"},
      {"\xe2\x80\xa9\xe2\x80\xaa\xe2\x80\xac\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xa6\xe2\x81\xa9"
       "\xe2\x81\xaa",
       kUtf8Set, "\xe2\x80\xa9\\u202a\\u202c\xe2\x80\xaf\xe2\x81\xa5\\u2066\\u2069\xe2\x81\xaa"},
      {"\x9b"
       "2J \x97\x5c \xe4\xba \x80\xff",
       kUtf8Set, "\\x9b2J \\x97\\ \\xe4\\xba \\x80\\xff"},
      // Shift_JIS: its characters stay, a byte that is none does not.
      {"\x97\x5c\x92\xe8 \xb1 \x9b"
       "2J",
       kSjis, "\x97\x5c\x92\xe8 \xb1 \\x9b2J"},
      {"\x80\xa0\xfd\xfe\xff \x81\x1b \x81", kSjis, "\\x80\\xa0\\xfd\\xfe\\xff \\x81\\x1b \\x81"},
      {"\xe2\x80\xae", kSjis, "\xe2\x80\xae"},  // a character, then a half-width katakana
      // EUC-JP: two bytes of 0xA1 to 0xFE, a half-width katakana behind 0x8E, JIS X 0212 behind
      // 0x8F.
      {"\xcd\xbd\xc4\xea \x8e\xb1 \x8f\xb0\xa1", kEuc, "\xcd\xbd\xc4\xea \x8e\xb1 \x8f\xb0\xa1"},
      {"\x9b"
       "2J \x8e\x41 \xcd \xff",
       kEuc, "\\x9b2J \\x8eA \\xcd \\xff"},
      // Any other set of one byte a character: 0x80 to 0x9F are its C1 controls.
      {"caf\xe9 \x9b"
       "2J \x85\xa0",
       kOther, "caf\xe9 \\x9b2J \\x85\xa0"},
  };
  for (const auto& c : cases) {
    std::string out = "kept:";
    appendShownWord(out, c.text, c.charset);
    EXPECT_EQ(out, "kept:" + std::string{c.shown}) << c.text;
  }
}

}  // namespace
}  // namespace pirsut
