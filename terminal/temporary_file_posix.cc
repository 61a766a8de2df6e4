#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "terminal/files.h"
#include "terminal/temporary_file.h"

namespace pirsut {
namespace {

constexpr mode_t kUserOnly = S_IRUSR | S_IWUSR;  // with O_TMPFILE, and for a file with a name

// Gives `descriptor` (none when it is -1) and `error` over `channel`.
void sendMade(int channel, int descriptor, int error) {
  iovec data{&error, sizeof error};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> control{};
  if (descriptor >= 0) {
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &descriptor, sizeof descriptor);
  }
  while (sendmsg(channel, &message, 0) < 0 && errno == EINTR) {
  }
}

// The descriptor that `sendMade` gave over `channel`; -1, with errno set, for none.
int receiveMade(int channel) {
  int error = 0;
  iovec data{&error, sizeof error};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> control{};
  message.msg_control = control.data();
  message.msg_controllen = control.size();
  ssize_t got = 0;
  while ((got = recvmsg(channel, &message, 0)) < 0 && errno == EINTR) {
  }
  int descriptor = -1;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); got > 0 && header != nullptr;
       header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
      std::memcpy(&descriptor, CMSG_DATA(header), sizeof descriptor);
    }
  }
  if (descriptor < 0) errno = got == sizeof error && error != 0 ? error : EIO;
  return descriptor;
}

// Makes a file in the folder that `pattern` ("FOLDER/pirsut-XXXXXX") names and removes its
// name: its descriptor, or -1 with errno set. Only calls that a process forked by one with
// threads may make: the name's letters come from `seed`.
int makeAndRemove(std::string& pattern, std::uint64_t seed) {
  static constexpr std::string_view kLetters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  constexpr int kTries = 100;
  const std::size_t letters = pattern.size() - 6;
  for (int tries = 0; tries < kTries; ++tries) {
    std::uint64_t bits = seed;
    for (std::size_t at = letters; at < pattern.size(); ++at) {
      pattern[at] = kLetters[bits % kLetters.size()];
      bits /= kLetters.size();
    }
    const int made = ::open(pattern.c_str(), O_RDWR | O_CREAT | O_EXCL, kUserOnly);
    if (made >= 0) {
      if (unlink(pattern.c_str()) == 0) return made;
      const int error = errno;
      ::close(made);
      errno = error;
      return -1;
    }
    if (errno != EEXIST) return -1;
    seed = seed * 6364136223846793005U + 1442695040888963407U;  // the next of a simple sequence
  }
  return -1;
}

// A file with a name for as long as it takes to remove it. That is done by a process of its own,
// which hands the file over: a run killed (SIGKILL) between the making and the removal would
// leave the name behind otherwise; the other process goes on and removes it. In a process group
// of its own, it is not ended with the run's group either. Where no such process can be
// started, the run makes the file itself.
int createRemovedAtOnce(const std::string& folder) {
  std::string pattern = folder + "/pirsut-XXXXXX";
  static std::atomic<std::uint64_t> made{0};
  const std::uint64_t seed =
      (static_cast<std::uint64_t>(getpid()) << 32U) ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (made.fetch_add(1) * 0x9e3779b97f4a7c15U);
  std::array<int, 2> channel{};
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, channel.data()) != 0) {
    return makeAndRemove(pattern, seed);
  }
  const pid_t maker = fork();
  if (maker == 0) {
    ::close(channel[0]);
    setpgid(0, 0);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, nullptr);  // the run may be gone: nothing is left to hand over
    const int descriptor = makeAndRemove(pattern, seed);
    sendMade(channel[1], descriptor, descriptor < 0 ? errno : 0);
    _exit(0);
  }
  ::close(channel[1]);
  int descriptor = -1;
  if (maker < 0) {
    descriptor = makeAndRemove(pattern, seed);
  } else {
    descriptor = receiveMade(channel[0]);
    const int error = errno;
    while (waitpid(maker, nullptr, 0) < 0 && errno == EINTR) {
    }
    errno = error;
  }
  const int error = errno;
  ::close(channel[0]);
  errno = error;
  return descriptor;
}

// A file that never has a name where the system can make one; otherwise one whose name is
// removed before the run can write to it, whatever becomes of the run meanwhile.
int createUnnamed(const std::string& folder, TemporaryFile::Naming naming) {
#ifdef O_TMPFILE
  if (naming == TemporaryFile::Naming::kNoneWherePossible) {
    const int descriptor = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, kUserOnly);
    if (descriptor >= 0) return descriptor;
    // EISDIR, EOPNOTSUPP: a system or file system without it; anything else fails below too.
  }
#else
  static_cast<void>(naming);
#endif
  const int named = createRemovedAtOnce(folder);
  if (named >= 0) fcntl(named, F_SETFD, FD_CLOEXEC);
  return named;
}

}  // namespace

int createTemporaryDescriptor(TemporaryFile::Naming naming) {
  return createUnnamed(temporaryFolder(), naming);
}

bool TemporaryFile::create(Naming naming) {
  close();
  // A write past a limit on the size of files then fails with EFBIG instead of ending the run.
  std::signal(SIGXFSZ, SIG_IGN);
  const int descriptor = createTemporaryDescriptor(naming);
  if (descriptor < 0) {
    failure_ = std::strerror(errno);
    return false;
  }
  handle_ = descriptor;
  size_ = 0;
  return true;
}

bool TemporaryFile::append(std::string_view bytes) { return writeAt(size_, bytes); }

bool TemporaryFile::appendAll(std::span<const std::string_view> pieces) {
  if (handle_ == kNone) return false;
  const int descriptor = static_cast<int>(handle_);
  // Up to this many pieces a write: IOV_MAX is at least 1024 wherever pwritev is.
  constexpr std::size_t kPiecesAWrite = 1024;
  std::array<iovec, kPiecesAWrite> vectors;
  std::size_t next = 0;     // the first piece not in `vectors` yet
  std::size_t skipped = 0;  // bytes of that piece already written
  while (next < pieces.size()) {
    std::size_t count = 0;
    for (std::size_t at = next; at < pieces.size() && count < kPiecesAWrite; ++at) {
      const std::string_view piece = pieces[at].substr(at == next ? skipped : 0);
      if (piece.empty()) continue;
      // pwritev does not change the bytes: the const goes only for the structure's sake.
      vectors[count++] = {const_cast<char*>(piece.data()), piece.size()};
    }
    if (count == 0) break;
    const ssize_t written =
        pwritev(descriptor, vectors.data(), static_cast<int>(count), static_cast<off_t>(size_));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      failure_ = std::strerror(written < 0 ? errno : ENOSPC);
      return false;
    }
    size_ += static_cast<std::uint64_t>(written);
    // Steps over what was written: whole pieces, then part of the next.
    auto left = static_cast<std::size_t>(written);
    while (next < pieces.size() && left >= pieces[next].size() - skipped) {
      left -= pieces[next].size() - skipped;
      skipped = 0;
      ++next;
    }
    skipped += left;
  }
  return true;
}

bool TemporaryFile::writeAt(std::uint64_t offset, std::string_view bytes) {
  if (handle_ == kNone) return false;
  const int descriptor = static_cast<int>(handle_);
  while (!bytes.empty()) {
    const ssize_t written =
        pwrite(descriptor, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      failure_ = std::strerror(written < 0 ? errno : ENOSPC);
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
    offset += static_cast<std::uint64_t>(written);
    if (offset > size_) size_ = offset;  // what was written counts, should a later write fail
  }
  return true;
}

bool TemporaryFile::readAt(std::uint64_t offset, char* into, std::size_t size) {
  if (handle_ == kNone) return false;
  const int descriptor = static_cast<int>(handle_);
  while (size > 0) {
    const ssize_t got = pread(descriptor, into, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    into += got;
    size -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

void TemporaryFile::close() {
  if (handle_ == kNone) return;
  ::close(static_cast<int>(handle_));
  handle_ = kNone;
  size_ = 0;
}

RoomMemory::RoomMemory(std::size_t size, bool filledWhole) : size_(size) {
#ifdef MADV_HUGEPAGE
  constexpr std::size_t kHugePage = std::size_t{2} * 1024 * 1024;
  if (filledWhole && size >= kHugePage) {
    // Whole huge pages, mapped with one more to spare, then cut down to them from a huge
    // page's edge: every cut is then on an edge of the system's pages.
    const std::size_t pages = (size + kHugePage - 1) / kHugePage * kHugePage;
    void* const whole = mmap(nullptr, pages + kHugePage, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (whole != MAP_FAILED) {
      char* const start = static_cast<char*>(whole);
      const std::size_t head =
          (kHugePage - reinterpret_cast<std::uintptr_t>(start) % kHugePage) % kHugePage;
      if (head > 0) munmap(start, head);
      munmap(start + head + pages, kHugePage - head);
      data_ = start + head;
      size_ = pages;
      mapped_ = true;
      // Only a wish: where it is refused, the pages come one at a time as ever.
      madvise(data_, pages, MADV_HUGEPAGE);
      return;
    }
  }
#else
  static_cast<void>(filledWhole);
#endif
  data_ = new char[size];
}

RoomMemory::~RoomMemory() {
  if (mapped_) {
    munmap(data_, size_);
  } else {
    delete[] data_;
  }
}

}  // namespace pirsut
