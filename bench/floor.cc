// The least work a fresh pass per listed day can do: open the file once and, for every day,
// seek to its start, read it whole with read(2) in 64 KiB blocks and count its line feeds.
//
//   pirsut_floor FILE DAYS
//
// Prints the number of line feeds counted over all passes, so the work cannot be left out.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kBlockSize = std::size_t{64} * 1024;

char block[kBlockSize];

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FILE DAYS\n", argv[0]);
    return 2;
  }
  const long days = std::strtol(argv[2], nullptr, 10);
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) {
    std::fprintf(stderr, "%s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  unsigned long long feeds = 0;
  for (long day = 0; day < days; ++day) {
    if (lseek(fd, 0, SEEK_SET) != 0) return 1;
    for (;;) {
      const ssize_t count = read(fd, block, kBlockSize);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) return 1;
      if (count == 0) break;
      const char* at = block;
      const char* const end = block + count;
      while (const void* feed = std::memchr(at, '\n', static_cast<std::size_t>(end - at))) {
        ++feeds;
        at = static_cast<const char*>(feed) + 1;
      }
    }
  }
  close(fd);
  std::printf("%llu\n", feeds);
  return 0;
}
