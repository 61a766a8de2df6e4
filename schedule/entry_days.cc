#include "schedule/entry_days.h"

#include <string_view>

#include "schedule/record.h"
#include "schedule/scan.h"
#include "schedule/schedule_file.h"

namespace pirsut {
namespace {

// Whether the entry whose text starts with `text`, in the line `line` just read, is a birthday:
// a text longer than a piece is searched piece by piece, up to its first zero byte.
bool isBirthday(ScheduleFile& file, std::string_view line, std::string_view text,
                TextEncoding encoding) {
  const bool endsInHead = text.data() + text.size() != line.data() + line.size();
  if (!file.lineGoesOn() || endsInHead) return isBirthdayEntry(text, encoding);
  BirthdaySearch search(encoding);
  search.add(text);
  std::string_view piece;
  bool ended = false;
  while (!search.found() && !ended && file.nextPiece(piece)) search.add(entryPiece(piece, ended));
  return search.found();
}

template <TextEncoding kEncoding>
void readDays(ScheduleFile& file, std::uint16_t months, bool hideBirthdays, EntryDays& found) {
  std::string_view line;
  while (file.nextLine(line)) {
    const record::RecordDays days = record::recordDays(line, kEncoding);
    if (!days.shows()) continue;
    const auto wanted = static_cast<std::uint16_t>(days.months & months);
    if (wanted == 0) continue;
    if (hideBirthdays && isBirthday(file, line, record::entryText(line, kEncoding), kEncoding)) {
      continue;
    }
    found.add(wanted, days.day);
  }
}

}  // namespace

void EntryDays::add(std::uint16_t months, int day) {
  for (std::size_t month = 0; month < days_.size(); ++month) {
    if ((months >> month & 1u) != 0) days_[month] |= std::uint32_t{1} << day;
  }
}

bool findEntryDays(ScheduleFile& file, std::uint16_t months, bool hideBirthdays, EntryDays& found) {
  file.startPass();
  if (file.encoding() == TextEncoding::kUtf8) {
    readDays<TextEncoding::kUtf8>(file, months, hideBirthdays, found);
  } else {
    readDays<TextEncoding::kShiftJis>(file, months, hideBirthdays, found);
  }
  return !file.readFailed();
}

}  // namespace pirsut
