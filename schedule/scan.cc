/*
 * Tests a record's month mask and day number against a day, and streams the matching entries to a
 * callback. Hiding birthdays takes an extra pass, because the first pieces of a long line would
 * already be shown when a later one reveals the word.
 */
#include "schedule/scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "schedule/record.h"
#include "schedule/schedule_file.h"

namespace pirsut {

bool matchRecord(std::string_view line, const DayKey& key, TextEncoding encoding) {
  const record::RecordDays days = record::recordDays(line, encoding);
  // "*5/03" has the bits of months 5 and 10 and day 3, so it matches 3 October but not 3 November.
  return days.shows() && (days.months & record::monthBit(key.month)) != 0 && days.day == key.day;
}

void scanDay(ScheduleFile& file, const DayKey& key, bool hideBirthdays,
             const std::function<void(std::string_view, bool)>& show) {
  RecordReader reader(file);
  const auto onTheDay = [&reader, &key] {
    const record::RecordDays& days = reader.days();
    return days.shows() && (days.months & record::monthBit(key.month)) != 0 && days.day == key.day;
  };
  // The long lines of the day that hold the word, by their number in the file.
  std::vector<std::uint64_t> longBirthdays;
  if (hideBirthdays) {
    reader.startPass();
    while (reader.next()) {
      if (!reader.textGoesOn() || !onTheDay()) continue;
      RecordPiece piece;
      while (!reader.isBirthday() && !piece.textEnds && reader.nextPiece(piece)) {
      }
      if (reader.isBirthday()) longBirthdays.push_back(reader.number());
    }
    // After a failed read the list may be incomplete, so nothing is shown.
    if (file.readFailed()) return;
  }
  reader.startPass();
  std::size_t nextLong = 0;
  while (reader.next()) {
    if (!onTheDay()) continue;
    const std::string_view text = reader.text();
    if (!reader.textGoesOn()) {
      if (!hideBirthdays || !reader.isBirthday()) show(text, true);
      continue;
    }
    if (nextLong < longBirthdays.size() && longBirthdays[nextLong] == reader.number()) {
      ++nextLong;
      continue;
    }
    show(text, false);
    RecordPiece piece;
    while (!piece.textEnds && reader.nextPiece(piece)) show(piece.text, piece.textEnds);
  }
}

}  // namespace pirsut
