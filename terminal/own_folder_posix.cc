#include <cstdlib>

#include "terminal/own_folder.h"

namespace pirsut {

std::string folderOfProgramFile(const std::string& reported, const char* argv0) {
  std::string path;
  if (!reported.empty()) {
    char* const resolved = realpath(reported.c_str(), nullptr);
    path = resolved != nullptr ? resolved : reported;  // a file that has gone: as reported
    std::free(resolved);
  } else if (argv0 != nullptr) {
    path = argv0;
  }
  return path.substr(0, path.rfind('/') + 1);  // nothing without a "/"
}

}  // namespace pirsut
