/*
 * Runs appendDecimal over a table of values, widths and fills and compares the whole string after
 * each call.
 */
#include "text/decimal.h"

#include <gtest/gtest.h>

#include <limits>

namespace pirsut {
namespace {

TEST(AppendDecimal, BlanksCountTheSignZerosTheDigits) {
  // Its 19 digits and sign take 20 characters, so width 21 adds one blank.
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const struct {
    std::int64_t value;
    std::size_t width;
    Fill fill;
    std::string text;
  } cases[] = {
      {0, 0, Fill::kBlanks, "0"},
      {7, 2, Fill::kBlanks, " 7"},
      {12, 2, Fill::kBlanks, "12"},
      {123, 2, Fill::kBlanks, "123"},  // never cut
      {2026, 4, Fill::kBlanks, "2026"},
      {-5, 4, Fill::kBlanks, "  -5"},
      {-1234, 4, Fill::kBlanks, "-1234"},
      {0, 4, Fill::kZeros, "0000"},
      {7, 2, Fill::kZeros, "07"},
      {-7, 4, Fill::kZeros, "-0007"},
      {12345, 4, Fill::kZeros, "12345"},
      {42, 0, Fill::kZeros, "42"},
      {kMax, 0, Fill::kBlanks, "9223372036854775807"},
      {kMin, 0, Fill::kBlanks, "-9223372036854775808"},
      {kMin, 21, Fill::kBlanks, " -9223372036854775808"},
  };
  for (const auto& c : cases) {
    // Starts with text in the string, so that a call that replaced it instead of appending would
    // fail.
    std::string out = "<";
    appendDecimal(out, c.value, c.width, c.fill);
    // The value and width identify the failing row.
    EXPECT_EQ(out, "<" + c.text) << c.value << ' ' << c.width;
  }
}

}  // namespace
}  // namespace pirsut
