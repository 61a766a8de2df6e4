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
//
// Or the run is killed as it makes a temporary file: right after the Nth file (PIRSUT_KILL_AS_MADE)
// that a process makes in TMPDIR (by open with O_CREAT or O_TMPFILE, or by mkstemp), the process
// this library was loaded into first gets SIGKILL; a process that it forked goes on. With
// PIRSUT_NO_TMPFILE set, open with O_TMPFILE fails there with EOPNOTSUPP, as on a file system
// that cannot make a file without a name.
//
// Or the bytes that the process reads from a file whose name ends in PIRSUT_COUNT_READS_OF, by
// read and pread on any of its threads, are counted, and written in decimal to the file that
// PIRSUT_COUNT_READS_TO names as the process ends.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

using Read = ssize_t (*)(int, void*, size_t);
using ReadAt = ssize_t (*)(int, void*, size_t, off_t);

// The function of the system's that `name` names, behind this library's.
template <typename Function>
Function systemFunction(const char* name) {
  Function found = nullptr;
  void* symbol = dlsym(RTLD_NEXT, name);
  std::memcpy(&found, &symbol, sizeof found);
  return found;
}

Read systemRead() {
  static const Read found = systemFunction<Read>("read");
  return found;
}

// The run's own process: a process it forks has another.
const pid_t run = getpid();

bool inTemporaryFolder(const char* path) {
  const char* folder = std::getenv("TMPDIR");
  if (folder == nullptr || folder[0] == '\0') folder = "/tmp";
  const std::size_t size = std::strlen(folder);
  return path != nullptr && std::strncmp(path, folder, size) == 0 &&
         (path[size] == '\0' || path[size] == '/');
}

bool makes(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

// Whether a file that `flags` would make in `path` is refused, as the file system refuses one
// without a name.
bool refused(const char* path, int flags) {
  return (flags & O_TMPFILE) == O_TMPFILE && std::getenv("PIRSUT_NO_TMPFILE") != nullptr &&
         inTemporaryFolder(path);
}

// The files made in TMPDIR, counted over the run and the processes it forks, in memory that they
// share.
std::atomic<int>* const filesMade = [] {
  void* shared = mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  return shared == MAP_FAILED ? nullptr : new (shared) std::atomic<int>(0);
}();

void made(const char* path, int descriptor) {
  const char* at = std::getenv("PIRSUT_KILL_AS_MADE");
  if (descriptor >= 0 && at != nullptr && filesMade != nullptr && inTemporaryFolder(path) &&
      filesMade->fetch_add(1) + 1 == std::atoi(at)) {
    kill(run, SIGKILL);
  }
}

// Opens as `system` would, but for a file refused or killed for.
template <typename Open>
int openAs(Open system, const char* path, int flags, mode_t mode) {
  if (refused(path, flags)) {
    errno = EOPNOTSUPP;
    return -1;
  }
  const int descriptor = system(path, flags, mode);
  if (makes(flags)) made(path, descriptor);
  return descriptor;
}

using Open = int (*)(const char*, int, ...);
using MakeTemporary = int (*)(char*);
using MakeTemporaryWith = int (*)(char*, int);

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

// The bytes read from the counted file, by every thread, and their writing as the process ends.
std::atomic<unsigned long long> bytesOfTheCountedFile{0};

void countRead(int descriptor, ssize_t got) {
  const char* ending = std::getenv("PIRSUT_COUNT_READS_OF");
  if (ending != nullptr && got > 0 && descriptor > 2 && isTheFile(descriptor, ending)) {
    bytesOfTheCountedFile += static_cast<unsigned long long>(got);
  }
}

struct CountWriter {
  CountWriter() = default;
  CountWriter(const CountWriter&) = delete;
  CountWriter& operator=(const CountWriter&) = delete;
  ~CountWriter() {
    const char* to = std::getenv("PIRSUT_COUNT_READS_TO");
    if (to == nullptr || getpid() != run) return;
    if (std::FILE* file = std::fopen(to, "w")) {
      std::fprintf(file, "%llu\n", bytesOfTheCountedFile.load());
      std::fclose(file);
    }
  }
};
const CountWriter countWriter;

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
  const ssize_t got = systemRead()(descriptor, into, size);
  countRead(descriptor, got);
  return got;
}

// Reads at a place, counted; the C library has both names for the one call.
#define PIRSUT_READ_AT(name)                                                       \
  /* NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name) */        \
  extern "C" ssize_t name(int descriptor, void* into, size_t size, off_t offset) { \
    static const ReadAt system = systemFunction<ReadAt>(#name);                    \
    const ssize_t got = system(descriptor, into, size, offset);                    \
    countRead(descriptor, got);                                                    \
    return got;                                                                    \
  }
PIRSUT_READ_AT(pread)
PIRSUT_READ_AT(pread64)

// The open calls of the system's, each with its mode where it makes a file. The C library's
// names of the parameters are its own.
#define PIRSUT_OPEN(name)                                                   \
  /* NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name) */ \
  extern "C" int name(const char* path, int flags, ...) {                   \
    mode_t mode = 0;                                                        \
    if (makes(flags)) {                                                     \
      va_list arguments;                                                    \
      va_start(arguments, flags);                                           \
      mode = va_arg(arguments, mode_t);                                     \
      va_end(arguments);                                                    \
    }                                                                       \
    static const Open system = systemFunction<Open>(#name);                 \
    return openAs(system, path, flags, mode);                               \
  }
PIRSUT_OPEN(open)
PIRSUT_OPEN(open64)

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int mkstemp(char* pattern) {
  static const MakeTemporary system = systemFunction<MakeTemporary>("mkstemp");
  const int descriptor = system(pattern);
  made(pattern, descriptor);
  return descriptor;
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int mkostemp(char* pattern, int flags) {
  static const MakeTemporaryWith system = systemFunction<MakeTemporaryWith>("mkostemp");
  const int descriptor = system(pattern, flags);
  made(pattern, descriptor);
  return descriptor;
}
