#include "schedule/entry_days.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string_view>
#include <vector>

#include "schedule/record.h"
#include "schedule/scan.h"
#include "schedule/schedule_file.h"
#include "terminal/threads.h"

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

// The most parts a large file is read in at once.
constexpr std::size_t kMostParts = 4;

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

void readDays(ScheduleFile& file, std::uint16_t months, bool hideBirthdays, EntryDays& found) {
  if (file.encoding() == TextEncoding::kUtf8) {
    readDays<TextEncoding::kUtf8>(file, months, hideBirthdays, found);
  } else {
    readDays<TextEncoding::kShiftJis>(file, months, hideBirthdays, found);
  }
}

// A large file read from the disk is read in parts at once, as the listing reads it: each part
// the lines that start in its share of the bytes. False when a part's read fails.
bool readInParts(ScheduleFile& file, std::size_t parts, std::uint16_t months, bool hideBirthdays,
                 EntryDays& found) {
  const std::uint64_t size = file.loadedSize();
  std::vector<ScheduleFile> readers(parts);
  std::vector<EntryDays> days(parts);
  auto readPart = [&](std::size_t part) {
    const std::uint64_t from = size / parts * part;
    const std::uint64_t to =
        part + 1 == parts ? std::numeric_limits<std::uint64_t>::max() : size / parts * (part + 1);
    readers[part].startPartPass(file, from, to);
    readDays(readers[part], months, hideBirthdays, days[part]);
  };
  runParts(parts, readPart);
  for (std::size_t part = 0; part < parts; ++part) {
    if (readers[part].readFailed()) return false;
    found.add(days[part]);
  }
  return true;
}

}  // namespace

void EntryDays::add(const EntryDays& other) {
  for (std::size_t month = 0; month < days_.size(); ++month) days_[month] |= other.days_[month];
}

void EntryDays::add(std::uint16_t months, int day) {
  for (std::size_t month = 0; month < days_.size(); ++month) {
    if ((months >> month & 1u) != 0) days_[month] |= std::uint32_t{1} << day;
  }
}

bool findEntryDays(ScheduleFile& file, std::uint16_t months, bool hideBirthdays, EntryDays& found) {
  if (file.readsInParts()) {
    const std::size_t parts =
        std::min<std::uint64_t>(std::min(processorCount(), kMostParts),
                                file.loadedSize() / ScheduleFile::kVoteInPartsFrom + 1);
    // A part whose read failed is read again in the one pass, which tells why it fails.
    if (parts > 1 && readInParts(file, parts, months, hideBirthdays, found)) return true;
  }
  file.startPass();
  readDays(file, months, hideBirthdays, found);
  return !file.readFailed();
}

}  // namespace pirsut
