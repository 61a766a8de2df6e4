// Runs one command and reports its wall time and peak resident memory.
//
//   pirsut_measure TIMEOUT INPUT OUTPUT ERRORS COMMAND [WORD...]
//
// Standard input, output and error of COMMAND are the files INPUT, OUTPUT and ERRORS. Prints
// "SECONDS PEAK_KIB STATUS" (STATUS 128 + the signal when a signal ended it), or "timeout" when
// COMMAND ran longer than TIMEOUT seconds and was stopped.
//
// The peak is the one wait4(2) reports. The kernel keeps the peak of the process image that
// called exec, so this program forks a copy of itself, which is small, rather than letting a
// large caller (a script's interpreter) spawn the command: then the figure is the command's own.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: %s TIMEOUT INPUT OUTPUT ERRORS COMMAND [WORD...]\n", argv[0]);
    return 2;
  }
  const double timeout = std::strtod(argv[1], nullptr);

  struct sigaction action {};
  action.sa_handler = noteAlarm;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, nullptr);  // no SA_RESTART: the wait returns when time is up

  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return 2;
  }
  if (child == 0) {
    if (!redirect(argv[2], STDIN_FILENO, O_RDONLY) ||
        !redirect(argv[3], STDOUT_FILENO, O_WRONLY | O_CREAT | O_TRUNC) ||
        !redirect(argv[4], STDERR_FILENO, O_WRONLY | O_CREAT | O_TRUNC)) {
      _exit(127);
    }
    execvp(argv[5], argv + 5);
    _exit(127);
  }

  itimerval timer{};
  timer.it_value.tv_sec = static_cast<time_t>(timeout);
  timer.it_value.tv_usec =
      static_cast<suseconds_t>((timeout - static_cast<double>(timer.it_value.tv_sec)) * 1e6);
  setitimer(ITIMER_REAL, &timer, nullptr);

  int status = 0;
  rusage usage{};
  for (;;) {
    if (wait4(child, &status, 0, &usage) == child) break;
    if (errno != EINTR) {
      std::perror("wait4");
      return 2;
    }
    if (timedOut != 0) {
      kill(child, SIGKILL);
      while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
      }
      std::printf("timeout\n");
      return 0;
    }
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%.6f %ld %d\n", elapsed.count(), usage.ru_maxrss, code);
  return 0;
}
