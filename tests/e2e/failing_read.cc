// A read(2) of its own, put before the C library's with LD_PRELOAD by the bad-input rows: the
// Nth read (PIRSUT_FAIL_READ_AT) of a file whose name ends in PIRSUT_FAIL_READ_OF fails with
// EIO, as a disk that fails in the middle of a file would make it; every other read is the
// system's.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Read = ssize_t (*)(int, void*, size_t);

Read systemRead() {
  static Read found = [] {
    Read read = nullptr;
    void* symbol = dlsym(RTLD_NEXT, "read");
    std::memcpy(&read, &symbol, sizeof read);
    return read;
  }();
  return found;
}

bool isTheFile(int descriptor, const char* ending) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
  char target[4096];
  const ssize_t length = readlink(link, target, sizeof target - 1);
  if (length <= 0) return false;
  target[length] = '\0';
  const std::size_t size = std::strlen(ending);
  return static_cast<std::size_t>(length) >= size &&
         std::strcmp(target + length - static_cast<std::ptrdiff_t>(size), ending) == 0;
}

int readsOfTheFile = 0;

}  // namespace

// The C library's names of the parameters are its own.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" ssize_t read(int descriptor, void* into, size_t size) {
  const char* ending = std::getenv("PIRSUT_FAIL_READ_OF");
  const char* at = std::getenv("PIRSUT_FAIL_READ_AT");
  if (ending != nullptr && at != nullptr && descriptor > 2 && isTheFile(descriptor, ending) &&
      ++readsOfTheFile == std::atoi(at)) {
    errno = EIO;
    return -1;
  }
  return systemRead()(descriptor, into, size);
}
