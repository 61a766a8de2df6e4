/*
 * Decides which schedule lines belong to a day and prints their entries. The scan pulls lines one
 * at a time from the file's current position, tests the fixed columns of each, then passes the
 * text of a match on to be filtered, written and counted by the pager. Texts are views into the
 * line, so they must be used before that line's bytes change.
 */
#include "schedule/schedule.h"

#include <cstdlib>

#include "terminal/console.h"
#include "terminal/files.h"
#include "terminal/pager.h"
#include "terminal/texts.h"

namespace pirsut {
namespace {

constexpr std::size_t kRemovalColumn = 18;  // counted from 1, like the other fields
constexpr std::size_t kEntryColumn = 7;

std::string_view recordOf(std::string_view line) {
  if (!line.empty() && line.front() == 'p') line.remove_prefix(1);
  return line;
}

bool isShiftJisLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9f) || (byte >= 0xe0 && byte <= 0xfc);
}

}  // namespace

bool periodSelects(unsigned char period, int month) {
  if (period == '1') return month % 2 == 1;
  // A period of "3" gives 3, so months 3, 6, 9 and 12; a byte below "0" counts by its distance, so
  // "." gives 2.
  const int divisor = std::abs(static_cast<int>(period) - '0');
  return divisor != 0 && month % divisor == 0;
}

namespace {

// The scan judges every line of every pass with this, so it is kept where the compiler can
// put it inline in the scan's loop.
inline bool belongsToDay(std::string_view line, const DayKey& key) {
  const std::string_view record = recordOf(line);
  // Keeps the fixed-position reads below within the record.
  if (record.size() < 5) return false;
  const bool periodic = record[0] == '*';
  if (!periodic && record.substr(0, 2) != key.month()) return false;
  if (record.substr(3, 2) != key.day()) return false;
  // Column 18 is the twelfth byte of the entry text; a shorter record has none and stays in.
  if (record.size() >= kRemovalColumn && record[kRemovalColumn - 1] == ',') return false;
  return !periodic || periodSelects(static_cast<unsigned char>(record[1]), key.monthNumber());
}

}  // namespace

bool matchRecord(std::string_view line, const DayKey& key) { return belongsToDay(line, key); }

std::string_view entryText(std::string_view line) {
  const std::string_view record = recordOf(line);
  if (record.size() < kEntryColumn) return {};
  std::string_view text = record.substr(kEntryColumn - 1);
  return text.substr(0, text.find('\0'));
}

bool isBirthdayEntry(std::string_view text, TextEncoding encoding) {
  const std::string_view word = texts::kBirthdayWord.bytes;
  if (encoding == TextEncoding::kUtf8) {
    return text.find(texts::kBirthdayWord.readable) != std::string_view::npos;
  }
  for (std::size_t at = 0; at < text.size();) {
    if (text.compare(at, word.size(), word) == 0) return true;
    // A Shift_JIS second byte can look like a lead byte, so whole characters are stepped over to
    // keep matches on boundaries.
    at += isShiftJisLeadByte(static_cast<unsigned char>(text[at])) ? 2 : 1;
  }
  return false;
}

void showEntry(std::string_view text, TextEncoding encoding, bool hideBirthdays, Pager& pager) {
  if (hideBirthdays && isBirthdayEntry(text, encoding)) return;
  writeText(texts::kEntryStart.bytes);
  writeText(text, encoding);
  // A file's last line may lack a line feed, and a text cut at a zero byte loses its own.
  if (text.empty() || text.back() != '\n') writeText("\n");
  writeText(texts::kEntryEnd.bytes);
  pager.countLine();
}

void scanDay(ScheduleFile& file, const DayKey& key, bool hideBirthdays, Pager& pager) {
  std::string_view line;
  while (file.nextLine(line)) {
    if (belongsToDay(line, key)) {
      showEntry(entryText(line), file.encoding(), hideBirthdays, pager);
    }
  }
}

}  // namespace pirsut
