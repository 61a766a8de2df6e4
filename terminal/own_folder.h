// The folder of the running program's file, from the path the system reports for it.
#ifndef PIRSUT_TERMINAL_OWN_FOLDER_H_
#define PIRSUT_TERMINAL_OWN_FOLDER_H_

#include <string>

namespace pirsut {

/// The folder of the program's file, with the "/" that ends it. `reported` is the file's path as
/// the system reports it (empty when it reports none); where it names a file that exists, its
/// symbolic links, "." and ".." are followed and a relative path is taken from the current
/// folder, so that the folder is the one that holds the file itself. When nothing is reported
/// the folder is taken as it is from `argv0`, the name the program was started by; it is empty
/// when that holds no "/" (or there is no `argv0`), for the current folder.
std::string folderOfProgramFile(const std::string& reported, const char* argv0);

}  // namespace pirsut

#endif  // PIRSUT_TERMINAL_OWN_FOLDER_H_
