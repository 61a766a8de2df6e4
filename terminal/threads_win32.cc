/*
 * Runs the parts of a job on Windows threads: part 0 on the calling thread, each other on one
 * created for it. The caller then goes through the rest in order, waiting for each thread or
 * running the part itself where none was created.
 */
#include <windows.h>

#include <vector>

#include "terminal/threads.h"

namespace pirsut {
namespace {

struct Part {
  void (*work)(void*, std::size_t);
  void* context;
  std::size_t part;
  // Null when no thread was created; the caller stores it while runPart may already be running.
  HANDLE thread;
};

DWORD WINAPI runPart(LPVOID part) {
  const auto* own = static_cast<Part*>(part);
  own->work(own->context, own->part);
  return 0;
}

}  // namespace

std::size_t processorCount() {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

void runParts(std::size_t parts, void (*work)(void* context, std::size_t part), void* context) {
  std::vector<Part> others;
  // Room for all at once: running threads point at these records, which must not move.
  others.reserve(parts);
  for (std::size_t part = 1; part < parts; ++part) {
    others.push_back({work, context, part, nullptr});
    Part& other = others.back();
    // The size reserved for the stack, not only the part of it committed at once.
    other.thread = CreateThread(nullptr, kPartStackSize, runPart, &other,
                                STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  }
  if (parts > 0) work(context, 0);
  for (Part& other : others) {
    if (other.thread != nullptr) {
      WaitForSingleObject(other.thread, INFINITE);
      CloseHandle(other.thread);
    } else {
      work(context, other.part);
    }
  }
}

}  // namespace pirsut
