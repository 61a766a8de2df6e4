#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>  // mkstemp
#include <cstring>
#include <string>

#include "terminal/files.h"
#include "terminal/temporary_file.h"

namespace pirsut {
namespace {

#ifdef O_TMPFILE
constexpr mode_t kUserOnly = S_IRUSR | S_IWUSR;
#endif

// A file that never has a name where the system can make one; otherwise one whose name goes at
// once, so that at most the moment between the two leaves a trace, and only if the run is
// killed right then.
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
  std::string pattern = folder + "/pirsut-XXXXXX";
  const int named = mkstemp(pattern.data());  // made with mode 0600
  if (named < 0) return -1;
  if (unlink(pattern.c_str()) != 0) {
    ::close(named);
    return -1;
  }
  fcntl(named, F_SETFD, FD_CLOEXEC);
  return named;
}

}  // namespace

bool TemporaryFile::create(Naming naming) {
  close();
  // A write past a limit on the size of files then fails with EFBIG instead of ending the run.
  std::signal(SIGXFSZ, SIG_IGN);
  const int descriptor = createUnnamed(temporaryFolder(), naming);
  if (descriptor < 0) {
    failure_ = std::strerror(errno);
    return false;
  }
  handle_ = descriptor;
  size_ = 0;
  return true;
}

bool TemporaryFile::append(std::string_view bytes) {
  if (handle_ == kNone) return false;
  const int descriptor = static_cast<int>(handle_);
  while (!bytes.empty()) {
    const ssize_t written =
        pwrite(descriptor, bytes.data(), bytes.size(), static_cast<off_t>(size_));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      failure_ = std::strerror(written < 0 ? errno : ENOSPC);
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
    size_ += static_cast<std::uint64_t>(written);
  }
  return true;
}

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
