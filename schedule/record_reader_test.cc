#include "schedule/record_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schedule/schedule_file.h"
#include "schedule/schedule_file_fixture.h"

namespace pirsut {
namespace {

using RecordReaderTest = ScheduleFileTest;

constexpr std::string_view kBirthday = "\x92\x61\x90\xb6\x93\xfa";  // 誕生日 in Shift_JIS

// What the reader hands out of one line: its number, whether it shows, its text (whole, or its
// pieces joined) and whether that holds the birthday word.
struct Handed {
  std::uint64_t number;
  bool shows;
  std::string text;
  bool birthday;
  bool operator==(const Handed&) const = default;
};

std::vector<Handed> handedOut(ScheduleFile& file) {
  std::vector<Handed> all;
  RecordReader reader(file);
  reader.startPass();
  while (reader.next()) {
    Handed handed{reader.number(), reader.days().shows(), std::string(reader.text()), false};
    const bool inPieces = reader.textGoesOn();
    handed.birthday = reader.isBirthday();  // asked first before any piece
    RecordPiece piece;
    while (inPieces && !piece.textEnds && reader.nextPiece(piece)) {
      handed.text += piece.text;
      handed.birthday = reader.isBirthday();
    }
    all.push_back(handed);
  }
  EXPECT_FALSE(file.readFailed());
  return all;
}

// Each line once with its number; a text longer than a piece whole in its pieces, cut at its
// first zero byte, in the first bytes or in a later piece; the word looked for across the edge
// of two pieces; a line that names no day has no text.
TEST_F(RecordReaderTest, EachLineOnceWithItsNumberTextAndBirthday) {
  const std::size_t piece = ScheduleFile::kPieceSize;
  const std::string across = std::string(piece - 8, 'a') + std::string(kBirthday);
  const std::string zeroLater = std::string(piece + 5, 'z') + '\0' + std::string(kBirthday);
  std::string zeroInHead = "y";
  zeroInHead += '\0';
  zeroInHead += std::string(piece, 'n') + std::string(kBirthday);
  const std::string bytes = "12/25 short\n# comment " + std::string(kBirthday) + "\n12/25 " +
                            across + "\n*1/05 " + zeroLater + "\n12/26 " + zeroInHead + "\n07/03 " +
                            std::string(kBirthday) + " last";
  const std::string path = write(bytes);
  ScheduleFile file;
  ASSERT_TRUE(file.open(path));
  const std::vector<Handed> expected{
      {1, true, "short\n", false},    {2, false, "", false},
      {3, true, across + "\n", true}, {4, true, std::string(piece + 5, 'z'), false},
      {5, true, "y", false},          {6, true, std::string(kBirthday) + " last", true},
  };
  EXPECT_EQ(handedOut(file), expected);
  EXPECT_EQ(handedOut(file), expected) << "a second pass";
}

// A last line of exactly one piece and no line feed, and one a byte longer: the text is whole
// either way.
TEST_F(RecordReaderTest, TheDataEndingWhereAPieceIsCut) {
  for (const std::size_t size : {ScheduleFile::kPieceSize - 6, ScheduleFile::kPieceSize - 5}) {
    const std::string text(size, 'x');
    const std::string path = write("12/25 " + text);
    ScheduleFile file;
    ASSERT_TRUE(file.open(path));
    const std::vector<Handed> handed = handedOut(file);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].text, text) << size;
  }
}

}  // namespace
}  // namespace pirsut
