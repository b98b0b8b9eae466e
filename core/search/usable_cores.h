// How many cores this process may run on, read when a search starts.
#pragma once

#include <cstddef>

namespace brenvik {

// The cores of the CPU set this process may use (taskset, a container's
// cpuset), else the cores the system reports; at least 1.
std::size_t UsableCores();

}  // namespace brenvik
