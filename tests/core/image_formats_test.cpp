#include "core/image/image_formats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/folders/folder_handle.h"
#include "core/image/byte_source.h"
#include "core/search/problem_messages.h"
#include "tests/helpers/disk_image_builder.h"
#include "tests/helpers/temp_folder.h"

namespace brenvik {
namespace {

using testing::Bytes;
using testing::DiskImageBuilder;
using testing::TempFolder;

OpenedImage Open(const std::string& name, const Bytes& bytes) {
  return OpenDiskImage(std::make_shared<MemoryByteSource>(bytes), name);
}

Bytes Filled(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

// The gzip forms of the format table: a name's gzip extension marks an
// image, and without a stored name the image's name comes from the gzip
// file's (a short form stands for its format's extension).
TEST(ImageFormats, GzipNamesFollowTheFormatTable) {
  struct Case { const char* name; bool gzip_image; const char* inside; };
  const Case cases[] = {
      {"ZAXXON.ATR.GZ", true, "ZAXXON.ATR"}, {"zaxxon.atz", true, "zaxxon.ATR"},
      {"Z.xfd.gz", true, "Z.xfd"},           {"Z.XFZ", true, "Z.XFD"},
      {"DISK.GZ", false, "DISK"},            {"TAPE.CAS.GZ", false, "TAPE.CAS"},
      {"DISK.BIN", false, "DISK.BIN"},       {"ATZ", false, "ATZ"},
      {"Z.DCM.GZ", false, "Z.DCM"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsGzipImageName(c.name), c.gzip_image) << c.name;
    EXPECT_EQ(NameInsideGzip(c.name), c.inside) << c.name;
  }
}

TEST(ImageFormats, XfdGeometryComesFromTheFileSize) {
  struct Case { std::size_t size; int sector_length; std::int64_t sectors; };
  const Case cases[] = {{92160, 128, 720}, {133120, 128, 1040}, {184320, 256, 720}, {368640, 256, 1440}};
  for (const Case& c : cases) {
    const OpenedImage opened = Open("DISK.xfd", Bytes(c.size));
    ASSERT_NE(opened.disk, nullptr) << c.size;
    EXPECT_EQ(opened.disk->geometry().sector_length, c.sector_length);
    EXPECT_EQ(opened.disk->geometry().sector_count, c.sectors);
    EXPECT_FALSE(opened.disk->geometry().short_boot_sectors);
    EXPECT_EQ(ProblemMessage(opened.problem), 0);
  }
}

TEST(ImageFormats, RefusedImagesHaveNoDiskAndOnlyAMissingMarkHasAMessage) {
  Bytes twice_other = testing::AtrHeader(92160 * 3, 128);
  twice_other.resize(16 + 92160);
  Bytes zero_sector_length = testing::AtrHeader(92160, 0);
  zero_sector_length.resize(16 + 92160);
  Bytes no_mark = Filled(92176);
  no_mark[0] = 0x95;
  // MESSAGE: the box the search shows; DESCRIPTION: how the windows and the
  // tools name the problem (a cut-off file says so, the report shows no box).
  struct Case { const char* name; Bytes bytes; int message; int description; };
  const Case cases[] = {
      {"ODD.XFD", Bytes(92176), 0, 0},
      {"MORE.ATR", twice_other, 0, 13},
      {"ZERO.ATR", zero_sector_length, 0, 0},
      {"TINY.ATR", Bytes{0x96, 0x02, 0x00}, 0, 0},
      {"EMPTY.ATR", Bytes{}, 0, 0},
      {"NOMARK.ATR", no_mark, 2, 2},
  };
  for (const Case& c : cases) {
    const OpenedImage opened = Open(c.name, c.bytes);
    EXPECT_EQ(opened.disk, nullptr) << c.name;
    EXPECT_EQ(ProblemMessage(opened.problem), c.message) << c.name;
    EXPECT_EQ(ProblemDescription(opened.problem), c.description) << c.name;
    EXPECT_EQ(opened.io_error, 0) << c.name;
  }
}

TEST(ImageFormats, AtrHeaderGivesSectorsAndToleratesDoubledCountsAndExtraBytes) {
  EXPECT_EQ(Open("SD.ATR", DiskImageBuilder::SingleDensity().Atr()).disk->geometry().sector_count, 720);

  // Header claims exactly twice the data: the image is taken.
  Bytes doubled = testing::AtrHeader(2 * 92160, 128);
  doubled.resize(16 + 92160);
  EXPECT_NE(Open("DOUBLED.ATR", doubled).disk, nullptr);

  // A file longer than its header says is accepted, and its extra sector is readable.
  Bytes longer = DiskImageBuilder::SingleDensity().Atr();
  longer.resize(longer.size() + 128, 0x5A);
  OpenedImage opened = Open("LONGER.ATR", longer);
  ASSERT_NE(opened.disk, nullptr);
  unsigned char sector[128];
  ASSERT_TRUE(opened.disk->ReadSector(721, sector, sizeof sector));
  EXPECT_EQ(sector[0], 0x5A);

  // 512-byte sectors are accepted here; the file systems decide what they hold.
  Bytes large_sectors = testing::AtrHeader(512 * 100, 512);
  large_sectors.resize(16 + 512 * 100);
  opened = Open("SDX.ATR", large_sectors);
  ASSERT_NE(opened.disk, nullptr);
  EXPECT_EQ(opened.disk->geometry().sector_length, 512);
  EXPECT_EQ(opened.disk->geometry().sector_count, 100);
}

TEST(ImageFormats, SectorDataSkipsTheHeaderAndIgnoresAShortTail) {
  Bytes atr = testing::AtrHeader(128 * 4, 128);
  const Bytes data = Filled(128 * 4 + 10);  // 10 bytes beyond the last whole 16-byte block
  atr.insert(atr.end(), data.begin(), data.end());
  OpenedImage opened = Open("A.ATR", atr);
  ASSERT_NE(opened.disk, nullptr);
  std::vector<unsigned char> sector;
  ASSERT_TRUE(opened.disk->ReadSector(4, sector));
  EXPECT_EQ(sector, Bytes(data.begin() + 384, data.begin() + 512));
  EXPECT_EQ(opened.disk->StoredBytes(), 512);
  EXPECT_FALSE(opened.disk->ReadSector(5, sector));
}

TEST(ImageFormats, LargeImagesAreReadOnDemandUpToTheirLastSector) {
  const std::size_t sectors = 65535;
  Bytes atr = testing::AtrHeader(256 * sectors, 256);
  Bytes data = Filled(256 * sectors);
  data[(361 - 1) * 256] = 0x42;
  data[(65535 - 1) * 256 + 255] = 0x77;
  atr.insert(atr.end(), data.begin(), data.end());
  OpenedImage opened = Open("BIG.ATR", atr);
  ASSERT_NE(opened.disk, nullptr);
  std::vector<unsigned char> sector;
  ASSERT_TRUE(opened.disk->ReadSector(361, sector));
  EXPECT_EQ(sector[0], 0x42);
  ASSERT_TRUE(opened.disk->ReadSector(65535, sector));
  EXPECT_EQ(sector[255], 0x77);
  EXPECT_FALSE(opened.disk->ReadSector(65536, sector));
}

TEST(ImageFormats, DoubleDensityWithShortBootSectorsIsAddressedByItsLayout) {
  for (bool short_boot : {true, false}) {
    DiskImageBuilder builder = DiskImageBuilder::DoubleDensity(short_boot);
    builder.SetByte(1, 0, 0x11).SetByte(3, 0, 0x33).SetByte(4, 0, 0x44).SetByte(361, 0, 0x61);
    OpenedImage opened = Open("DD.ATR", builder.Atr());
    ASSERT_NE(opened.disk, nullptr);
    Disk& disk = *opened.disk;
    EXPECT_EQ(disk.geometry().short_boot_sectors, short_boot);
    EXPECT_EQ(disk.SectorBytes(1), short_boot ? 128u : 256u);
    unsigned char sector[128];
    for (auto [n, value] : {std::pair<int, int>{1, 0x11}, {3, 0x33}, {4, 0x44}, {361, 0x61}}) {
      ASSERT_TRUE(disk.ReadSector(n, sector, sizeof sector));
      EXPECT_EQ(sector[0], value) << "sector " << n << (short_boot ? " short" : " full");
    }
    EXPECT_FALSE(disk.ReadSector(0, sector, sizeof sector));
    EXPECT_FALSE(disk.ReadSector(721, sector, sizeof sector));
  }
}

TEST(ImageFormats, AFileThatCannotBeOpenedGivesItsError) {
  FileByteSource source("/no/such/folder/GONE.ATR");
  EXPECT_EQ(source.error(), ENOENT);
}

// A file read whole with its first read (as on a share) gives every read the
// bytes, counts and errors of one read as asked: inside, across and past its
// end, and after it shrank since it was opened, where the rest is gone.
TEST(ImageFormats, AFileReadWholeFirstReadsAsOneReadAsAsked) {
  TempFolder folder;
  std::vector<std::uint8_t> bytes(3000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  folder.Write("IMAGE.ATR", bytes);
  int error = 0;
  const auto handle = FolderHandle::Open(folder.Folder(), &error);
  ASSERT_NE(handle, nullptr);
  struct Read {
    std::int64_t offset;
    std::size_t length;
  };
  const Read reads[] = {{0, 16}, {100, 900}, {2990, 10}, {2990, 64}, {3000, 8}, {5000, 8},
                        {0, 3000}, {-1, 4}, {1, 0}};
  for (const bool shrunk : {false, true}) {
    FileByteSource as_asked(*handle, "IMAGE.ATR", FileByteSource::FirstRead::kAsAsked);
    FileByteSource whole(*handle, "IMAGE.ATR", FileByteSource::FirstRead::kWholeFile);
    if (shrunk) std::filesystem::resize_file(folder.Folder() + "IMAGE.ATR", 1000);
    for (const Read& read : reads) {
      std::vector<unsigned char> a(read.length + 1, 0xEE), b(read.length + 1, 0xEE);
      int error_a = 0, error_b = 0;
      const std::int64_t got_a = as_asked.ReadAt(read.offset, a.data(), read.length, &error_a);
      const std::int64_t got_b = whole.ReadAt(read.offset, b.data(), read.length, &error_b);
      const std::string where = "offset " + std::to_string(read.offset) + " length " +
                                std::to_string(read.length) + (shrunk ? " shrunk" : "");
      EXPECT_EQ(got_b, got_a) << where;
      EXPECT_EQ(error_b, error_a) << where;
      if (got_a > 0) {
        EXPECT_TRUE(std::equal(a.begin(), a.begin() + got_a, b.begin())) << where;
      }
    }
    EXPECT_EQ(whole.Size(), as_asked.Size());
  }
}

}  // namespace
}  // namespace brenvik
