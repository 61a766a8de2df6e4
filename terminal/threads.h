// Work cut into parts that run at once, each on a thread of its own where the system gives one.
#ifndef PIRSUT_TERMINAL_THREADS_H_
#define PIRSUT_TERMINAL_THREADS_H_

#include <cstddef>

namespace pirsut {

/// How many threads the processors run at once; 1 where the system does not tell.
std::size_t processorCount();

/// The stack of each thread that `runParts` starts. A part's work needs little of one, and the
/// system's own size (8 MiB on Linux) is address space that a limit on it (ulimit -v) counts
/// whole: the run would then fail or go through by how many threads it could start.
inline constexpr std::size_t kPartStackSize = std::size_t{256} * 1024;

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
