// libFuzzer target for one reader, named when the fuzzer starts by the
// environment variable BRENVIK_FUZZ_READER, so that each run has one reader
// to itself. The readers come from the tables of file systems and image
// formats (see tests/helpers/reader_ids.h for their names):
//
//   a file system (dos2, spartados, dos3, litedos, dosxe): the first input
//     byte chooses the disk's geometry (see GeometryFor), the rest is its
//     sector data in a MemoryDisk. The file system's detection runs, then
//     its walk whatever the detection said, so that damaged disks reach the
//     deep code, then ReadFile on every entry the walk handed out.
//   a decoded format (dcm, atx, pro): the input is the image file; the
//     decoder's disk is read whole and searched with the file system it is
//     detected as.
//   archive: the input is a zip, 7z or gzip file, read with bounds small
//     enough for fuzzing; every disk image in it is detected and walked, and
//     its files read.
//
// Crashes and sanitizer reports are findings, and so is every broken
// invariant of tests/helpers/reader_checks.h: the input is then saved.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/fs/file_systems.h"
#include "core/image/archive_reader.h"
#include "core/image/byte_source.h"
#include "core/image/image_formats.h"
#include "core/image/memory_disk.h"
#include "tests/helpers/reader_checks.h"
#include "tests/helpers/reader_ids.h"

namespace {

using brenvik::DiskGeometry;

// The reader this run fuzzes: one of the three kinds.
struct Reader {
  std::string name;
  const brenvik::FileSystem* file_system = nullptr;
  const brenvik::ImageFormat* format = nullptr;  // a decoded format
  bool archive = false;
};

Reader& ChosenReader() {
  static Reader reader;
  return reader;
}

void FailOn(const std::string& problem) {
  if (problem.empty()) return;
  std::fprintf(stderr, "%s: %s\n", ChosenReader().name.c_str(), problem.c_str());
  std::abort();
}

// The geometry byte: bits 0-1 the sector length (128; 256 with sectors 1-3 of
// 128 bytes; 256 throughout; 512), bits 2-3 the sector count (as many as the
// data fills; 720; 1040; 65535). A fixed count may promise more sectors than
// the data holds, as a cut-off image file does.
DiskGeometry GeometryFor(std::uint8_t selector, std::size_t data_size) {
  DiskGeometry geometry;
  switch (selector & 3) {
    case 0: geometry.sector_length = 128; break;
    case 1: geometry.sector_length = 256; geometry.short_boot_sectors = true; break;
    case 2: geometry.sector_length = 256; break;
    default: geometry.sector_length = 512; break;
  }
  switch ((selector >> 2) & 3) {
    case 0: {
      const auto length = static_cast<std::size_t>(geometry.sector_length);
      std::size_t sectors = (data_size + length - 1) / length;
      if (geometry.short_boot_sectors) {
        sectors = data_size <= 3 * 128 ? (data_size + 127) / 128
                                        : 3 + (data_size - 3 * 128 + length - 1) / length;
      }
      geometry.sector_count = static_cast<std::int64_t>(sectors);
      break;
    }
    case 1: geometry.sector_count = 720; break;
    case 2: geometry.sector_count = 1040; break;
    default: geometry.sector_count = 65535; break;
  }
  return geometry;
}

void FuzzFileSystem(const brenvik::FileSystem& file_system, const std::uint8_t* data,
                    std::size_t size) {
  if (size == 0) return;
  const DiskGeometry geometry = GeometryFor(data[0], size - 1);
  brenvik::MemoryDisk disk(geometry, std::vector<unsigned char>(data + 1, data + size));
  FailOn(brenvik::testing::ReaderProblem(file_system, disk));
}

void FuzzDecoder(const brenvik::ImageFormat& format, const std::uint8_t* data, std::size_t size) {
  FailOn(brenvik::testing::DecodedProblem(format.decode(data, size)));
}

// An archive may unpack to far more than it holds; these bounds keep every
// input quick while still reaching each of the reader's limits.
brenvik::ArchiveLimits FuzzingLimits() {
  brenvik::ArchiveLimits limits;
  limits.max_image_bytes = 1 << 20;
  limits.max_skipped_bytes = 8 << 20;
  limits.max_entries = 1000;
  return limits;
}

void FuzzArchive(const std::uint8_t* data, std::size_t size) {
  brenvik::MemoryByteSource source(std::vector<unsigned char>(data, data + size));
  const brenvik::ArchiveLimits limits = FuzzingLimits();
  const brenvik::ArchiveReadSummary summary = brenvik::ReadContainer(
      source, "FUZZ.ZIP",
      [](brenvik::ArchiveItem item) {
        if (item.image.disk != nullptr) {
          FailOn(brenvik::testing::DetectedReaderProblem(*item.image.disk));
        }
      },
      nullptr, limits);
  // The bounds hold, give or take the entry or chunk that crossed them.
  if (summary.entries > limits.max_entries + 1) FailOn("more entries than the bound");
  if (summary.bytes_skipped > limits.max_skipped_bytes + limits.max_image_bytes) {
    FailOn("passed over more than the bound");
  }
}

// Every reader there is to fuzz: the file systems, the decoded formats, and
// the archive reader.
std::vector<Reader> AllReaders() {
  std::vector<Reader> readers;
  for (const brenvik::FileSystem* file_system : brenvik::FileSystems()) {
    readers.push_back({brenvik::testing::ReaderId(*file_system), file_system, nullptr, false});
  }
  for (const brenvik::ImageFormat* format : brenvik::ImageFormats()) {
    if (format->decode != nullptr) {
      readers.push_back({brenvik::testing::ReaderId(*format), nullptr, format, false});
    }
  }
  readers.push_back({"archive", nullptr, nullptr, true});
  return readers;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* wanted = std::getenv("BRENVIK_FUZZ_READER");
  const std::vector<Reader> readers = AllReaders();
  for (const Reader& reader : readers) {
    if (wanted != nullptr && reader.name == wanted) {
      ChosenReader() = reader;
      return 0;
    }
  }
  std::fprintf(stderr, "BRENVIK_FUZZ_READER must name the reader to fuzz, one of:");
  for (const Reader& reader : readers) std::fprintf(stderr, " %s", reader.name.c_str());
  std::fprintf(stderr, "\n");
  std::exit(2);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Reader& reader = ChosenReader();
  if (reader.file_system != nullptr) {
    FuzzFileSystem(*reader.file_system, data, size);
  } else if (reader.format != nullptr) {
    FuzzDecoder(*reader.format, data, size);
  } else {
    FuzzArchive(data, size);
  }
  return 0;
}
