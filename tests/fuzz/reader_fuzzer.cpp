// libFuzzer target for one reader, named at build time by BRENVIK_FUZZ_READER
// (one executable per reader, so each gets the whole run to itself):
//
//   dos2, sparta, dos3, litedos, dosxe: the first input byte chooses the
//     disk's geometry (see GeometryFor), the rest is its sector data in a
//     MemoryDisk. The file system's detection runs, then its walk whatever
//     the detection said, so that damaged disks reach the deep code, then
//     ReadFile on every entry the walk handed out.
//   dcm, atx, pro: the input is the image file; the decoder's disk is read
//     whole and searched with the file system it is detected as.
//   archive: the input is a zip, 7z or gzip file, read with bounds small
//     enough for fuzzing; every disk image in it is detected and walked, and
//     its files read.
//
// Crashes and sanitizer reports are findings, and so is every broken
// invariant of tests/helpers/reader_checks.h: the input is then saved.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/fs/dos2_fs.h"
#include "core/fs/dos3_fs.h"
#include "core/fs/dosxe_fs.h"
#include "core/fs/litedos_fs.h"
#include "core/fs/sparta_fs.h"
#include "core/image/archive_reader.h"
#include "core/image/atx_decoder.h"
#include "core/image/byte_source.h"
#include "core/image/dcm_decoder.h"
#include "core/image/memory_disk.h"
#include "core/image/pro_decoder.h"
#include "tests/helpers/reader_checks.h"

#ifndef BRENVIK_FUZZ_READER
#error "BRENVIK_FUZZ_READER must name the reader to fuzz"
#endif

namespace {

using brenvik::DecodedImage;
using brenvik::DiskGeometry;

void FailOn(const std::string& problem) {
  if (problem.empty()) return;
  std::fprintf(stderr, "%s: %s\n", BRENVIK_FUZZ_READER, problem.c_str());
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

template <typename FileSystemType>
void FuzzFileSystem(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const DiskGeometry geometry = GeometryFor(data[0], size - 1);
  brenvik::MemoryDisk disk(geometry, std::vector<unsigned char>(data + 1, data + size));
  const FileSystemType file_system;
  FailOn(brenvik::testing::ReaderProblem(file_system, disk));
}

template <DecodedImage (*Decode)(const unsigned char*, std::size_t)>
void FuzzDecoder(const std::uint8_t* data, std::size_t size) {
  FailOn(brenvik::testing::DecodedProblem(Decode(data, size)));
}

// An archive may unpack to far more than it holds; these bounds keep every
// input quick while still reaching each of the reader's limits.
brenvik::ArchiveLimits FuzzingLimits() {
  brenvik::ArchiveLimits limits;
  limits.max_image_bytes = 1 << 20;
  limits.max_total_bytes = 8 << 20;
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
  if (summary.bytes_unpacked > limits.max_total_bytes + limits.max_image_bytes) {
    FailOn("unpacked more than the bound");
  }
}

struct Reader {
  const char* name;
  void (*fuzz)(const std::uint8_t* data, std::size_t size);
};

constexpr Reader kReaders[] = {
    {"dos2", FuzzFileSystem<brenvik::Dos2FileSystem>},
    {"sparta", FuzzFileSystem<brenvik::SpartaFileSystem>},
    {"dos3", FuzzFileSystem<brenvik::Dos3FileSystem>},
    {"litedos", FuzzFileSystem<brenvik::LiteDosFileSystem>},
    {"dosxe", FuzzFileSystem<brenvik::DosXeFileSystem>},
    {"dcm", FuzzDecoder<brenvik::DecodeDcm>},
    {"atx", FuzzDecoder<brenvik::DecodeAtx>},
    {"pro", FuzzDecoder<brenvik::DecodePro>},
    {"archive", FuzzArchive},
};

const Reader& ChosenReader() {
  for (const Reader& reader : kReaders) {
    if (std::strcmp(reader.name, BRENVIK_FUZZ_READER) == 0) return reader;
  }
  std::fprintf(stderr, "unknown reader %s\n", BRENVIK_FUZZ_READER);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Reader& reader = ChosenReader();
  reader.fuzz(data, size);
  return 0;
}
