// The settings jemalloc takes from the program that links it, read before its
// first allocation (MALLOC_CONF in the environment still goes on top). Built
// into every program on its own (see CMakeLists.txt), as jemalloc looks for
// them in the program.
#if defined(BRENVIK_JEMALLOC)
#include <jemalloc/jemalloc.h>

// Four arenas shared by all threads instead of four for each core: the
// readers' small allocations go through each thread's own cache without a
// lock either way, and the image buffers a reader frees serve the next images
// of the others, where an arena for each reader keeps some of its own (peak
// memory over 100,000 images 29 -> 21 MB, as fast on 2 and on 15 cores).
const char* malloc_conf = "narenas:4";
#endif
