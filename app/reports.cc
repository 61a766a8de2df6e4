/*
 * Builds the causes a run gives on standard error, and writes the banner, the usage text and the
 * reports that end a run. The cause functions only return a string, which callers hand to
 * writeError or reportError, as runPirsut does when a file does not open. Paths and words from the
 * user go in through appendShownWord with the character set of standard error, while the system's
 * reasons are appended as they come. reportError and reportOutOfMemory do not return.
 */
#include "app/reports.h"

#include <atomic>

#include "app/exit_status.h"
#include "app/missing_file.h"
#include "app/texts.h"
#include "terminal/console.h"
#include "text/shown_text.h"

namespace pirsut {

void printBanner() {
  writeText(texts::kBannerStart);
  writeText(texts::kBannerNotice);
}

void printUsage() {
  for (const SjisText* line : texts::kUsage) writeText(line->bytes);
}

void printHelp() {
  for (const SjisText* line : texts::kUsage) {
    // The long options go in just before the last usage line. The test compares pointers, not
    // text, so the last entry of kUsage must stand in it only once, or the block is written twice.
    if (line == texts::kUsage.back()) {
      writeText(texts::kUsageCheck.bytes);
      writeText(texts::kUsageJson.bytes);
      writeText(texts::kUsageCalendar.bytes);
      writeText(texts::kUsageHolidays.bytes);
      writeText(texts::kUsageMonth.bytes);
    }
    writeText(line->bytes);
  }
}

std::string noFileCause(std::string_view path, std::string_view reason) {
  std::string line;
  // Without a path there is nothing to name, and the reason is left out as well.
  if (path.empty()) {
    line = texts::kCannotOpenUnnamed;
  } else {
    line = texts::kCannotOpenStart;
    appendShownWord(line, path, standardErrorCharset());
    line += ": ";
    line += reason;
  }
  constexpr std::string_view kHome = "~/";
  // A path that still begins with ~/ gets a hint built from what follows: for ~/plans/a.txt that
  // is plans/a.txt. Where the hint text is empty, the general hint is used instead.
  if (path.starts_with(kHome) && !texts::kTildeHintStart.empty()) {
    line += texts::kTildeHintStart;
    appendShownWord(line, path.substr(kHome.size()), standardErrorCharset());
    line += texts::kTildeHintEnd;
  } else {
    line += texts::kCannotOpenHint;
  }
  return line;
}

std::string noFileCause(std::string_view path, std::string_view reason, std::string_view userPath,
                        std::string_view userReason) {
#ifdef _WIN32  // the same in Windows' words: app/missing_file_win32.cc
  std::string line = missingFilesCause(path, reason, userPath, userReason);
#else  // the user's own place first, the example, the other ways, then the places tried
  // userPath is written twice: first as the place for the user's own file, then near the end with
  // the reason it did not open.
  std::string line{texts::kNoScheduleStart};
  appendShownWord(line, userPath, standardErrorCharset());
  line += texts::kNoScheduleExample;
  appendShownWord(line, path, standardErrorCharset());
  line += ": ";
  line += reason;
  line += texts::kNoScheduleBetween;
  appendShownWord(line, userPath, standardErrorCharset());
  line += ": ";
  line += userReason;
  line += texts::kNoScheduleEnd;
#endif
  return line;
}

std::string noCopyCause(std::string_view folder, std::string_view reason) {
  std::string line{texts::kCannotKeepCopyStart};
  appendShownWord(line, folder, standardErrorCharset());
  line += ": ";
  line += reason;
  return line;
}

std::string cannotReadCause(std::string_view path, std::string_view reason) {
  std::string line{texts::kCannotReadStart};
  appendShownWord(line, path, standardErrorCharset());
  line += ": ";
  line += reason;
  return line;
}

std::string cannotReadTemporaryCause() { return std::string{texts::kCannotReadTemporary}; }

std::string cannotWriteTemporaryCause(std::string_view folder, std::string_view reason) {
  std::string line{texts::kCannotWriteTemporaryStart};
  appendShownWord(line, folder, standardErrorCharset());
  line += ": ";
  line += reason;
  return line;
}

std::string keptChangingCause(std::string_view path) {
  std::string line{texts::kKeptChangingStart};
  appendShownWord(line, path, standardErrorCharset());
  line += texts::kKeptChangingEnd;
  return line;
}

std::string neverShownHint(std::size_t count, std::string_view path) {
  std::string line{texts::kNeverShownStart};
  line += std::to_string(count);
  // A count of 0 takes the plural wording too.
  line += count == 1 ? texts::kNeverShownOneLine : texts::kNeverShownLines;
  appendShownWord(line, path, standardErrorCharset());
  line += texts::kNeverShownEnd;
  return line;
}

std::string badOptionCause(std::string_view word) {
  std::string line{texts::kNotAnOptionStart};
  appendShownWord(line, word, standardErrorCharset());
  line += texts::kNotAnOptionEnd;
  return line;
}

std::string unknownLongWordCause(std::string_view word, std::string_view closest) {
  std::string line{texts::kNotAnOptionStart};
  appendShownWord(line, word, standardErrorCharset());
  if (closest.empty()) {
    line += texts::kNotALongOptionEnd;
  } else {
    line += texts::kDidYouMeanStart;
    line += closest;
    line += texts::kDidYouMeanEnd;
  }
  return line;
}

std::string fileWordCause(std::string_view word, std::string_view name) {
  std::string line{texts::kNotAnOptionStart};
  appendShownWord(line, word, standardErrorCharset());
  line += texts::kNameFileAs;
  if (name.empty()) {
    line += texts::kFileFormUnnamed;
  } else {
    appendShownWord(line, name, standardErrorCharset());
  }
  return line;
}

std::string nameApartCause(std::string_view name) {
  std::string line{texts::kNotAnOptionStart};
  appendShownWord(line, name, standardErrorCharset());
  line += texts::kNameApartMiddle;
  appendShownWord(line, name, standardErrorCharset());
  return line;
}

std::string monthWithoutListingCause(OutputKind output) {
  std::string line{texts::kMonthWithoutListingStart};
  // Whatever is neither the check nor JSON is named --ics, even kListing, so callers must not pass
  // that one.
  line += output == OutputKind::kCheck  ? "--check"
          : output == OutputKind::kJson ? "--json"
                                        : "--ics";
  return line;
}

std::string badDateCause(std::string_view value, std::int32_t year) {
  std::string line{texts::kNotADateStart};
  appendShownWord(line, value, standardErrorCharset());
  line += texts::kNotADateMiddle;
  line += std::to_string(year);
  line += texts::kNotADateEnd;
  return line;
}

void reportOutOfMemory() {
  // Parts on threads of their own may run out at the same moment: the first says so and ends the
  // run, and the others wait for that end, so that the line is written once.
  static std::atomic_flag reported;
  // test_and_set returns the old value: the first thread gets false and goes on to end the run,
  // later ones get true.
  if (reported.test_and_set()) {
    // The flag is never cleared, so a later thread stays here until the process is gone; returning
    // would break the [[noreturn]] promise.
    for (;;) reported.wait(true);
  }
  endRunAtOnce(texts::kOutOfMemory, kStatusOutOfMemory);
}

void reportError(ErrorCode code, std::string_view cause) {
  printBanner();
  writeError(cause);
  // endRun does not come back, so the first two cases need no break. ERR_BAD_DATE leaves the
  // switch for the lines after it, as would a value outside the enum.
  switch (code) {
    case ERR_NO_FILE:
      writeText(texts::kNoFileMessage.bytes);
      endRun(kStatusNoFile);
    case ERR_BAD_OPTION:
      writeText(texts::kBadOptionMessage.bytes);
      printUsage();
      endRun(kStatusBadOption);
    case ERR_BAD_DATE:
      break;
  }
  writeText(texts::kBadDateMessage.bytes);
  endRun(kStatusBadDate);
}

}  // namespace pirsut
