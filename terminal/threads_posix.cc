/*
 * Runs the parts of a job on POSIX threads. The calling thread starts one thread for each part
 * after the first, does part 0 itself, then joins the others in order, so the records they read
 * outlast them. A part whose thread did not start is run in that last pass.
 */
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <vector>

#include "terminal/pending_signal.h"
#include "terminal/threads.h"

namespace pirsut {
namespace {

struct Part {
  void (*work)(void*, std::size_t);
  void* context;
  std::size_t part;
  pthread_t thread;
  bool started;
};

void* runPart(void* part) {
  // The caller may still be storing `thread` and `started` while this runs, so only the other
  // three fields are read.
  const auto* own = static_cast<Part*>(part);
  own->work(own->context, own->part);
  return nullptr;
}

}  // namespace

std::size_t processorCount() {
  const long count = sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? static_cast<std::size_t>(count) : 1;
}

void runParts(std::size_t parts, void (*work)(void* context, std::size_t part), void* context) {
  std::vector<Part> others;
  // Threads hold pointers into this vector, and growing it later would move the records under
  // them.
  others.reserve(parts);
  // The threads start with the caught signals blocked, so that each of those still comes to the
  // calling thread, whose reads and waits act on it.
  sigset_t caught;
  sigemptyset(&caught);
  for (const int signal : signals::kCaught) sigaddset(&caught, signal);
  sigset_t before;
  const bool masked = pthread_sigmask(SIG_BLOCK, &caught, &before) == 0;
  pthread_attr_t attributes;
  const bool small = pthread_attr_init(&attributes) == 0;
  if (small) pthread_attr_setstacksize(&attributes, kPartStackSize);
  for (std::size_t part = 1; part < parts; ++part) {
    others.push_back({work, context, part, {}, false});
    Part& other = others.back();
    other.started =
        pthread_create(&other.thread, small ? &attributes : nullptr, runPart, &other) == 0;
  }
  if (small) pthread_attr_destroy(&attributes);
  // Put back before part 0, which thus runs under the caller's own mask.
  if (masked) pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (parts > 0) work(context, 0);
  for (Part& other : others) {
    if (other.started) {
      pthread_join(other.thread, nullptr);
    } else {
      work(context, other.part);
    }
  }
}

}  // namespace pirsut
