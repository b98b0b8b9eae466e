// The allocator every program runs on, and the cores a search sizes its
// readers to.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "core/search/usable_cores.h"
#include "tests/helpers/program_run.h"
#include "tests/helpers/temp_folder.h"

#if defined(BRENVIK_JEMALLOC)
#include <jemalloc/jemalloc.h>
#endif
#if defined(__linux__)
#include <sched.h>
#endif

namespace brenvik {
namespace {

namespace fs = std::filesystem;

#if defined(BRENVIK_JEMALLOC)
std::uint64_t BytesThisThreadAllocated() {
  std::uint64_t allocated = 0;
  std::size_t length = sizeof allocated;
  EXPECT_EQ(mallctl("thread.allocated", &allocated, &length, nullptr, 0), 0);
  return allocated;
}
#endif

// Plain malloc (and so operator new, and every library's allocation) goes
// to jemalloc, not only calls made to it by name: linked after the C
// library, it would be there and never used. It runs with the settings the
// program gives it.
TEST(ThreadAllocator, MallocIsJemallocs) {
#if !defined(BRENVIK_JEMALLOC)
  GTEST_SKIP() << "this build keeps the system allocator (a sanitizer build)";
#else
  const std::uint64_t before = BytesThisThreadAllocated();
  constexpr std::size_t kBytes = std::size_t{1} << 20;
  void* block = std::malloc(kBytes);
  ASSERT_NE(block, nullptr);
  const std::uint64_t after = BytesThisThreadAllocated();
  std::free(block);
  EXPECT_GE(after - before, kBytes);
  // The program's own settings are read (see core/allocator_settings.cpp).
  unsigned arenas = 0;
  std::size_t length = sizeof arenas;
  ASSERT_EQ(mallctl("opt.narenas", &arenas, &length, nullptr, 0), 0);
  EXPECT_EQ(arenas, 4u);
#endif
}

// Each program runs on it too: jemalloc prints its statistics at the exit of
// a program that asks for them through its environment, and only jemalloc does.
TEST(ThreadAllocator, EveryProgramRunsOnIt) {
#if !defined(BRENVIK_JEMALLOC)
  GTEST_SKIP() << "this build keeps the system allocator (a sanitizer build)";
#else
  testing::TempFolder scratch;
  for (const char* program : {BRENVIK_FIND_PROGRAM, BRENVIK_LS_PROGRAM, BRENVIK_GET_PROGRAM,
                              BRENVIK_DUPES_PROGRAM, BRENVIK_CATALOG_PROGRAM}) {
    const fs::path err = scratch.path() / "err";
    const std::string command = "MALLOC_CONF=stats_print:true " + testing::Quote(program) +
                                " --help >/dev/null 2>" + testing::Quote(err.string());
    std::system(command.c_str());
    const std::string statistics = testing::ReadText(err);
    EXPECT_NE(statistics.find("jemalloc statistics"), std::string::npos) << program;
    EXPECT_NE(statistics.find("opt.narenas: 4\n"), std::string::npos) << program << ": its own settings";
  }
#endif
}

// The cores are those the process may run on: a thread held to one core
// (as taskset holds a program) counts one, whatever the machine has.
TEST(UsableCores, CountsTheCpuSetNotTheMachine) {
  EXPECT_GE(UsableCores(), 1u);
#if defined(__linux__)
  std::size_t counted = 0;
  bool pinned = false;
  std::thread([&] {
    cpu_set_t all;
    CPU_ZERO(&all);
    if (::sched_getaffinity(0, sizeof all, &all) != 0) return;
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    pinned = ::sched_setaffinity(0, sizeof one, &one) == 0;
    counted = UsableCores();
  }).join();
  ASSERT_TRUE(pinned);
  EXPECT_EQ(counted, 1u);
#endif
}

}  // namespace
}  // namespace brenvik
