// The banner line and the error reports that end a run.
#ifndef PIRSUT_APP_REPORTS_H_
#define PIRSUT_APP_REPORTS_H_

namespace pirsut {

/// The errors a run can end with.
enum ErrorCode {
  ERR_NO_FILE = 1,     ///< the schedule file cannot be opened
  ERR_BAD_OPTION = 2,  ///< a command-line word that is not an option
  ERR_BAD_DATE = 3,    ///< a /D date that does not exist
};

/// Writes the banner line, with which every error report and the usage text begin.
void printBanner();

/// Writes the usage text.
void printUsage();

/// Writes the usage text with the long options among its lines.
void printHelp();

/// Writes the banner line and the message of `code` (for ERR_BAD_OPTION also the usage text)
/// to standard output, then ends the run with the code's status.
[[noreturn]] void reportError(ErrorCode code);

}  // namespace pirsut

#endif  // PIRSUT_APP_REPORTS_H_
