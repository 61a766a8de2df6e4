// Work cut into parts that run at once, each on a thread of its own where the system gives one.
#ifndef PIRSUT_TERMINAL_THREADS_H_
#define PIRSUT_TERMINAL_THREADS_H_

#include <cstddef>

namespace pirsut {

/// How many threads the processors run at once; 1 where the system does not tell.
std::size_t processorCount();

/// Runs `work(context, part)` for every part from 0 to `parts - 1` and returns once all have
/// ended: part 0 on the calling thread, every other on a thread of its own, or on the calling
/// thread too where the system gives none.
void runParts(std::size_t parts, void (*work)(void* context, std::size_t part), void* context);

/// `runParts` with `work(part)`.
template <typename Work>
void runParts(std::size_t parts, Work& work) {
  runParts(
      parts, [](void* context, std::size_t part) { (*static_cast<Work*>(context))(part); }, &work);
}

}  // namespace pirsut

#endif  // PIRSUT_TERMINAL_THREADS_H_
