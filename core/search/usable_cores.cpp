/*
 * Counts the cores open to this process, preferring the Linux affinity mask to the hardware's
 * count.
 */
#include "core/search/usable_cores.h"

#include <algorithm>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace brenvik {

std::size_t UsableCores() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::size_t>(count);
  }
#endif
  // hardware_concurrency may return 0 when the number is unknown, hence the floor of 1.
  return std::max<std::size_t>(std::thread::hardware_concurrency(), 1);
}

}  // namespace brenvik
