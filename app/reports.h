// The banner line and the error reports that end a run.
#ifndef PIRSUT_APP_REPORTS_H_
#define PIRSUT_APP_REPORTS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "app/settings.h"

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

// In the lines for standard error, a control character of a path, word or value (a byte below 32
// or 127, a byte that is no character in the terminal's set, a C1 control) and a character that
// turns the direction of writing are written as "\xNN" or "\uNNNN" (see appendShownWord): the
// line stays one line, and the terminal only shows it.

/// The line for standard error when the schedule file `path` cannot be opened, for the system's
/// `reason`.
std::string noFileCause(std::string_view path, std::string_view reason);

/// The same for the two places tried in turn when no name was given: the file beside the
/// program, `path`, then the user's own, `userPath`, each with the reason it did not open. It
/// says where a user's own file goes and where the example is before the places tried.
std::string noFileCause(std::string_view path, std::string_view reason, std::string_view userPath,
                        std::string_view userReason);

/// The line for standard error when a schedule that can be read once (a pipe) cannot be copied to
/// a temporary file in `folder`, for the system's `reason`.
std::string noCopyCause(std::string_view folder, std::string_view reason);

/// The line for standard error when a read of the schedule file `path` fails on the way, for the
/// system's `reason`.
std::string cannotReadCause(std::string_view path, std::string_view reason);

/// The line for standard error when what the run put into its temporary file cannot be read
/// back.
std::string cannotReadTemporaryCause();

/// The line for standard error when what a run holds back in a temporary file in `folder` cannot
/// be written there, for the system's `reason`.
std::string cannotWriteTemporaryCause(std::string_view folder, std::string_view reason);

/// The line for standard error when the schedule file `path` changed during every read of it
/// that the listing tried.
std::string keptChangingCause(std::string_view path);

/// The line for standard error, after a listing, when `count` lines of the schedule file `path`
/// can never show: the check tells why.
std::string neverShownHint(std::size_t count, std::string_view path);

/// The line for standard error when `word` is not an option.
std::string badOptionCause(std::string_view word);

/// The line for standard error for `word`, which begins with "--" and is none of the long
/// options: it names `closest`, when there is one (closestLongWord), else where the options are
/// listed.
std::string unknownLongWordCause(std::string_view word, std::string_view closest);

/// The line for standard error for "--file" or "--file=NAME" (`name` the value): the form /FNAME.
std::string fileWordCause(std::string_view word, std::string_view name);

/// The line for standard error for `name`, a word that is no option, after a /F or -f with no
/// name behind the letter: the name goes right behind it.
std::string nameApartCause(std::string_view name);
/// The line for standard error when --month is given with `output`, which is not the listing.
std::string monthWithoutListingCause(OutputKind output);

/// The line for standard error when the /D `value` is no date of the year `year`.
std::string badDateCause(std::string_view value, std::int32_t year);

/// Ends the run at once with kStatusOutOfMemory and the one line "pirsut: out of memory" on
/// standard error, written without taking memory. The handler of a failed `new` for the whole run.
[[noreturn]] void reportOutOfMemory();

/// Writes the banner line and the message of `code` (for ERR_BAD_OPTION also the usage text)
/// to standard output and the line `cause` to standard error, then ends the run with the code's
/// status. Standard output keeps its old report for whatever reads it; the cause is for the user.
[[noreturn]] void reportError(ErrorCode code, std::string_view cause);

}  // namespace pirsut

#endif  // PIRSUT_APP_REPORTS_H_
