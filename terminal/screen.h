// The size of the terminal that standard output goes to.
#ifndef PIRSUT_TERMINAL_SCREEN_H_
#define PIRSUT_TERMINAL_SCREEN_H_

#include <optional>
#include <string>

namespace pirsut {

/// The columns of the terminal (on Windows the console window) that standard output goes to, as
/// the system tells them; 0 where it tells none (output to a file or a pipe).
int systemScreenColumns();

/// The rows of the same terminal or console window, as the system tells them; 0 where it tells
/// none.
int systemScreenRows();

/// The width to lay text out in: `systemColumns` where it is not 0, else the value of COLUMNS
/// when it is a number from 1 to 9999, else 80.
int screenColumnsFrom(int systemColumns, const std::optional<std::string>& columnsVariable);

/// The width to lay text out in, by the rule above.
int screenColumns();

}  // namespace pirsut

#endif  // PIRSUT_TERMINAL_SCREEN_H_
