#include "app/texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/texts.h"
#include "schedule/texts.h"
#include "terminal/charset.h"

namespace pirsut {
namespace {

std::string toShiftJis(std::string_view utf8) {
  CharsetConverter converter;
  EXPECT_TRUE(converter.open("CP932", "UTF-8"));
  std::string out;
  EXPECT_TRUE(converter.convert(utf8, out)) << utf8;
  return out;
}

TEST(Texts, BytesAreTheShiftJisOfTheReadableForm) {
  std::vector<const SjisText*> all(texts::kAllTexts.begin(), texts::kAllTexts.end());
  all.insert(all.end(), texts::kWeekdayTexts.begin(), texts::kWeekdayTexts.end());
  all.insert(all.end(), texts::kHolidayNames.begin(), texts::kHolidayNames.end());
  all.push_back(&texts::kHolidayColour);
  all.insert(all.end(), texts::kBirthdayTexts.begin(), texts::kBirthdayTexts.end());
  for (const SjisText* text : all) {
    EXPECT_EQ(toShiftJis(text->readable), text->bytes) << text->readable;
  }
}

// Columns on a console that shows a Shift_JIS two-byte character in two columns and a half-width
// one in one: every byte outside the escape sequences and the line end.
std::size_t columns(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\x1b') {
      at = text.find('m', at);
      if (at == std::string_view::npos) break;  // a sequence left open ends the text
    } else if (text[at] != '\n') {
      ++count;
    }
  }
  return count;
}

TEST(Texts, TitleAndSeparatorAreSeventyEightColumnsWide) {
  EXPECT_EQ(columns(texts::kTitleLine.bytes), 78u);
  EXPECT_EQ(columns(texts::kSeparatorLine.bytes), 78u);
  EXPECT_EQ(columns(texts::kPrompt.bytes), 16u);
  EXPECT_EQ(columns(texts::kAbortText.bytes), 16u);
}

// The texts that carry the version carry the one the build was given, as it was given: the
// banner, the title line (78 columns with a version of four characters, which the test of the
// columns holds to) and the iCalendar product.
TEST(Texts, VersionIsTheOneTheBuildWasGiven) {
  const std::string version = PIRSUT_GIVEN_VERSION;
  ASSERT_FALSE(version.empty());
  EXPECT_EQ(texts::kBannerStart, "Pirsut Ver." + version + " ");
  const std::string title{texts::kTitleLine.bytes};
  EXPECT_NE(title.find("(\xab Version " + version + " \x1b[33m="), std::string::npos) << title;
  EXPECT_EQ(texts::kCalendarProductId, "-//Pirsut//Pirsut " + version + "//JA");
}

TEST(Texts, ByteCounts) {
  EXPECT_EQ(texts::kSeparatorLine.bytes.size(), 87u);
  EXPECT_EQ(texts::kPrompt.bytes.size(), 25u);
  EXPECT_EQ(texts::kAbortText.bytes.size(), 26u);
  EXPECT_EQ(texts::kBirthdayWord.bytes, "\x92\x61\x90\xb6\x93\xfa");
  EXPECT_EQ(texts::kSunday.bytes, "\x1b\x5b\x33\x31\x6d\x93\xfa");
  EXPECT_EQ(texts::kSaturday.bytes, "\x1b\x5b\x33\x36\x6d\x93\x79");
  EXPECT_EQ(texts::kDefaultScheduleName.size(), 10u);
  EXPECT_EQ(std::string_view{texts::kScheduleVariable}.size(), 6u);
  // The entry line is 8 blanks, white, the text and a reset.
  EXPECT_EQ(texts::kEntryStart.bytes.size() + texts::kEntryEnd.bytes.size(), 16u);
  EXPECT_EQ(texts::kUsage.size(), 10u);
}

}  // namespace
}  // namespace pirsut
