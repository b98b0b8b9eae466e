// The directory floor: lists every ATR and XFD image below a folder reading
// only what a listing needs: the ATR header, then the sectors that file-system
// detection and the directory walk ask for (the root, every sub-directory,
// SpartaDOS sector maps), never one twice. With THREADS above 1, that many
// images are read at once. No search, no report: the least any search over
// the same images must do.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/file_crawl.h"
#include "core/fs/file_systems.h"
#include "core/image/disk.h"

using brenvik::DirectoryEntry;
using brenvik::Disk;
using brenvik::DiskGeometry;

namespace {

constexpr std::int64_t kAtrHeaderLength = 16;

struct Totals {
  long long images = 0;
  long long searchable = 0;  // images with a file system the search reads
  long long entries = 0;
  long long reads = 0;
  long long bytes = 0;
};

// A disk over an open image file. A sector not read yet is read with one
// positioned read together with the sectors after it up to a run of kRun (a
// DOS 2 directory's 8 sectors lie together, and so do most SpartaDOS
// directory sectors); what was read is kept for later requests.
class SectorRunDisk : public Disk {
 public:
  SectorRunDisk(const DiskGeometry& geometry, int handle, std::int64_t data_start,
                std::int64_t data_length, Totals& totals)
      : Disk(geometry),
        handle_(handle),
        data_start_(data_start),
        data_length_(data_length),
        totals_(totals) {}

  bool ReadSector(std::int64_t n, unsigned char* out, std::size_t length) override {
    const std::size_t sector_bytes = SectorBytes(n);
    if (length == 0 || length > sector_bytes) return false;
    const std::int64_t offset = brenvik::SectorOffset(geometry(), n);
    if (offset < 0 || offset + static_cast<std::int64_t>(sector_bytes) > data_length_) {
      return false;
    }
    const Run* run = RunHolding(offset, sector_bytes);
    if (run == nullptr) run = ReadRun(n, offset);
    if (run == nullptr) return false;
    std::copy_n(run->bytes.begin() + (offset - run->start), length, out);
    return true;
  }
  using Disk::ReadSector;
  std::int64_t StoredBytes() const override { return data_length_; }

 private:
  static constexpr std::int64_t kRun = 8;

  struct Run {
    std::int64_t start;  // offset in the sector data
    std::vector<unsigned char> bytes;
  };

  const Run* RunHolding(std::int64_t offset, std::size_t length) const {
    for (const Run& run : runs_) {
      if (offset >= run.start &&
          offset + static_cast<std::int64_t>(length) <=
              run.start + static_cast<std::int64_t>(run.bytes.size())) {
        return &run;
      }
    }
    return nullptr;
  }

  // Sectors N to N + kRun - 1, as far as the disk holds them, from OFFSET on.
  const Run* ReadRun(std::int64_t n, std::int64_t offset) {
    const std::int64_t last = std::min(n + kRun - 1, geometry().sector_count);
    const std::int64_t end =
        std::min(brenvik::SectorOffset(geometry(), last) + static_cast<std::int64_t>(SectorBytes(last)),
                 data_length_);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(end - offset));
    const ssize_t got = ::pread(handle_, bytes.data(), bytes.size(), data_start_ + offset);
    ++totals_.reads;
    if (got != static_cast<ssize_t>(bytes.size())) return nullptr;
    totals_.bytes += got;
    runs_.push_back({offset, std::move(bytes)});
    return &runs_.back();
  }

  int handle_;
  std::int64_t data_start_;
  std::int64_t data_length_;
  Totals& totals_;
  std::vector<Run> runs_;
};

bool HasExtension(const std::string& name, const char* extension) {
  if (name.size() < 4 || name[name.size() - 4] != '.') return false;
  for (std::size_t i = 0; i < 3; ++i) {
    const char c = name[name.size() - 3 + i];
    if ((c & ~0x20) != extension[i]) return false;
  }
  return true;
}

// The geometry of the sector data from DATA_START to the end of a file of SIZE
// bytes, counted the way the search counts it.
DiskGeometry GeometryOfData(std::int64_t size, std::int64_t data_start, int sector_length,
                            bool short_boot_sectors) {
  std::int64_t data_length = std::max<std::int64_t>(0, size - data_start);
  data_length -= data_length % 16;
  DiskGeometry geometry;
  geometry.sector_length = sector_length;
  geometry.short_boot_sectors = short_boot_sectors;
  geometry.sector_count =
      short_boot_sectors ? (data_length <= 384 ? (data_length + 127) / 128
                                               : 3 + (data_length - 384 + sector_length - 1) /
                                                         sector_length)
                         : (data_length + sector_length - 1) / sector_length;
  return geometry;
}

// Lists one image; false when it is no image the floor understands.
bool ListImage(const std::string& path, Totals& totals) {
  const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (handle < 0) return false;
  struct stat info {};
  bool listed = false;
  if (::fstat(handle, &info) == 0) {
    const std::int64_t size = info.st_size;
    DiskGeometry geometry;
    std::int64_t data_start = 0;
    bool known = false;
    if (HasExtension(path, "ATR")) {
      unsigned char header[kAtrHeaderLength];
      ++totals.reads;
      if (::pread(handle, header, sizeof header, 0) == kAtrHeaderLength && header[0] == 0x96 &&
          header[1] == 0x02) {
        totals.bytes += kAtrHeaderLength;
        const int sector_length = header[4] + 256 * header[5];
        const bool short_boot = sector_length == 256 && (size - kAtrHeaderLength) % 256 == 128;
        if (sector_length > 0) {
          geometry = GeometryOfData(size, kAtrHeaderLength, sector_length, short_boot);
          data_start = kAtrHeaderLength;
          known = true;
        }
      }
    } else {
      // XFD images carry no header: the file size gives the geometry.
      const int sector_length = size == 184320 || size == 368640 ? 256 : 128;
      if (size == 92160 || size == 133120 || size == 184320 || size == 368640) {
        geometry = GeometryOfData(size, 0, sector_length, false);
        known = true;
      }
    }
    if (known) {
      SectorRunDisk disk(geometry, handle, data_start, size - data_start, totals);
      if (const brenvik::FileSystem* file_system = brenvik::DetectFileSystem(disk)) {
        file_system->Walk(disk, [&totals](const DirectoryEntry&) {
          ++totals.entries;
          return true;
        });
        ++totals.searchable;
      }
      listed = true;
    }
  }
  ::close(handle);
  return listed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: directory_floor FOLDER [THREADS]\n");
    return 2;
  }
  const int threads = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
  const auto start = std::chrono::steady_clock::now();

  std::vector<Totals> totals(static_cast<std::size_t>(threads));
  CrawlFiles(argv[1], threads, [&totals](const std::string& path, int worker) {
    Totals& mine = totals[static_cast<std::size_t>(worker)];
    const std::string name = path.substr(path.find_last_of('/') + 1);
    if ((HasExtension(name, "ATR") || HasExtension(name, "XFD")) && ListImage(path, mine)) {
      ++mine.images;
    }
  });

  Totals sum;
  for (const Totals& part : totals) {
    sum.images += part.images;
    sum.searchable += part.searchable;
    sum.entries += part.entries;
    sum.reads += part.reads;
    sum.bytes += part.bytes;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%lld images (%lld with a file system), %lld entries, %lld reads, %lld bytes, %.3f s\n",
              sum.images, sum.searchable, sum.entries, sum.reads, sum.bytes, seconds);
  return 0;
}
