#include "core/index/image_hashes.h"

namespace brenvik {

std::vector<FileHash> HashFiles(Disk& disk, const FileSystem& file_system,
                                const std::vector<DirectoryEntry>& entries,
                                ContentHasher& hasher) {
  std::vector<FileHash> hashes(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].is_directory) continue;
    const FileData data = file_system.ReadFile(disk, entries[i]);
    if (data.damaged) continue;  // what was read up to the break is no file's content
    hasher.Start();
    hasher.Add(data.bytes.data(), data.bytes.size());
    FileHash& hash = hashes[i];
    hash.present = hasher.Finish(hash.hash);
    hash.length = static_cast<std::int64_t>(data.bytes.size());
  }
  return hashes;
}

DiskHash HashDisk(Disk& disk, ContentHasher& hasher) {
  DiskHash result;
  const DiskGeometry& geometry = disk.geometry();
  // Real disks hold a few megabytes at most; a file that claims far more is
  // left without a digest rather than read whole.
  if (geometry.sector_count > kMaxHashedSectors ||
      geometry.sector_count * geometry.sector_length > kMaxHashedDiskBytes) {
    return result;
  }
  hasher.Start();
  // The geometry first, so that the same bytes in another sector layout differ.
  const unsigned char shape[] = {
      static_cast<unsigned char>(geometry.sector_length >> 8),
      static_cast<unsigned char>(geometry.sector_length & 0xFF),
      static_cast<unsigned char>(geometry.short_boot_sectors ? 1 : 0)};
  hasher.Add(shape, sizeof shape);
  // Each sector is its mark (read or not) and, when read, its bytes. They
  // are gathered and hashed in large pieces: a digest update per sector
  // would take twice as long as the hashing itself.
  constexpr std::size_t kPieceBytes = 64 * 1024;
  std::vector<unsigned char> piece;
  piece.reserve(kPieceBytes + 1 + static_cast<std::size_t>(geometry.sector_length));
  for (std::int64_t n = 1; n <= geometry.sector_count; ++n) {
    const std::size_t length = disk.SectorBytes(n);
    const std::size_t mark = piece.size();
    piece.resize(mark + 1 + length);
    const bool present = disk.ReadSector(n, piece.data() + mark + 1, length);
    piece[mark] = present ? 1 : 0;
    if (!present) piece.resize(mark + 1);
    result.bytes += static_cast<std::int64_t>(length);
    if (piece.size() >= kPieceBytes) {
      hasher.Add(piece.data(), piece.size());
      piece.clear();
    }
  }
  hasher.Add(piece.data(), piece.size());
  result.present = hasher.Finish(result.hash);
  return result;
}

}  // namespace brenvik
