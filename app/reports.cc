#include "app/reports.h"

#include <atomic>

#include "app/exit_status.h"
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
    if (line == texts::kUsage.back()) {
      writeText(texts::kUsageCheck.bytes);
      writeText(texts::kUsageJson.bytes);
      writeText(texts::kUsageCalendar.bytes);
      writeText(texts::kUsageHolidays.bytes);
    }
    writeText(line->bytes);
  }
}

std::string noFileCause(std::string_view path, std::string_view reason) {
  std::string line;
  if (path.empty()) {
    line = texts::kCannotOpenUnnamed;
  } else {
    line = texts::kCannotOpenStart;
    appendShownWord(line, path);
    line += ": ";
    line += reason;
  }
  line += texts::kCannotOpenHint;
  return line;
}

std::string noFileCause(std::string_view path, std::string_view reason, std::string_view userPath,
                        std::string_view userReason) {
  std::string line{texts::kCannotOpenStart};
  appendShownWord(line, path);
  line += ": ";
  line += reason;
  line += texts::kCannotOpenNor;
  appendShownWord(line, userPath);
  line += ": ";
  line += userReason;
  line += texts::kCannotOpenHint;
  return line;
}

std::string noCopyCause(std::string_view folder, std::string_view reason) {
  std::string line{texts::kCannotKeepCopyStart};
  appendShownWord(line, folder);
  line += ": ";
  line += reason;
  return line;
}

std::string cannotReadCause(std::string_view path, std::string_view reason) {
  std::string line{texts::kCannotReadStart};
  appendShownWord(line, path);
  line += ": ";
  line += reason;
  return line;
}

std::string cannotReadTemporaryCause() { return std::string{texts::kCannotReadTemporary}; }

std::string cannotWriteTemporaryCause(std::string_view folder, std::string_view reason) {
  std::string line{texts::kCannotWriteTemporaryStart};
  appendShownWord(line, folder);
  line += ": ";
  line += reason;
  return line;
}

std::string keptChangingCause(std::string_view path) {
  std::string line{texts::kKeptChangingStart};
  appendShownWord(line, path);
  line += texts::kKeptChangingEnd;
  return line;
}

std::string badOptionCause(std::string_view word) {
  std::string line{texts::kNotAnOptionStart};
  appendShownWord(line, word);
  line += texts::kNotAnOptionEnd;
  return line;
}

std::string badDateCause(std::string_view value, std::int32_t year) {
  std::string line{texts::kNotADateStart};
  appendShownWord(line, value);
  line += texts::kNotADateMiddle;
  line += std::to_string(year);
  line += texts::kNotADateEnd;
  return line;
}

void reportOutOfMemory() {
  // Parts on threads of their own may run out at the same moment: the first says so and ends the
  // run, and the others wait for that end, so that the line is written once.
  static std::atomic_flag reported;
  if (reported.test_and_set()) {
    for (;;) reported.wait(true);
  }
  endRunAtOnce(texts::kOutOfMemory, kStatusOutOfMemory);
}

void reportError(ErrorCode code, std::string_view cause) {
  printBanner();
  writeError(cause);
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
