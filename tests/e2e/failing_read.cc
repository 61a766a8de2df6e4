// A read(2) of its own, put before the C library's with LD_PRELOAD by the bad-input rows: the
// Nth read (PIRSUT_FAIL_READ_AT) of a file whose name ends in PIRSUT_FAIL_READ_OF fails with
// EIO, as a disk that fails in the middle of a file would make it; every other read is the
// system's.
//
// Or the file is written to while it is read, as another program would write to it: before the
// Nth read (PIRSUT_CHANGE_READ_AT) of a file whose name ends in PIRSUT_CHANGE_READ_OF, and before
// each of the PIRSUT_CHANGE_TIMES - 1 reads of it after that, the bytes of the file that
// PIRSUT_CHANGE_WITH names are written over it from its start, the Kth time with TIMES - K lines
// "#\n" after them, and the file cut there: every version is shorter than the one before, so
// that a read at the end of the file still finds its end.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
int readsOfTheChangedFile = 0;
int changes = 0;

std::string contentOf(const char* path) {
  std::string bytes;
  const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return bytes;
  char block[65536];
  ssize_t got = 0;
  while ((got = systemRead()(descriptor, block, sizeof block)) > 0) {
    bytes.append(block, static_cast<std::size_t>(got));
  }
  close(descriptor);
  return bytes;
}

// Writes the next version over the file open as `descriptor`, when this read is one to change.
void changeBeforeRead(int descriptor) {
  const char* ending = std::getenv("PIRSUT_CHANGE_READ_OF");
  const char* at = std::getenv("PIRSUT_CHANGE_READ_AT");
  const char* with = std::getenv("PIRSUT_CHANGE_WITH");
  if (ending == nullptr || at == nullptr || with == nullptr || descriptor <= 2 ||
      !isTheFile(descriptor, ending)) {
    return;
  }
  const char* times = std::getenv("PIRSUT_CHANGE_TIMES");
  const int first = std::atoi(at);
  const int count = times != nullptr ? std::atoi(times) : 1;
  ++readsOfTheChangedFile;
  if (readsOfTheChangedFile < first || changes >= count) return;
  std::string bytes = contentOf(with);
  ++changes;
  for (int line = changes; line < count; ++line) bytes += "#\n";
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
  const int writer = open(link, O_WRONLY | O_CLOEXEC);
  if (writer < 0) return;
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t written =
        pwrite(writer, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (written <= 0) break;
    done += static_cast<std::size_t>(written);
  }
  if (ftruncate(writer, static_cast<off_t>(bytes.size())) != 0) std::perror("ftruncate");
  close(writer);
}

}  // namespace

// The C library's names of the parameters are its own.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" ssize_t read(int descriptor, void* into, size_t size) {
  changeBeforeRead(descriptor);
  const char* ending = std::getenv("PIRSUT_FAIL_READ_OF");
  const char* at = std::getenv("PIRSUT_FAIL_READ_AT");
  if (ending != nullptr && at != nullptr && descriptor > 2 && isTheFile(descriptor, ending) &&
      ++readsOfTheFile == std::atoi(at)) {
    errno = EIO;
    return -1;
  }
  return systemRead()(descriptor, into, size);
}
