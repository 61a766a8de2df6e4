#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "terminal/files.h"
#include "terminal/pending_signal.h"
#include "terminal/temporary_file.h"

namespace pirsut {
namespace {

FileIdentity identityOf(const struct stat& status) {
#ifdef __APPLE__
  const auto& modified = status.st_mtimespec;
  const auto& changed = status.st_ctimespec;
#else
  const auto& modified = status.st_mtim;
  const auto& changed = status.st_ctim;
#endif
  return {static_cast<std::uint64_t>(status.st_dev),
          static_cast<std::uint64_t>(status.st_ino),
          static_cast<std::uint64_t>(status.st_size),
          std::int64_t{modified.tv_sec},
          std::int64_t{modified.tv_nsec},
          std::int64_t{changed.tv_sec},
          std::int64_t{changed.tv_nsec},
          status.st_size == 0 && status.st_blocks > 0};
}

}  // namespace

FileIdentity pathIdentity(const std::string& path) {
  struct stat status {};
  if (path.empty() || stat(path.c_str(), &status) != 0) return {};
  return identityOf(status);
}

InputFile::~InputFile() { static_cast<void>(close()); }

// The messages are the C locale's: the program never sets LC_MESSAGES, so they stay the
// plain ASCII of the rest of standard error.
void InputFile::noteFailure(int error) { failure_ = std::strerror(error); }

void InputFile::noteFailure() { noteFailure(errno); }

bool InputFile::open(const std::string& path) {
  static_cast<void>(close());
  // The system would say the same of an empty name; asking it would depend on the system.
  if (path.empty()) {
    noteFailure(ENOENT);
    return false;
  }
  descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor_ < 0) {
    noteFailure();
    return false;
  }
  struct stat status {};
  if (fstat(descriptor_, &status) != 0 || S_ISDIR(status.st_mode)) {
    // A directory opens for reading here; it is no file to read lines from.
    noteFailure(S_ISDIR(status.st_mode) ? EISDIR : errno);
    static_cast<void>(close());
    return false;
  }
  mayWait_ = !S_ISREG(status.st_mode);
  return true;
}

std::string temporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}

bool InputFile::openTemporary() {
  static_cast<void>(close());
  // A file-size limit makes a write that would pass it fail with EFBIG, not end the run.
  std::signal(SIGXFSZ, SIG_IGN);
  descriptor_ = createTemporaryDescriptor();
  if (descriptor_ < 0) {
    noteFailure();
    return false;
  }
  mayWait_ = false;
  return true;
}

// A pipe or a terminal may keep a read waiting for as long as its writer likes, and an endless
// file (/dev/zero) never lets the reading stop: a user interrupt is looked for before every
// read, and a read waits only in a wait that the interrupt breaks. A regular file has its data
// at once.
std::ptrdiff_t InputFile::read(char* into, std::size_t size) {
  if (descriptor_ < 0) return -1;
  for (;;) {
    signals::actOnPending();
    if (mayWait_) {
      const signals::Blocked blocked;
      if (signals::pending != 0) continue;
      pollfd input{descriptor_, POLLIN, 0};
      const int ready = signals::pollWithMask(&input, 1, -1, blocked.waitMask());
      if (ready == 0 || (ready < 0 && (errno == EINTR || errno == EAGAIN))) continue;
    }
    const ssize_t count = ::read(descriptor_, into, size);
    if (count >= 0) return count;
    if (errno != EINTR) {
      noteFailure();
      return -1;
    }
  }
}

std::ptrdiff_t InputFile::readAt(std::uint64_t offset, char* into, std::size_t size) const {
  if (descriptor_ < 0) return -1;
  for (;;) {
    const ssize_t count = ::pread(descriptor_, into, size, static_cast<off_t>(offset));
    if (count >= 0) return count;
    if (errno != EINTR) return -1;
  }
}

bool InputFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(descriptor_, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      noteFailure(count < 0 ? errno : ENOSPC);
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

bool InputFile::rewind() {
  if (lseek(descriptor_, 0, SEEK_SET) == 0) return true;
  noteFailure();
  return false;
}

bool InputFile::isRegular() const {
  struct stat status {};
  return fstat(descriptor_, &status) == 0 && S_ISREG(status.st_mode);
}

FileIdentity InputFile::identity() const {
  struct stat status {};
  if (fstat(descriptor_, &status) != 0) return {};
  return identityOf(status);
}

int InputFile::close() {
  if (descriptor_ < 0) return 0;
  const int result = ::close(descriptor_);
  descriptor_ = -1;
  return result == 0 ? 0 : -1;
}

}  // namespace pirsut
