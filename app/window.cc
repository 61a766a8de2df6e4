#include "app/window.h"

#include <algorithm>
#include <vector>

#include "schedule/scan.h"
#include "schedule/schedule_file.h"

namespace pirsut {

void visitWindow(const RunSettings& settings, const Today& today, ScheduleFile& file,
                 DayVisitor& visitor) {
  DayScan scan;
  std::vector<DayKey> days;
  // 32 bits, so that a window reaching the ends of the 16-bit offsets is visited whole.
  std::int32_t offset = settings.startOffset;
  while (offset <= settings.endOffset) {
    const std::int32_t runLength =
        std::min<std::int32_t>(DayScan::kMaxDays, settings.endOffset - offset + 1);
    days.clear();
    for (std::int32_t i = 0; i < runLength; ++i) {
      days.push_back(resolveDay(today, settings.baseMonth, settings.baseDay + offset + i));
    }
    if (file.changedOnDisk()) file.reload();
    const std::size_t collected = scan.collect(file, days, settings.hideBirthdays);
    if (collected == 0) {  // the day's entries alone fill more than the room: straight through
      visitor.beginDay(days[0]);
      scanDay(file, days[0], settings.hideBirthdays,
              [&](std::string_view text) { visitor.entry(text, file.encoding()); });
      visitor.endDay();
      ++offset;
      continue;
    }
    for (std::size_t i = 0; i < collected; ++i, ++offset) {
      if (i > 0 && file.changedOnDisk()) break;
      visitor.beginDay(days[i]);
      for (const std::string_view text : scan.entries(i)) visitor.entry(text, file.encoding());
      visitor.endDay();
    }
  }
}

}  // namespace pirsut
