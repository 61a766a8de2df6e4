// Runs one command and reports its wall time, its peak resident memory and the most temporary
// space it held at once.
//
//   pirsut_measure [OPTION...] [--] COMMAND [WORD...]
//
//   --timeout SECONDS  stop COMMAND after this long (default 60)
//   --in FILE          standard input from FILE (default /dev/null)
//   --in-pipe FILE     standard input a pipe that `cat FILE` writes
//   --out FILE         standard output to FILE (default /dev/null)
//   --out-pipe         standard output a pipe that `cat >/dev/null` reads
//   --err FILE         standard error to FILE (default /dev/null)
//   --watch DIR        every millisecond, look at the files COMMAND has open in DIR, and at
//                      the files in DIR, and keep the largest sum of their sizes
//
// Prints "SECONDS PEAK_KIB STATUS TEMP_BYTES" (STATUS 128 + the signal when a signal ended it;
// TEMP_BYTES 0 without --watch), or "timeout" when COMMAND ran longer than the timeout and was
// stopped. The time runs from the start of the first process to the end of COMMAND and of the
// `cat` that reads its output, as a shell's pipeline is timed.
//
// The peak is the one wait4(2) reports for COMMAND alone: the `cat` on either side of a pipe is
// a child of this program, not of COMMAND. The kernel keeps the peak of the process image that
// called exec, so this program forks a copy of itself, which is small, rather than letting a
// large caller (a script's interpreter) spawn the command: then the figure is the command's own.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>

namespace {

volatile sig_atomic_t timedOut = 0;

void noteAlarm(int) { timedOut = 1; }

bool redirect(const char* path, int fd, int flags) {
  const int opened = open(path, flags, 0644);
  if (opened < 0) return false;
  if (opened != fd) {
    if (dup2(opened, fd) < 0) return false;
    close(opened);
  }
  return true;
}

bool moveTo(int from, int fd) { return from == fd || dup2(from, fd) >= 0; }

struct Options {
  double timeout = 60.0;
  const char* in = "/dev/null";
  bool inPipe = false;
  const char* out = "/dev/null";
  bool outPipe = false;
  const char* err = "/dev/null";
  std::string watch;  // the real path of the folder, or empty
  char** command = nullptr;
};

int usage(const char* self) {
  std::fprintf(stderr,
               "usage: %s [--timeout S] [--in FILE | --in-pipe FILE] [--out FILE | --out-pipe] "
               "[--err FILE] [--watch DIR] [--] COMMAND [WORD...]\n",
               self);
  return 2;
}

bool parse(int argc, char** argv, Options& options) {
  int at = 1;
  for (; at < argc; ++at) {
    const std::string word = argv[at];
    if (word == "--") {
      ++at;
      break;
    }
    if (word.rfind("--", 0) != 0) break;
    if (word == "--out-pipe") {
      options.outPipe = true;
      continue;
    }
    if (at + 1 >= argc) return false;
    const char* value = argv[++at];
    if (word == "--timeout") {
      options.timeout = std::strtod(value, nullptr);
    } else if (word == "--in") {
      options.in = value;
    } else if (word == "--in-pipe") {
      options.in = value;
      options.inPipe = true;
    } else if (word == "--out") {
      options.out = value;
    } else if (word == "--err") {
      options.err = value;
    } else if (word == "--watch") {
      char real[PATH_MAX];
      if (realpath(value, real) == nullptr) return false;
      options.watch = real;
    } else {
      return false;
    }
  }
  if (at >= argc) return false;
  options.command = argv + at;
  return true;
}

// The size of the regular file `path` names, or 0.
// Adds the size of the regular file `path` to `sum`, unless `seen` holds it already.
void addSize(const char* path, std::set<ino_t>& seen, long long& sum) {
  struct stat status {};
  if (stat(path, &status) != 0 || !S_ISREG(status.st_mode)) return;
  if (seen.insert(status.st_ino).second) sum += static_cast<long long>(status.st_size);
}

// The size of the files that `child` has open in `folder` (unlinked ones included), and of
// those that lie in `folder`, each counted once.
long long temporarySpace(pid_t child, const std::string& folder) {
  std::set<ino_t> seen;
  long long sum = 0;
  const std::string fds = "/proc/" + std::to_string(child) + "/fd";
  if (DIR* listing = opendir(fds.c_str())) {
    while (const dirent* entry = readdir(listing)) {
      if (entry->d_name[0] == '.') continue;
      const std::string link = fds + "/" + entry->d_name;
      char target[PATH_MAX];
      const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
      if (length <= 0) continue;
      target[length] = '\0';
      if (std::strncmp(target, folder.c_str(), folder.size()) != 0 ||
          target[folder.size()] != '/') {
        continue;
      }
      addSize(link.c_str(), seen, sum);  // stat follows to the file itself
    }
    closedir(listing);
  }
  if (DIR* listing = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(listing)) {
      if (entry->d_name[0] == '.') continue;
      addSize((folder + "/" + entry->d_name).c_str(), seen, sum);
    }
    closedir(listing);
  }
  return sum;
}

// Starts `cat` with the given standard input and output (else /dev/null) and its complaints
// to /dev/null; every other descriptor it would inherit is close-on-exec. As in a shell's
// pipeline, a feeding cat whose reader went away early ends by SIGPIPE.
pid_t startCat(int in, int out, const char* file) {
  const pid_t child = fork();
  if (child != 0) return child;
  if (in >= 0 && !moveTo(in, STDIN_FILENO)) _exit(127);
  if (out >= 0 && !moveTo(out, STDOUT_FILENO)) _exit(127);
  if (out < 0 && !redirect("/dev/null", STDOUT_FILENO, O_WRONLY)) _exit(127);
  if (!redirect("/dev/null", STDERR_FILENO, O_WRONLY)) _exit(127);
  execlp("cat", "cat", file, static_cast<char*>(nullptr));
  _exit(127);
}

void reap(pid_t child) {
  if (child <= 0) return;
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) return usage(argv[0]);

  struct sigaction action {};
  action.sa_handler = noteAlarm;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, nullptr);  // no SA_RESTART: the wait returns when time is up

  int inFds[2] = {-1, -1};
  int outFds[2] = {-1, -1};
  if ((options.inPipe && pipe2(inFds, O_CLOEXEC) != 0) ||
      (options.outPipe && pipe2(outFds, O_CLOEXEC) != 0)) {
    std::perror("pipe2");
    return 2;
  }

  const auto start = std::chrono::steady_clock::now();
  const pid_t feeder = options.inPipe ? startCat(-1, inFds[1], options.in) : 0;
  const pid_t drain = options.outPipe ? startCat(outFds[0], -1, nullptr) : 0;
  const pid_t child = fork();
  if (child < 0 || feeder < 0 || drain < 0) {
    std::perror("fork");
    return 2;
  }
  if (child == 0) {
    const bool in = options.inPipe ? moveTo(inFds[0], STDIN_FILENO)
                                   : redirect(options.in, STDIN_FILENO, O_RDONLY);
    const bool out = options.outPipe
                         ? moveTo(outFds[1], STDOUT_FILENO)
                         : redirect(options.out, STDOUT_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
    if (!in || !out || !redirect(options.err, STDERR_FILENO, O_WRONLY | O_CREAT | O_TRUNC)) {
      _exit(127);
    }
    execvp(options.command[0], options.command);
    _exit(127);
  }
  for (const int fd : {inFds[0], inFds[1], outFds[0], outFds[1]}) {
    if (fd >= 0) close(fd);
  }

  itimerval timer{};
  timer.it_value.tv_sec = static_cast<time_t>(options.timeout);
  timer.it_value.tv_usec = static_cast<suseconds_t>(
      (options.timeout - static_cast<double>(timer.it_value.tv_sec)) * 1e6);
  setitimer(ITIMER_REAL, &timer, nullptr);

  int status = 0;
  rusage usage{};
  long long temporary = 0;
  const int flags = options.watch.empty() ? 0 : WNOHANG;
  for (;;) {
    const pid_t ended = wait4(child, &status, flags, &usage);
    if (ended == child) break;
    if (ended < 0 && errno != EINTR) {
      std::perror("wait4");
      return 2;
    }
    if (timedOut != 0) {
      for (const pid_t other : {child, feeder, drain}) {
        if (other > 0) kill(other, SIGKILL);
      }
      while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
      }
      reap(feeder);
      reap(drain);
      std::printf("timeout\n");
      return 0;
    }
    if (ended == 0) {  // watching: the command still runs
      temporary = std::max(temporary, temporarySpace(child, options.watch));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  reap(drain);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  reap(feeder);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%.6f %ld %d %lld\n", elapsed.count(), usage.ru_maxrss, code, temporary);
  return 0;
}
