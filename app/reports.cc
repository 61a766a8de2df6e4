#include "app/reports.h"

#include "app/exit_status.h"
#include "app/texts.h"
#include "terminal/console.h"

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
    if (line == texts::kUsage.back()) writeText(texts::kUsageCheck.bytes);
    writeText(line->bytes);
  }
}

void reportError(ErrorCode code) {
  printBanner();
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
