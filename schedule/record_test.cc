#include "schedule/record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace pirsut::record {
namespace {

// The parts one after another.
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (const std::string_view part : parts) out += part;
  return out;
}

// The length of the valid UTF-8 character at `at` of `text` and its code point, read from the
// bits of its bytes one by one; 0 for a byte that starts none.
std::size_t characterAt(std::string_view text, std::size_t at, std::uint32_t& point) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  point = byte(0);
  if (point < 0x80) return 1;
  const std::size_t length = point >= 0xf0 && point < 0xf8   ? 4
                             : point >= 0xe0 && point < 0xf0 ? 3
                             : point >= 0xc0 && point < 0xe0 ? 2
                                                             : 0;
  if (length == 0 || text.size() - at < length) return 0;
  point &= 0x7fu >> length;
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

// The head of the UTF-8 `record`, worked out a character at a time: ASCII as it is, a stand-in
// for each byte of any other character's Shift_JIS form (one for a half-width katakana and for a
// byte that starts no character, two for the rest), up to 18 bytes.
ShiftJisHead headCharacterByCharacter(std::string_view record) {
  ShiftJisHead head;
  for (std::size_t at = 0; at < record.size() && head.size < kRemovalColumn;) {
    if (head.size >= kEntryColumn - 1 && head.entryStart == std::string_view::npos) {
      head.entryStart = at;
    }
    std::uint32_t point = 0;
    std::size_t length = characterAt(record, at, point);
    if (length == 1) {
      head.bytes[head.size++] = record[at++];
      continue;
    }
    std::size_t width = 2;
    if (length == 0 || (point >= 0xff61 && point <= 0xff9f)) width = 1;
    if (length == 0) length = 1;
    if (head.size == kSeparatorColumn - 1 && width == 2) {
      head.separator = point == 0x3000 ? Separator::kWideBlank : Separator::kWideText;
      head.entryStart = point == 0x3000 ? at + length : at;
    }
    for (std::size_t i = 0; i < width && head.size < kRemovalColumn; ++i) {
      head.bytes[head.size++] = ShiftJisHead::kStandIn;
    }
    at += length;
  }
  if (head.entryStart == std::string_view::npos && head.size >= kEntryColumn) {
    head.entryStart = record.size();
  }
  return head;
}

void expectHeadAsCharacterByCharacter(std::string_view record) {
  const ShiftJisHead head = shiftJisHead(record);
  const ShiftJisHead expected = headCharacterByCharacter(record);
  const std::string shown = ::testing::PrintToString(std::string{record});
  EXPECT_EQ(std::string_view(head.bytes.data(), head.bytes.size()),
            std::string_view(expected.bytes.data(), expected.bytes.size()))
      << shown;
  EXPECT_EQ(head.size, expected.size) << shown;
  EXPECT_EQ(head.entryStart, expected.entryStart) << shown;
  EXPECT_EQ(head.separator, expected.separator) << shown;
  EXPECT_EQ(utf8EntryStart(record), expected.entryStart) << shown;
  EXPECT_EQ(utf8Separator(record), expected.separator) << shown;
}

// ASCII runs of every length up to past byte 18 before each kind of character, and what follows
// cut at every length: the head and where the text starts, as a character at a time tells them.
TEST(ShiftJisHead, EveryRunAndCharacterAsCharacterByCharacter) {
  const std::string_view kAscii = "07/03 1234567890abcdefgh";
  const std::string pieces[] = {
      "\xe6\x97\xa5",      // 日
      "\xe3\x80\x80",      // the full-width blank
      "\xef\xbd\xb1",      // ｱ, one byte in Shift_JIS
      "\xef\xbe\x9f",      // ﾟ, the last half-width katakana
      "\xef\xbd\xa0",      // ｠, just before them
      "\xef\xbe\xa0",      // ﾠ, just after them
      "\xc3\xa9",          // é
      "\xf0\x9f\x98\x80",  // an emoji
      "\x80",              // a byte that starts no character
      "\xff",              //
      "\xe3\x80",          // a cut character
      "\xed\xa0\x80",      // a surrogate
      "\xe0\x80\xaf",      // overlong
  };
  const std::string tail = "\xe4\xbc\x9a\xe8\xad\xb0,\xef\xbd\xb1\xe3\x80\x80x\xf0\x9f\x98\x80\r\n";
  for (std::size_t run = 0; run <= kAscii.size(); ++run) {
    for (const std::string& piece : pieces) {
      const std::string record = joined({kAscii.substr(0, run), piece, piece, tail});
      for (std::size_t size = 0; size <= record.size(); ++size) {
        expectHeadAsCharacterByCharacter(std::string_view{record}.substr(0, size));
      }
    }
  }
}

// Each byte of a record in turn replaced by one that breaks its character, or by ASCII.
TEST(ShiftJisHead, ABrokenByteAtEveryPlace) {
  const std::string record =
      "07/03\xe3\x80\x80\xe4\xbc\x9a\xe8\xad\xb0 10:00 \xef\xbd\xb1\xc3\xa9,\xe6\x97\xa5\n";
  for (std::size_t at = 0; at < record.size(); ++at) {
    for (const char broken : {'\x80', '\xc0', '\xe3', '\xef', '\xf0', '\xff', ',', ' '}) {
      std::string text = record;
      text[at] = broken;
      expectHeadAsCharacterByCharacter(text);
    }
  }
}

}  // namespace
}  // namespace pirsut::record
