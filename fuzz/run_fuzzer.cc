// A whole run in-process: the options, a schedule file on disk, the window, the pager's keys.
//
// Input: a first line of command-line words separated by blanks, a second line of keys for the
// pager's prompts, a third line with the length of a line of "#" put before the schedule (so that
// the records fall across the reader's 64 KiB blocks; decimal, at most kMaxPadding), and then the
// schedule file's bytes. /F words are left out, since the target chooses the file; so are windows
// of more than kMaxDays days (kMaxPaddedDays with a padding line), which only make a run slower.
// A run with --check is only checked to end as a check does.
// Today is Tuesday 29 February 2028.
//
// The run's output is compared byte for byte with a listing put together from its parts: every
// line of the file, split here on its line feeds, judged for every day of the window. So no
// entry may be lost or doubled however the file's bytes fall into the reader's blocks.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/listing.h"
#include "app/options.h"
#include "app/settings.h"
#include "app/texts.h"
#include "calendar/calendar.h"
#include "fuzz/check.h"
#include "schedule/record.h"
#include "schedule/scan.h"
#include "terminal/fake_terminal.h"
#include "text/encoding.h"

namespace {

using pirsut::fuzz::check;

constexpr int kMaxDays = 400;
constexpr int kMaxPaddedDays = 16;
constexpr std::size_t kMaxPadding = std::size_t{3} * 64 * 1024;
constexpr int kPageLines = 21;
constexpr int kEscape = 27;
const pirsut::Today kToday{128, 1, 29, 2};

// The schedule file of the run, removed when the process ends.
class ScratchFile {
 public:
  ScratchFile()
      : path_((std::filesystem::temp_directory_path() /
               ("pirsut_fuzz_run_" + std::to_string(getpid()) + ".dat"))
                  .string()) {}
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  ~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }

  const std::string& write(std::string_view bytes) const {
    std::ofstream file(path_, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    check(file.good(), "the scratch schedule file can be written");
    return path_;
  }

 private:
  std::string path_;
};

struct Input {
  std::vector<std::string> words;
  std::string keys;
  std::string file;
  bool padded = false;
};

std::string_view takeLine(std::string_view& data) {
  const std::size_t feed = data.find('\n');
  const std::string_view line = data.substr(0, feed);
  data = feed == std::string_view::npos ? std::string_view{} : data.substr(feed + 1);
  return line;
}

Input readInput(std::string_view data) {
  Input input;
  std::string_view words = takeLine(data);
  while (!words.empty()) {
    const std::size_t blank = words.find(' ');
    const std::string_view word = words.substr(0, blank);
    words = blank == std::string_view::npos ? std::string_view{} : words.substr(blank + 1);
    const bool namesFile = word.size() >= 2 && (word[0] == '/' || word[0] == '-') &&
                           (word[1] == 'f' || word[1] == 'F');
    if (!word.empty() && !namesFile) input.words.emplace_back(word);
  }
  input.keys = takeLine(data);
  std::size_t padding = 0;
  for (const char digit : takeLine(data)) {
    if (digit < '0' || digit > '9') break;
    padding = std::min(padding * 10 + static_cast<std::size_t>(digit - '0'), kMaxPadding);
  }
  if (padding > 0) {
    input.file.assign(padding - 1, '#');
    input.file += '\n';
    input.padded = true;
  }
  input.file += data;
  return input;
}

// The lines of the file, each with its line feed; the last one may have none.
std::vector<std::string_view> linesOf(std::string_view file) {
  std::vector<std::string_view> lines;
  while (!file.empty()) {
    const std::size_t feed = file.find('\n');
    const std::size_t length = feed == std::string_view::npos ? file.size() : feed + 1;
    lines.push_back(file.substr(0, length));
    file.remove_prefix(length);
  }
  return lines;
}

// What a run with these settings writes and how it ends, put together from the listing's parts.
class ExpectedRun {
 public:
  ExpectedRun(const pirsut::RunSettings& settings, std::string keys)
      : settings_(settings), keys_(std::move(keys)) {}

  std::pair<std::string, int> list(std::string_view file) {
    // A UTF-8 file: its byte-order mark is no part of its first record, and its birthdays are
    // searched in UTF-8.
    pirsut::Utf8Scan scan;
    scan.feed(file);
    const bool utf8 = scan.valid() && scan.sawMultibyte();
    if (utf8 && file.substr(0, 3) == "\xef\xbb\xbf") file.remove_prefix(3);
    const auto encoding = utf8 ? pirsut::TextEncoding::kUtf8 : pirsut::TextEncoding::kShiftJis;
    const std::vector<std::string_view> lines = linesOf(file);
    out_ = pirsut::texts::kTitleLine.bytes;
    const std::int32_t start = std::min(settings_.startOffset, settings_.endOffset);
    const std::int32_t end = std::max(settings_.startOffset, settings_.endOffset);
    for (std::int32_t offset = start; offset <= end; ++offset) {
      const pirsut::DayKey key =
          pirsut::resolveDay(kToday, settings_.baseMonth, settings_.baseDay + offset);
      out_ += pirsut::dateLine(kToday, key);
      if (!countLineThenWaitAtPageEnd()) return {out_, 0};
      for (const std::string_view line : lines) {
        if (!pirsut::matchRecord(line, key)) continue;
        const std::string_view text = pirsut::record::entryText(line);
        if (settings_.hideBirthdays && pirsut::isBirthdayEntry(text, encoding)) continue;
        out_ += pirsut::texts::kEntryStart.bytes;
        out_ += text;
        if (text.empty() || text.back() != '\n') out_ += '\n';
        out_ += pirsut::texts::kEntryEnd.bytes;
        if (!countLineThenWaitAtPageEnd()) return {out_, 0};
      }
      out_ += pirsut::texts::kSeparatorLine.bytes;
      if (!countLineThenWaitAtPageEnd()) return {out_, 0};
    }
    return {out_, 0};
  }

 private:
  // False when the key at this line's prompt is Escape.
  bool countLineThenWaitAtPageEnd() {
    if (settings_.pagingOff || ++counted_ % kPageLines != 0) return true;
    out_ += pirsut::texts::kPrompt.bytes;
    out_ += '\n';
    out_ += pirsut::texts::kCursorUp.bytes;
    const bool escape = keysRead_ < keys_.size() && keys_[keysRead_] == kEscape;
    ++keysRead_;
    if (!escape) return true;
    out_ += pirsut::texts::kAbortText.bytes;
    return false;
  }

  pirsut::RunSettings settings_;
  std::string keys_;
  std::size_t keysRead_ = 0;
  std::int64_t counted_ = 0;
  std::string out_;
};

// The whole run on the fake console, its keys those of the input; returns its status.
int run(const Input& input, const std::string& path) {
  pirsut::fake::reset();
  pirsut::fake::terminal().keys = input.keys;
  pirsut::RunInputs inputs;
  inputs.today = kToday;
  inputs.scheduleVariable = path;
  inputs.words = input.words;
  try {
    pirsut::runPirsut(inputs);
  } catch (const pirsut::fake::RunEnded& end) {
    return end.status;
  }
  return -100;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ScratchFile scratch;
  const Input input = readInput({reinterpret_cast<const char*>(data), size});
  const std::string& path = scratch.write(input.file);

  // The options alone: either they end the run, and the run must end the same way, or they give
  // the settings of the listing.
  pirsut::fake::reset();
  pirsut::RunSettings settings = pirsut::startSettings(kToday, "", path);
  std::optional<std::pair<std::string, int>> expected;
  try {
    pirsut::readOptions(input.words, settings, kToday);
  } catch (const pirsut::fake::RunEnded& end) {
    expected.emplace(pirsut::fake::terminal().output, end.status);
  }
  if (!expected && settings.checkOnly) {
    // The check has its own tests; here it must only end as a check does, without a listing.
    const int status = run(input, path);
    check(status == 0 || status == 4, "a check ends with status 0 or 4");
    check(
        pirsut::fake::terminal().output.find(pirsut::texts::kTitleLine.bytes) == std::string::npos,
        "a check writes no listing");
    return 0;
  }
  if (!expected) {
    const int days = std::abs(settings.endOffset - settings.startOffset) + 1;
    if (days > (input.padded ? kMaxPaddedDays : kMaxDays)) return -1;
    expected = ExpectedRun(settings, input.keys).list(input.file);
  }

  const int status = run(input, path);
  check(status == expected->second, "the run ends with the status its inputs call for");
  check(pirsut::fake::terminal().output == expected->first,
        "the run writes every entry of every listed day, in file order, and nothing else");
  return 0;
}
