#include <pthread.h>

#include <array>
#include <csignal>

#include "gtest/gtest.h"
#include "terminal/pending_signal.h"
#include "terminal/threads.h"

namespace pirsut {
namespace {

bool blockedHere(int signal) {
  sigset_t mask;
  sigemptyset(&mask);
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, signal) == 1;
}

// The caught signals come to the thread that runs the parts, never to one of its helpers, and
// that thread's mask is as it was once they are done.
TEST(RunParts, TheOtherPartsRunWithTheCaughtSignalsBlocked) {
  ASSERT_FALSE(blockedHere(SIGINT));
  constexpr std::size_t kParts = 4;
  std::array<bool, kParts> allBlocked{};
  std::array<bool, kParts> ran{};
  auto work = [&](std::size_t part) {
    ran[part] = true;
    allBlocked[part] = true;
    for (const int signal : signals::kCaught)
      allBlocked[part] = allBlocked[part] && blockedHere(signal);
  };
  runParts(kParts, work);
  for (std::size_t part = 0; part < kParts; ++part) EXPECT_TRUE(ran[part]) << part;
  EXPECT_FALSE(allBlocked[0]);  // the calling thread's own part
  for (std::size_t part = 1; part < kParts; ++part) EXPECT_TRUE(allBlocked[part]) << part;
  EXPECT_FALSE(blockedHere(SIGINT));
  EXPECT_FALSE(blockedHere(SIGSEGV));
}

}  // namespace
}  // namespace pirsut
