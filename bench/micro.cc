// Microbenchmarks of the hot paths: judging one record, one listed day's pass over a file of
// 100,000 lines held in memory, and a day's national holiday and date line. Entry lines go to the
// fake console, so the pass is measured without the cost of the output device.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif
#include <unistd.h>

#include "app/listing.h"
#include "calendar/calendar.h"
#include "calendar/holidays.h"
#include "schedule/scan.h"
#include "schedule/schedule_file.h"
#include "terminal/console_encoder.h"

namespace pirsut {
namespace {

// 3 July 2026, the listed day of every benchmark.
const Today kToday{126, 0, 1, 4};  // Thursday 1 January 2026
const DayKey kJuly3 = resolveDay(kToday, 6, 3);

// Shift_JIS words of two to eight bytes: 会議 歯医者 打合せ 家賃 予定 誕生日 10:00
constexpr std::string_view kWords[] = {
    "\x89\xef\x8b\x63",
    "\x8e\x95\x88\xe3\x8e\xd2",
    "\x91\xc5\x8d\x87\x82\xb9",
    "\x89\xc6\x92\xc0",
    "\x97\x5c\x92\xe8",
    "\x92\x61\x90\xb6\x93\xfa",
    "10:00",
};

struct RecordCase {
  const char* name;
  std::string_view line;
};

// Texts: 会議 10:00 予定, 家賃を振り込む, 打合せ, 予定表.
const RecordCase kRecords[] = {
    {"fixed, other month", "11/03 \x89\xef\x8b\x63 10:00 \x97\x5c\x92\xe8\n"},
    {"fixed, other day", "07/14 \x89\xef\x8b\x63 10:00 \x97\x5c\x92\xe8\n"},
    {"fixed, this day", "07/03 \x89\xef\x8b\x63 10:00 \x97\x5c\x92\xe8\n"},
    {"p, this day", "p07/03 \x89\xef\x8b\x63 10:00 \x97\x5c\x92\xe8\n"},
    {"period, this day", "*1/03 \x89\xc6\x92\xc0\x82\xf0\x90\x55\x82\xe8\x8d\x9e\x82\xde\n"},
    {"removed at byte 18", "07/03 10:00-12:00,\x91\xc5\x8d\x87\x82\xb9\n"},
    {"comment", "# \x97\x5c\x92\xe8\x95\x5c\n"},
};

void BM_MatchRecord(benchmark::State& state) {
  const RecordCase& record = kRecords[state.range(0)];
  state.SetLabel(record.name);
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the library's loop
    std::string_view line = record.line;
    benchmark::DoNotOptimize(line);
    benchmark::DoNotOptimize(matchRecord(line, kJuly3));
  }
}
BENCHMARK(BM_MatchRecord)->DenseRange(0, static_cast<int>(std::size(kRecords)) - 1);

// A schedule of `lines` lines in the benchmark's usual mix: mostly fixed records, some period
// records, some behind a "p", a few comments and lines that never match.
std::string scheduleText(int lines) {
  std::mt19937 random(1);
  auto below = [&random](int bound) {
    return static_cast<int>(random() % static_cast<unsigned>(bound));
  };
  std::string text;
  char field[16];
  for (int i = 0; i < lines; ++i) {
    const int roll = below(100);
    if (roll < 2) {
      text += "# ";
    } else if (roll < 4) {
      std::snprintf(field, sizeof field, "%d/%02d ", 1 + below(12), 1 + below(28));
      text += field;
    } else {
      if (below(100) < 5) text += 'p';
      if (roll < 12) {
        std::snprintf(field, sizeof field, "*%d/%02d ", 1 + below(9), 1 + below(28));
      } else {
        std::snprintf(field, sizeof field, "%02d/%02d ", 1 + below(12), 1 + below(28));
      }
      text += field;
    }
    // Words added while they fit a length of 10 to 40 bytes.
    const std::size_t length = 10 + static_cast<std::size_t>(below(31));
    std::size_t used = 0;
    for (int attempt = 0; attempt < 8; ++attempt) {
      const std::string_view word = kWords[below(static_cast<int>(std::size(kWords)))];
      if (used + word.size() > length) continue;
      text += word;
      used += word.size();
    }
    text += '\n';
  }
  return text;
}

// The schedule as a file whose bytes live in memory, open as the program opens its file.
class MemoryFile {
 public:
  explicit MemoryFile(const std::string& bytes) {
#ifdef __linux__
    fd_ = memfd_create("schedule", 0);
    path_ = "/proc/self/fd/" + std::to_string(fd_);
#else
    char name[] = "/tmp/pirsut_micro_XXXXXX";
    fd_ = mkstemp(name);
    path_ = name;
    unlink_ = true;
#endif
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t written = write(fd_, bytes.data() + done, bytes.size() - done);
      if (written <= 0) break;
      done += static_cast<std::size_t>(written);
    }
  }
  ~MemoryFile() {
    if (unlink_) unlink(path_.c_str());
    close(fd_);
  }
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
  bool unlink_ = false;
};

constexpr int kPassLines = 100'000;

void BM_DayPass(benchmark::State& state) {
  const std::string text = scheduleText(kPassLines);
  MemoryFile memory(text);
  ScheduleFile file;
  if (!file.open(memory.path())) {
    state.SkipWithError("cannot open the in-memory file");
    return;
  }
  std::size_t entries = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the library's loop
    scanDay(file, kJuly3, false, [&entries](std::string_view, bool) { ++entries; });
  }
  state.SetItemsProcessed(state.iterations() * kPassLines);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.counters["entries"] =
      static_cast<double>(entries) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DayPass)->Unit(benchmark::kMicrosecond);

// Listed lines in the usual mix (Shift_JIS words, ASCII dates and the listing's colour
// sequences) as the console gets them, of the first `lines` lines of the schedule.
std::vector<std::string> listedLines(int lines) {
  const std::string text = scheduleText(lines);
  std::vector<std::string> listed;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at) + 1;
    listed.push_back("        \x1b[37m" + text.substr(at, end - at) + "\x1b[m");
    at = end;
  }
  return listed;
}

// The console's conversion for a UTF-8 locale of `pieces`, one after the other. Bytes are those
// of the output.
void convertPieces(benchmark::State& state, const std::vector<std::string_view>& pieces) {
  ConsoleEncoder encoder;
  if (!encoder.setTarget("C.UTF-8", "UTF-8")) {
    state.SkipWithError("no conversion to UTF-8");
    return;
  }
  std::string out;
  std::int64_t bytes = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the library's loop
    for (const std::string_view piece : pieces) {
      out.clear();
      encoder.encode(piece, TextEncoding::kShiftJis, out);
      bytes += static_cast<std::int64_t>(out.size());
    }
    encoder.finish(out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(bytes);
}

// The console gets the lines of 100,000 in the pieces the listing writes: one line each. The
// lines are many (4.6 MB) so that the processor cannot learn the conversion's branches: the same
// 64 KiB converted again and again goes 1.5 to 2 times as fast for that alone, which the
// listing, converting each line once, never sees.
void BM_ShiftJisToUtf8(benchmark::State& state) {
  const std::vector<std::string> lines = listedLines(kPassLines);
  convertPieces(state, {lines.begin(), lines.end()});
}
BENCHMARK(BM_ShiftJisToUtf8)->Unit(benchmark::kMicrosecond);

// The same lines joined, converted 64 KiB at a time, as the console converts a span of the
// output it has collected.
constexpr std::size_t kSpan = std::size_t{64} * 1024;
void BM_ShiftJisToUtf8Bulk(benchmark::State& state) {
  std::string joined;
  for (const std::string& line : listedLines(kPassLines)) joined += line;
  std::vector<std::string_view> spans;
  for (std::size_t at = 0; at < joined.size(); at += kSpan) {
    spans.push_back(std::string_view{joined}.substr(at, kSpan));
  }
  convertPieces(state, spans);
}
BENCHMARK(BM_ShiftJisToUtf8Bulk)->Unit(benchmark::kMicrosecond);

// The reading alone, for comparison with the whole pass.
void BM_ReadPass(benchmark::State& state) {
  const std::string text = scheduleText(kPassLines);
  MemoryFile memory(text);
  ScheduleFile file;
  if (!file.open(memory.path())) {
    state.SkipWithError("cannot open the in-memory file");
    return;
  }
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the library's loop
    std::string_view line;
    std::size_t lines = 0;
    while (file.nextLine(line)) ++lines;
    benchmark::DoNotOptimize(lines);
    file.startPass();
  }
  state.SetItemsProcessed(state.iterations() * kPassLines);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadPass)->Unit(benchmark::kMicrosecond);

// The holiday of every day of 2026, a year with each kind of day off; per day.
void BM_HolidayOn(benchmark::State& state) {
  std::vector<CivilDate> dates;
  for (std::int64_t day = daysFromCivil({2026, 1, 1}); day <= daysFromCivil({2026, 12, 31});
       ++day) {
    dates.push_back(civilFromDays(day));
  }
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the library's loop
    for (const CivilDate& date : dates) benchmark::DoNotOptimize(holidayOn(date));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(dates.size()));
}
BENCHMARK(BM_HolidayOn);

// The date lines of the 365 days from 1 January 2026, without (0) and with (1) --holidays.
void BM_DateLine(benchmark::State& state) {
  const bool showHolidays = state.range(0) != 0;
  std::vector<DayKey> days;
  for (int day = 1; day <= 365; ++day) days.push_back(resolveDay(kToday, 0, day));
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the library's loop
    for (const DayKey& key : days) benchmark::DoNotOptimize(dateLine(kToday, key, showHolidays));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(days.size()));
}
BENCHMARK(BM_DateLine)->Arg(0)->Arg(1);

}  // namespace
}  // namespace pirsut

BENCHMARK_MAIN();
