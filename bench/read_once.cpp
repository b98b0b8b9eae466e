// Reads every file below a folder once with a 1 MiB buffer: the floor of any
// search that looks at every byte of every image.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: read_once FOLDER\n");
    return 2;
  }
  std::vector<char> buffer(1 << 20);
  const auto start = std::chrono::steady_clock::now();
  long long files = 0;
  long long bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(argv[1])) {
    if (!entry.is_regular_file()) continue;
    const int handle = ::open(entry.path().c_str(), O_RDONLY);
    if (handle < 0) continue;
    ssize_t got;
    while ((got = ::read(handle, buffer.data(), buffer.size())) > 0) bytes += got;
    ::close(handle);
    ++files;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%lld files, %lld bytes, %.3f s\n", files, bytes, seconds);
  return 0;
}
