// The Windows form of the line for standard error when no name was given and neither place
// tried holds a schedule file.
#ifndef PIRSUT_APP_MISSING_FILE_H_
#define PIRSUT_APP_MISSING_FILE_H_

#include <string>
#include <string_view>

namespace pirsut {

/// (Windows only.) Where the user's own file goes, `userPath` (%APPDATA%\Pirsut\Welmar.dat), first;
/// the example when the folder of `path`, the file beside the program, holds examples\Welmar.dat
/// (as the zip and the installer put it there); the other ways to name one, in cmd's and
/// PowerShell's syntax; then each place tried with the system's reason.
std::string missingFilesCause(std::string_view path, std::string_view reason,
                              std::string_view userPath, std::string_view userReason);

}  // namespace pirsut

#endif  // PIRSUT_APP_MISSING_FILE_H_
