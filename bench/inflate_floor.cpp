// Inflates every gzip file and every member of every zip archive below a
// folder with zlib, on THREADS threads, checking each CRC-32 as gzip and
// unzip do, and throws the bytes away: the floor of any search that reads
// the images packed in them. A gzip file is one piece of work (its members
// follow each other); a zip member is one piece of work of its own, so that
// the members of one large archive are inflated on every thread.
//
// Files are mapped into memory; zip members are found through the central
// directory (no zip64, no encryption: such members are counted as skipped).
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/file_crawl.h"

namespace {

constexpr std::size_t kOutputLength = 256 * 1024;

// A file mapped read-only for the whole run.
struct MappedFile {
  std::string path;
  const unsigned char* data = nullptr;
  std::size_t size = 0;
};

bool Map(MappedFile& file) {
  const int handle = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (handle < 0) return false;
  struct stat status {};
  if (::fstat(handle, &status) != 0 || status.st_size <= 0) {
    ::close(handle);
    return false;
  }
  void* mapped = ::mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE,
                        handle, 0);
  ::close(handle);
  if (mapped == MAP_FAILED) return false;
  file.data = static_cast<const unsigned char*>(mapped);
  file.size = static_cast<std::size_t>(status.st_size);
  return true;
}

// One piece of work: a whole gzip file, or one zip member.
struct Work {
  const MappedFile* file = nullptr;
  bool gzip = false;
  // Zip members only.
  std::size_t data_offset = 0;
  std::size_t packed_size = 0;
  std::uint32_t crc = 0;
  std::uint16_t method = 0;
};

struct Totals {
  long long pieces = 0;
  long long bytes = 0;
  long long damaged = 0;
};

std::uint32_t Le16(const unsigned char* at) { return at[0] | (at[1] << 8u); }
std::uint32_t Le32(const unsigned char* at) {
  return at[0] | (at[1] << 8u) | (at[2] << 16u) | (static_cast<std::uint32_t>(at[3]) << 24u);
}

// The members of the zip FILE, from its central directory; SKIPPED counts
// those this floor does not inflate.
void ListZipMembers(const MappedFile& file, std::vector<Work>& work, long long& skipped) {
  constexpr std::size_t kEndLength = 22;
  constexpr std::size_t kCentralLength = 46;
  constexpr std::size_t kLocalLength = 30;
  if (file.size < kEndLength) return;
  // The end record lies within the last 64 KiB + 22 bytes (its comment).
  const std::size_t lowest = file.size > 0xFFFF + kEndLength ? file.size - 0xFFFF - kEndLength : 0;
  std::size_t end = file.size - kEndLength + 1;
  bool found = false;
  while (end-- > lowest) {
    if (Le32(file.data + end) == 0x06054b50) {
      found = true;
      break;
    }
  }
  if (!found) return;
  const std::size_t count = Le16(file.data + end + 10);
  std::size_t at = Le32(file.data + end + 16);
  for (std::size_t i = 0; i < count; ++i) {
    if (at > file.size || file.size - at < kCentralLength) return;
    const unsigned char* central = file.data + at;
    if (Le32(central) != 0x02014b50) return;
    const std::uint32_t flags = Le16(central + 8);
    Work member;
    member.file = &file;
    member.method = static_cast<std::uint16_t>(Le16(central + 10));
    member.crc = Le32(central + 16);
    member.packed_size = Le32(central + 20);
    const std::size_t local = Le32(central + 42);
    at += kCentralLength + Le16(central + 28) + Le16(central + 30) + Le16(central + 32);
    const bool plain = (flags & 1u) == 0 && (member.method == 0 || member.method == 8) &&
                       member.packed_size != 0xFFFFFFFFu && local != 0xFFFFFFFFu;
    if (!plain || local > file.size || file.size - local < kLocalLength ||
        Le32(file.data + local) != 0x04034b50) {
      ++skipped;
      continue;
    }
    member.data_offset =
        local + kLocalLength + Le16(file.data + local + 26) + Le16(file.data + local + 28);
    if (member.data_offset > file.size || file.size - member.data_offset < member.packed_size) {
      ++skipped;
      continue;
    }
    work.push_back(member);
  }
}

// Inflates every member of a gzip file; zlib checks each CRC-32 and length.
void InflateGzip(const MappedFile& file, z_stream& stream, unsigned char* output, Totals& totals) {
  std::size_t used = 0;
  bool whole = true;
  while (whole && file.size - used >= 2 && file.data[used] == 0x1F && file.data[used + 1] == 0x8B) {
    inflateReset2(&stream, 15 + 16);
    stream.next_in = const_cast<unsigned char*>(file.data + used);
    stream.avail_in = static_cast<uInt>(file.size - used);
    int status = Z_OK;
    while (status == Z_OK) {
      stream.next_out = output;
      stream.avail_out = kOutputLength;
      status = inflate(&stream, Z_NO_FLUSH);
      totals.bytes += static_cast<long long>(kOutputLength - stream.avail_out);
    }
    whole = status == Z_STREAM_END;
    used = file.size - stream.avail_in;
  }
  if (!whole) ++totals.damaged;
}

// Inflates one zip member (raw deflate, or stored) and checks its CRC-32.
void InflateZipMember(const Work& member, z_stream& stream, unsigned char* output,
                      Totals& totals) {
  const unsigned char* packed = member.file->data + member.data_offset;
  uLong crc = crc32(0L, Z_NULL, 0);
  bool whole = true;
  if (member.method == 0) {
    crc = crc32_z(crc, packed, member.packed_size);
    totals.bytes += static_cast<long long>(member.packed_size);
  } else {
    inflateReset2(&stream, -15);
    stream.next_in = const_cast<unsigned char*>(packed);
    stream.avail_in = static_cast<uInt>(member.packed_size);
    int status = Z_OK;
    while (status == Z_OK) {
      stream.next_out = output;
      stream.avail_out = kOutputLength;
      status = inflate(&stream, Z_NO_FLUSH);
      const std::size_t produced = kOutputLength - stream.avail_out;
      crc = crc32_z(crc, output, produced);
      totals.bytes += static_cast<long long>(produced);
    }
    whole = status == Z_STREAM_END;
  }
  if (!whole || crc != member.crc) ++totals.damaged;
}

bool EndsWith(const std::string& text, const std::string& tail) {
  if (text.size() < tail.size()) return false;
  return std::equal(tail.rbegin(), tail.rend(), text.rbegin(),
                    [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: inflate_floor FOLDER [THREADS]\n");
    return 2;
  }
  const int threads = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
  const auto start = std::chrono::steady_clock::now();

  // The files first (listing is not what this floor measures, but it is
  // part of any search, so it is timed too), then the work they hold.
  std::mutex found_mutex;
  std::vector<std::string> paths;
  CrawlFiles(argv[1], threads, [&](const std::string& path, int) {
    if (!EndsWith(path, ".gz") && !EndsWith(path, ".zip")) return;
    std::lock_guard<std::mutex> lock(found_mutex);
    paths.push_back(path);
  });
  std::vector<MappedFile> files(paths.size());
  std::vector<Work> work;
  long long skipped = 0;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    files[i].path = paths[i];
    if (!Map(files[i])) continue;
    if (EndsWith(paths[i], ".gz")) {
      Work whole;
      whole.file = &files[i];
      whole.gzip = true;
      work.push_back(whole);
    } else {
      ListZipMembers(files[i], work, skipped);
    }
  }

  std::atomic<std::size_t> next{0};
  std::vector<Totals> totals(static_cast<std::size_t>(threads));
  const auto inflate_all = [&](std::size_t worker) {
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) return;
    std::vector<unsigned char> output(kOutputLength);
    for (std::size_t i = next++; i < work.size(); i = next++) {
      if (work[i].gzip) {
        InflateGzip(*work[i].file, stream, output.data(), totals[worker]);
      } else {
        InflateZipMember(work[i], stream, output.data(), totals[worker]);
      }
      ++totals[worker].pieces;
    }
    inflateEnd(&stream);
  };
  std::vector<std::thread> helpers;
  for (int t = 1; t < threads; ++t) helpers.emplace_back(inflate_all, static_cast<std::size_t>(t));
  inflate_all(0);
  for (std::thread& helper : helpers) helper.join();

  Totals sum;
  for (const Totals& part : totals) {
    sum.pieces += part.pieces;
    sum.bytes += part.bytes;
    sum.damaged += part.damaged;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu files, %lld pieces inflated (%lld damaged, %lld skipped), %lld bytes, %.3f s\n",
              files.size(), sum.pieces, sum.damaged, skipped, sum.bytes, seconds);
  for (MappedFile& file : files) {
    if (file.data != nullptr) ::munmap(const_cast<unsigned char*>(file.data), file.size);
  }
  return 0;
}
