// Reads every file below a folder once with a 1 MiB buffer: the floor of any
// search that looks at every byte of every image. With THREADS above 1, that
// many files are read at once.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "bench/file_crawl.h"

namespace {

struct Totals {
  long long files = 0;
  long long bytes = 0;
};

// Every byte of the file at PATH, read with BUFFER.
void ReadFile(const std::string& path, std::vector<char>& buffer, Totals& totals) {
  const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (handle < 0) return;
  ssize_t got;
  while ((got = ::read(handle, buffer.data(), buffer.size())) > 0) totals.bytes += got;
  ::close(handle);
  ++totals.files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: read_once FOLDER [THREADS]\n");
    return 2;
  }
  const int threads = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
  const auto start = std::chrono::steady_clock::now();

  std::vector<Totals> totals(static_cast<std::size_t>(threads));
  std::vector<std::vector<char>> buffers(totals.size(), std::vector<char>(1 << 20));
  CrawlFiles(argv[1], threads, [&](const std::string& path, int worker) {
    const auto index = static_cast<std::size_t>(worker);
    ReadFile(path, buffers[index], totals[index]);
  });

  Totals sum;
  for (const Totals& part : totals) {
    sum.files += part.files;
    sum.bytes += part.bytes;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%lld files, %lld bytes, %.3f s\n", sum.files, sum.bytes, seconds);
  return 0;
}
