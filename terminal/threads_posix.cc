#include <pthread.h>
#include <unistd.h>

#include <vector>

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
  others.reserve(parts);
  for (std::size_t part = 1; part < parts; ++part) {
    others.push_back({work, context, part, {}, false});
    Part& other = others.back();
    other.started = pthread_create(&other.thread, nullptr, runPart, &other) == 0;
  }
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
