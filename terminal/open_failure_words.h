// For the tests: the words the system gives for a file that cannot be opened. On Windows they
// are the system's own, in its language (FormatMessageW); elsewhere the C library's. A name with
// a control character is no name on Windows.
#ifndef PIRSUT_TERMINAL_OPEN_FAILURE_WORDS_H_
#define PIRSUT_TERMINAL_OPEN_FAILURE_WORDS_H_

#include <string>

#ifdef _WIN32
#include "terminal/system_message_win32.h"
#endif

namespace pirsut {

#ifdef _WIN32
inline std::string noSuchFileWords() { return systemMessage(2); }    // ERROR_FILE_NOT_FOUND
inline std::string noSuchFolderWords() { return systemMessage(3); }  // ERROR_PATH_NOT_FOUND
inline std::string aFolderWords() { return systemMessage(336, "Is a directory"); }
inline std::string badNameWords() { return systemMessage(123); }  // ERROR_INVALID_NAME
#else
inline std::string noSuchFileWords() { return "No such file or directory"; }
inline std::string noSuchFolderWords() { return "No such file or directory"; }
inline std::string aFolderWords() { return "Is a directory"; }
inline std::string badNameWords() { return "No such file or directory"; }
#endif

}  // namespace pirsut

#endif  // PIRSUT_TERMINAL_OPEN_FAILURE_WORDS_H_
