// The word the birthday filter looks for, in Shift_JIS; a UTF-8 file is searched for its
// readable form.
#ifndef PIRSUT_SCHEDULE_TEXTS_H_
#define PIRSUT_SCHEDULE_TEXTS_H_

#include <array>
#include <string_view>

#include "text/encoding.h"

namespace pirsut::texts {

// Each text keeps its bytes on one line and its readable form on the next, however long.
// clang-format off

/// Marks a birthday entry, hidden with /B.
inline constexpr SjisText kBirthdayWord{
    "\x92\x61\x90\xb6\x93\xfa",
    "誕生日"};

/// Every text above, for the test that re-encodes their readable forms.
inline constexpr std::array kBirthdayTexts{
    &kBirthdayWord};

// clang-format on

}  // namespace pirsut::texts

#endif  // PIRSUT_SCHEDULE_TEXTS_H_
