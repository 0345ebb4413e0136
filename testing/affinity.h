// Test support: the calling thread's affinity as the kernel reports it, and a
// way to run a test body on a thread of its own so that affinity changes die
// with that thread. For tests only.
#ifndef ORV_TESTING_AFFINITY_H_
#define ORV_TESTING_AFFINITY_H_

#include <sched.h>

#include <cstdint>
#include <thread>

namespace orv::test_support {

// The calling thread's allowed processors below 64, one bit each; 0 when the
// kernel does not answer.
inline uint64_t CurrentAffinityMask() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  uint64_t mask = 0;
  for (int i = 0; i < 64; ++i) {
    if (CPU_ISSET(i, &set)) mask |= uint64_t{1} << i;
  }
  return mask;
}

template <typename F>
void OnOwnThread(F body) {
  std::thread worker(body);
  worker.join();
}

}  // namespace orv::test_support

#endif  // ORV_TESTING_AFFINITY_H_
