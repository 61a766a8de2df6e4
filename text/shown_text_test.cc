#include "text/shown_text.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

namespace pirsut {
namespace {

TEST(ShownEntry, OnlyColourSequencesKeepTheirEscape) {
  const struct {
    std::string_view text;
    std::string_view shown;
  } cases[] = {
      {"plain text\n", "plain text\n"},
      {"", ""},
      // Colour, as a schedule file may hold it on purpose.
      {"\x1b[31mred\x1b[m\n", "\x1b[31mred\x1b[m\n"},
      {"\x1b[1;38;5;196mx\x1b[0m", "\x1b[1;38;5;196mx\x1b[0m"},
      {"\x1b[38:2::10:20:30mx", "\x1b[38:2::10:20:30mx"},
      // OSC: the clipboard, the window title (ended by BEL or by ESC \).
      {"\x1b]52;c;aGVsbG8=\a", "^[]52;c;aGVsbG8=\a"},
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
      {"\xe6\x97\xa5\x1b]0;x\a\xe6\x9c\xac", "\xe6\x97\xa5^[]0;x\a\xe6\x9c\xac"},
      // Other control bytes are the terminal's ordinary business and are left alone.
      {"a\tb\rc\bd", "a\tb\rc\bd"},
      // Texts of whole words of eight bytes and more, an escape in the first, in a later one,
      // at either end of one, and after the last whole one.
      {"\x1b[2J5678abcdefgh", "^[[2J5678abcdefgh"},
      {"12345678\x1b[2Jcdefgh\n", "12345678^[[2Jcdefgh\n"},
      {"1234567\x1b[31mabcdefgh", "1234567\x1b[31mabcdefgh"},
      {"12345678abcdefgh\x1b]0;x\a", "12345678abcdefgh^[]0;x\a"},
      {"12345678abcdefgh12345678\n", "12345678abcdefgh12345678\n"},
  };
  for (const auto& c : cases) {
    std::string out = "kept:";
    appendShownEntry(out, c.text);
    EXPECT_EQ(out, "kept:" + std::string{c.shown}) << c.text;
    // Written in place: the same where it fits, to the last byte, and told where it does not.
    // A text of no bytes at all (an entry text cut before its start) writes none.
    std::string none;
    EXPECT_EQ(writeShownEntry(none, std::string_view{}), 0u);
    for (std::size_t room = 0; room <= c.shown.size() + 1; ++room) {
      // A byte past the room, which no write may reach.
      std::string place(room + 1, '.');
      const std::size_t size = writeShownEntry(std::span<char>{place.data(), room}, c.text);
      EXPECT_EQ(place[room], '.') << c.text << ", room " << room;
      if (room < c.shown.size()) {
        EXPECT_EQ(size, room + 1) << c.text << ", room " << room;
      } else {
        ASSERT_EQ(size, c.shown.size()) << c.text << ", room " << room;
        EXPECT_EQ(place.substr(0, size), c.shown) << c.text << ", room " << room;
      }
    }
  }
}

TEST(ShownWord, ControlBytesAreWrittenAsHexadecimalEscapes) {
  const struct {
    std::string_view text;
    std::string_view shown;
  } cases[] = {
      {"plan.dat", "plan.dat"},
      {"/tmp/a\x1b[2Jb\n.dat", "/tmp/a\\x1b[2Jb\\x0a.dat"},
      {std::string_view{"\0\x01\x1f \x7e\x7f", 6}, "\\x00\\x01\\x1f ~\\x7f"},
      {"\t\r", "\\x09\\x0d"},
      // Bytes above 127 are a name in the system's encoding, UTF-8 or Shift_JIS.
      {"\xe4\xba\x88\xe5\xae\x9a.dat \x97\x5c\x80\xff",
       "\xe4\xba\x88\xe5\xae\x9a.dat \x97\x5c\x80\xff"},
      {"\\x1b", "\\x1b"},
  };
  for (const auto& c : cases) {
    std::string out = "kept:";
    appendShownWord(out, c.text);
    EXPECT_EQ(out, "kept:" + std::string{c.shown}) << c.text;
  }
}

}  // namespace
}  // namespace pirsut
