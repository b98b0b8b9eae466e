// Writes the fuzzer's seed corpus into the folder given on the command line:
// the sample images of the tests, each as its own file.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/helpers/sample_images.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Usage: brenvik_fuzz_seed_corpus FOLDER\n", stderr);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  for (const brenvik::testing::SampleImage& image : brenvik::testing::SampleImages()) {
    std::ofstream out(folder / image.file_name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.bytes.data()),
              static_cast<std::streamsize>(image.bytes.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", (folder / image.file_name).c_str());
      return 1;
    }
  }
  return 0;
}
