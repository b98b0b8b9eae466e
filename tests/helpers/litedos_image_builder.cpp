#include "tests/helpers/litedos_image_builder.h"

#include "tests/helpers/memory_disks.h"

namespace brenvik::testing {
namespace {

constexpr int kVtocSector = 360;

}  // namespace

LiteDosImageBuilder::LiteDosImageBuilder(int sector_length, int sector_count) {
  geometry_.sector_length = sector_length;
  geometry_.sector_count = sector_count;
  geometry_.short_boot_sectors = sector_length == 256;
  std::size_t size =
      static_cast<std::size_t>(sector_length) * static_cast<std::size_t>(sector_count);
  if (geometry_.short_boot_sectors) size -= 3 * 128;
  data_.assign(size, 0);
  SetByte(1, 1, 1);  // one boot sector
}

LiteDosImageBuilder LiteDosImageBuilder::VariantA(int cluster_sectors, int sector_length,
                                                  int sector_count) {
  LiteDosImageBuilder builder(sector_length, sector_count);
  const int clusters = sector_count / cluster_sectors;
  builder.SetByte(kVtocSector, 0, static_cast<std::uint8_t>(0x40 | (cluster_sectors - 1)));
  builder.SetByte(kVtocSector, 1, static_cast<std::uint8_t>(clusters & 0xFF));
  builder.SetByte(kVtocSector, 2, static_cast<std::uint8_t>(clusters >> 8));
  builder.SetByte(kVtocSector, 3, static_cast<std::uint8_t>((clusters - 8) & 0xFF));
  builder.SetByte(kVtocSector, 4, static_cast<std::uint8_t>((clusters - 8) >> 8));
  // Bitmap: cluster 0 (the boot sector) in use, the rest free.
  builder.SetByte(kVtocSector, 10, 0x7F);
  for (int i = 11; i < 10 + (clusters + 7) / 8 && i < sector_length; ++i) {
    builder.SetByte(kVtocSector, i, 0xFF);
  }
  return builder;
}

LiteDosImageBuilder LiteDosImageBuilder::VariantB(int block, int sector_length, int sector_count) {
  LiteDosImageBuilder builder(sector_length, sector_count);
  builder.SetByte(kVtocSector, 0, static_cast<std::uint8_t>(0x80 | (block - 1)));
  const std::string text = "LiteDOS";
  for (int i = 0; i < 7; ++i) {
    builder.SetByte(kVtocSector, 3 + i,
                    static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]));
  }
  return builder;
}

LiteDosImageBuilder& LiteDosImageBuilder::SetByte(int sector, int offset, std::uint8_t value) {
  data_.at(static_cast<std::size_t>(SectorOffset(geometry_, sector)) +
           static_cast<std::size_t>(offset)) = value;
  return *this;
}

LiteDosImageBuilder& LiteDosImageBuilder::Entry(int sector, int slot, std::uint8_t flags,
                                                const std::string& name,
                                                const std::string& extension) {
  const int base = slot * 16;
  SetByte(sector, base, flags);
  SetByte(sector, base + 1, 1);  // sector count
  SetByte(sector, base + 3, 4);  // first sector
  const std::string padded =
      (name + std::string(8, ' ')).substr(0, 8) + (extension + std::string(3, ' ')).substr(0, 3);
  for (int i = 0; i < 11; ++i) {
    SetByte(sector, base + 5 + i, static_cast<std::uint8_t>(padded[static_cast<std::size_t>(i)]));
  }
  return *this;
}

LiteDosImageBuilder& LiteDosImageBuilder::StoredFile(int sector, int slot, std::uint8_t flags,
                                                     const std::string& name,
                                                     const std::string& extension, int first,
                                                     const Bytes& content, int file_number) {
  const ChainKind kind = (flags & 0x04) != 0 ? ChainKind::kLongLinks : ChainKind::kDos2;
  const int sectors = WriteSectorChain(
      [this](int n, int offset, std::uint8_t value) { SetByte(n, offset, value); },
      geometry_.sector_length, first, content, file_number & 0x3F, kind);
  Entry(sector, slot, flags, name, extension);
  const int base = slot * 16;
  SetByte(sector, base + 1, static_cast<std::uint8_t>(sectors & 0xFF));
  SetByte(sector, base + 2, static_cast<std::uint8_t>(sectors >> 8));
  SetByte(sector, base + 3, static_cast<std::uint8_t>(first & 0xFF));
  return SetByte(sector, base + 4, static_cast<std::uint8_t>(first >> 8));
}

std::unique_ptr<MemoryDisk> LiteDosImageBuilder::Disk() const { return MakeDisk(geometry_, data_); }

}  // namespace brenvik::testing
