// Signals the console catches, shared within terminal/ only (POSIX): whatever may block there, a
// key read, a write or a read of the schedule file, acts on one that has come.
//
// A handler only notes the signal; the code that blocks waits with the caught signals blocked
// but for the wait itself, so that one arriving just before the wait cannot leave it blocked.
#ifndef PIRSUT_TERMINAL_PENDING_SIGNAL_H_
#define PIRSUT_TERMINAL_PENDING_SIGNAL_H_

#include <poll.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <ctime>

namespace pirsut::signals {

/// A caught signal that ends the run and has not been acted on yet; 0 for none.
inline volatile std::sig_atomic_t pending = 0;

/// Restores the terminal and ends the run as `signal` asks. Set by the console; unset where no
/// console runs (the unit tests), where no signal is caught either.
inline void (*endRunBySignal)(int signal) = nullptr;

/// Ends the run if a signal that ends it has come.
inline void actOnPending() {
  const int signal = pending;
  if (signal != 0 && endRunBySignal != nullptr) endRunBySignal(signal);
}

/// Every signal the console notes to act on later: the user's interrupt for the whole run, the
/// rest while a key is read from a terminal. (Those that end the run at once, whose handler puts
/// the terminal back itself, are not among them.)
inline constexpr std::array kCaught{SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1,
                                    SIGUSR2, SIGALRM, SIGTSTP, SIGCONT};

/// Blocks the caught signals for as long as it lives; `waitMask` is the mask to wait with.
class Blocked {
 public:
  Blocked() {
    sigset_t caught;
    sigemptyset(&caught);
    for (const int signal : kCaught) sigaddset(&caught, signal);
    blocked_ = sigprocmask(SIG_BLOCK, &caught, &previous_) == 0;
  }
  Blocked(const Blocked&) = delete;
  Blocked& operator=(const Blocked&) = delete;
  ~Blocked() {
    if (blocked_) sigprocmask(SIG_SETMASK, &previous_, nullptr);
  }

  /// The mask before; none (the mask stays as it is) when blocking failed.
  const sigset_t* waitMask() const { return blocked_ ? &previous_ : nullptr; }

 private:
  sigset_t previous_{};
  bool blocked_ = false;
};

/// poll with `mask` as the signal mask for the wait alone (none: as it is). `milliseconds` < 0
/// waits for as long as it takes. May return 0 before the time is up: look again then.
inline int pollWithMask(pollfd* descriptors, nfds_t count, int milliseconds, const sigset_t* mask) {
#ifdef __APPLE__
  // No ppoll: the mask is let through around a poll whose wait is cut short, so that a signal
  // let through just before it is acted on within a tenth of a second.
  constexpr int kLongestWait = 100;
  sigset_t held;
  if (mask != nullptr && sigprocmask(SIG_SETMASK, mask, &held) != 0) mask = nullptr;
  const int wait = milliseconds < 0 || milliseconds > kLongestWait ? kLongestWait : milliseconds;
  const int result = poll(descriptors, count, wait);
  const int error = errno;
  if (mask != nullptr) sigprocmask(SIG_SETMASK, &held, nullptr);
  errno = error;
  return result;
#else
  timespec limit{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000};
  return ppoll(descriptors, count, milliseconds < 0 ? nullptr : &limit, mask);
#endif
}

}  // namespace pirsut::signals

#endif  // PIRSUT_TERMINAL_PENDING_SIGNAL_H_
