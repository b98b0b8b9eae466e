// Looks up the status of every file below a folder (one stat each, folders
// listed by name and type alone): the floor of any search that checks every
// image file for a change without opening it. With THREADS above 1, that many
// lookups run at once.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>

#include "bench/file_crawl.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: stat_floor FOLDER [THREADS]\n");
    return 2;
  }
  const int threads = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
  std::atomic<long long> files{0};
  std::atomic<long long> bytes{0};
  const auto start = std::chrono::steady_clock::now();
  CrawlFiles(argv[1], threads, [&](const std::string& path, int) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
      ++files;
      bytes += info.st_size;
    }
  });
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%lld files, %lld bytes looked up in %.3f s\n", files.load(), bytes.load(), seconds);
  return 0;
}
