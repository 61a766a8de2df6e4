// What the fuzz targets do when the program breaks a promise: say which, and abort, so that
// libFuzzer keeps the input and the corpus replay fails.
#ifndef PIRSUT_FUZZ_CHECK_H_
#define PIRSUT_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>

namespace pirsut::fuzz {

inline void check(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\n", promise);
  std::abort();
}

}  // namespace pirsut::fuzz

#endif  // PIRSUT_FUZZ_CHECK_H_
