// The Windows form of the line for standard error when neither place tried by default holds a
// schedule file.
#ifndef PIRSUT_APP_MISSING_FILE_H_
#define PIRSUT_APP_MISSING_FILE_H_

#include <string>
#include <string_view>

namespace pirsut {

/// The user's own file, `userPath`, first (where a Windows user keeps a schedule), then the one
/// beside the program, `besidePath`, each with the system's reason; the hint names the variable
/// in cmd's and in PowerShell's syntax; and when the program's folder, `programDirectory`, holds
/// the example (examples\Welmar.dat, as the zip and the installer put it there), the command
/// that lists it.
std::string missingFilesCause(std::string_view userPath, std::string_view userReason,
                              std::string_view besidePath, std::string_view besideReason,
                              std::string_view programDirectory);

}  // namespace pirsut

#endif  // PIRSUT_APP_MISSING_FILE_H_
