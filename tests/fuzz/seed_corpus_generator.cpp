// Writes the fuzzers' seed corpora into the folder given on the command line:
// FOLDER/search holds the sample images of the tests for the search fuzzer,
// FOLDER/<reader> the valid images of each reader for its reader fuzzer, and
// FOLDER/archive containers of such images, each as its own file.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/helpers/archive_writer.h"
#include "tests/helpers/reader_samples.h"
#include "tests/helpers/sample_images.h"

namespace {

using brenvik::testing::Bytes;

bool WriteSeed(const std::filesystem::path& folder, const std::string& name, const Bytes& bytes) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", (folder / name).c_str());
    return false;
  }
  return true;
}

// A file-system reader's input: the geometry byte the reader fuzzer reads
// (the sector length in bits 0-1, the sector count taken from the data's size)
// and the sector data.
Bytes FileSystemInput(const Bytes& atr) {
  const brenvik::testing::SectorData sectors = brenvik::testing::SectorDataOfAtr(atr);
  std::uint8_t selector = 0;
  if (sectors.sector_length == 256) selector = sectors.short_boot_sectors ? 1 : 2;
  if (sectors.sector_length == 512) selector = 3;
  Bytes input{selector};
  input.insert(input.end(), sectors.data.begin(), sectors.data.end());
  return input;
}

// Containers for the archive reader's fuzzer: the reader samples zipped
// (deflated and stored), in a 7z archive, gzip-compressed, and a zip nested in
// a zip.
bool WriteArchiveSeeds(const std::filesystem::path& folder) {
  using brenvik::testing::ArchiveFile;
  std::vector<ArchiveFile> images;
  for (const brenvik::testing::ReaderSample& sample : brenvik::testing::ReaderSamples()) {
    const std::string reader = brenvik::testing::ReaderIdOf(sample);
    if (reader == "spartados" || reader == "dcm" || reader == "pro") {
      images.push_back({"DISKS/" + sample.file_name, sample.bytes});
    }
  }
  const Bytes zip = brenvik::testing::ZipArchive(images);
  return WriteSeed(folder, "IMAGES.ZIP", zip) &&
         WriteSeed(folder, "STORED.ZIP", brenvik::testing::StoredZipArchive({images.front()})) &&
         WriteSeed(folder, "IMAGES.7Z", brenvik::testing::SevenZipArchive(images)) &&
         WriteSeed(folder, "IMAGE.ATZ", brenvik::testing::GzipFile(images.front())) &&
         WriteSeed(folder, "NESTED.ZIP", brenvik::testing::ZipArchive({{"INNER.ZIP", zip}}));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Usage: brenvik_fuzz_seed_corpus FOLDER\n", stderr);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  for (const brenvik::testing::SampleImage& image : brenvik::testing::SampleImages()) {
    if (!WriteSeed(folder / "search", image.file_name, image.bytes)) return 1;
  }
  for (const brenvik::testing::ReaderSample& sample : brenvik::testing::ReaderSamples()) {
    const Bytes input = sample.format != nullptr ? sample.bytes : FileSystemInput(sample.bytes);
    if (!WriteSeed(folder / brenvik::testing::ReaderIdOf(sample), sample.file_name, input)) return 1;
  }
  return WriteArchiveSeeds(folder / "archive") ? 0 : 1;
}
