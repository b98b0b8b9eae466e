#include "core/image/dcm_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/image/opened_image.h"
#include "core/search/image_record.h"
#include "tests/helpers/dcm_writer.h"
#include "tests/helpers/disk_contents.h"
#include "tests/helpers/disk_image_builder.h"

namespace brenvik {
namespace {

using testing::Bytes;
using testing::DcmDensity;
using testing::DcmWriter;
using testing::DiskImageBuilder;

DecodedImage Decode(const Bytes& file) { return DecodeDcm(file.data(), file.size()); }

Bytes Pattern(std::size_t length, int seed) {
  Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + static_cast<std::size_t>(seed));
  return bytes;
}

Bytes Append(Bytes file, const Bytes& more) {
  file.insert(file.end(), more.begin(), more.end());
  return file;
}

// A DOS 2 disk whose sectors suit every block type: a boot sector, a sector
// differing from the one before at its start or its end only, a repeated
// sector, DOS 2 data sectors with one repeated byte, runs, and noise.
DiskImageBuilder SampleDisk(int sector_length, int sector_count) {
  DiskImageBuilder disk(sector_length, sector_count, sector_length == 256);
  disk.RootFile("DOS", "SYS").RootFile("AUTORUN", "SYS").SubDirectory(361, "GAMES", 500);
  disk.File(500, "ZAXXON", "EXE").File(500, "README", "");
  const int length = sector_length;
  for (int i = 0; i < 128; ++i) disk.SetByte(1, i, static_cast<std::uint8_t>(i ^ 0x5A));
  for (int i = 0; i < length; ++i) {
    disk.SetByte(4, i, static_cast<std::uint8_t>(i * 7));
    disk.SetByte(5, i, static_cast<std::uint8_t>(i < 10 ? 0xEE : i * 7));          // start changed
    disk.SetByte(6, i, static_cast<std::uint8_t>(i < 10 ? 0xEE : i > length - 9 ? 0x11 : i * 7));
    disk.SetByte(7, i, static_cast<std::uint8_t>(i < 10 ? 0xEE : i > length - 9 ? 0x11 : i * 7));
    disk.SetByte(9, i, static_cast<std::uint8_t>(i < 40 ? 0x20 : i < 90 ? i : 0xFF));  // runs
    disk.SetByte(10, i, static_cast<std::uint8_t>((i * 151) ^ (i >> 2)));              // noise
  }
  for (int i = length - 3; i < length; ++i) disk.SetByte(8, i, static_cast<std::uint8_t>(i));
  disk.SetByte(200, length - 1, 0x7D);
  disk.SetByte(sector_count, 0, 0x42);
  return disk;
}

TEST(DcmDecoder, HeaderTestNeedsArchiveTypeDensityAndFirstSector) {
  struct Case { Bytes bytes; bool dcm; };
  const Case cases[] = {
      {{0xFA, 0x80, 0x01, 0x00}, true},
      {{0xF9, 0x21, 0x68, 0x01}, true},   // multi-file archive, double density
      {{0xFA, 0xC1, 0x01, 0x00}, true},   // enhanced density
      {{0xFB, 0x80, 0x01, 0x00}, false},
      {{0xFA, 0xE1, 0x01, 0x00}, false},  // density bits 11
      {{0xFA, 0x80, 0x00, 0x00}, false},  // first sector 0
      {{0xFA, 0x80, 0x01}, false},
      {{}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(LooksLikeDcm(c.bytes.data(), c.bytes.size()), c.dcm) << ::testing::PrintToString(c.bytes);
}

// Every block type written out by hand, each changing the previous sector.
TEST(DcmDecoder, BlocksChangeThePreviousSectorAsTheirTypeSays) {
  Bytes file = {0xFA, 0x81, 0x01, 0x00, 0xC7};  // single density, last pass; raw sector 1
  file = Append(file, Bytes(128, 0x11));
  file = Append(file, {0xC1, 0x02, 'c', 'b', 'a'});        // 2: positions 2, 1, 0
  file = Append(file, {0xC4, 0x7D, 'x', 'y', 'z'});        // 3: positions 125-127
  file = Append(file, {0xC6});                             // 4: the same as 3
  file = Append(file, {0xC2, 0x05, 0x01, 0x02, 0x03, 0x04});  // 5: DOS sector
  file = Append(file, {0x43, 0x03, 'p', 'q', 'r', 0x0A, 0x55, 0x0B, 'z', 0x80, 0x00,
                       0x68, 0x01});                       // 6, then sector 360 next
  file = Append(file, {0xC3, 0x00, 0x80, 0xEE, 0x45});     // 360: only a fill

  const DecodedImage image = Decode(file);
  ASSERT_NE(image.disk, nullptr);
  EXPECT_EQ(image.problem, ImageProblem::kNone);
  Disk& disk = *image.disk;
  EXPECT_EQ(disk.geometry().sector_length, 128);
  EXPECT_EQ(disk.geometry().sector_count, 720);

  Bytes expected(128, 0x11);
  EXPECT_EQ(testing::SectorContents(disk, 1), expected);
  expected[0] = 'a';
  expected[1] = 'b';
  expected[2] = 'c';
  EXPECT_EQ(testing::SectorContents(disk, 2), expected);
  expected[125] = 'x';
  expected[126] = 'y';
  expected[127] = 'z';
  EXPECT_EQ(testing::SectorContents(disk, 3), expected);
  EXPECT_EQ(testing::SectorContents(disk, 4), expected);
  Bytes dos(128, 0x05);
  dos[124] = 1;
  dos[125] = 2;
  dos[126] = 3;
  dos[127] = 4;
  EXPECT_EQ(testing::SectorContents(disk, 5), dos);
  Bytes runs(128, 0x00);
  runs[0] = 'p';
  runs[1] = 'q';
  runs[2] = 'r';
  std::fill(runs.begin() + 3, runs.begin() + 10, 0x55);
  runs[10] = 'z';
  EXPECT_EQ(testing::SectorContents(disk, 6), runs);
  EXPECT_EQ(testing::SectorContents(disk, 7), Bytes(128, 0));
  EXPECT_EQ(testing::SectorContents(disk, 360), Bytes(128, 0xEE));
}

TEST(DcmDecoder, WriterBlocksOfEveryTypeDecodeInBothDensities) {
  for (DcmDensity density : {DcmDensity::kSingle, DcmDensity::kDouble}) {
    const std::size_t length = density == DcmDensity::kDouble ? 256 : 128;
    Bytes dos(length, 0);
    dos[length - 1] = 9;
    Bytes begin_changed = Pattern(length, 3);
    begin_changed[0] = 0xAA;
    Bytes end_changed = begin_changed;
    end_changed[length - 2] = 0xBB;
    Bytes runs(length, 0x9B);
    runs[length / 2] = 1;

    DcmWriter writer(density);
    writer.Sector(4, DcmWriter::kRaw, Pattern(length, 3))
        .Sector(5, DcmWriter::kChangeBegin, begin_changed)
        .Sector(6, DcmWriter::kChangeEnd, end_changed)
        .Sector(8, DcmWriter::kSame, end_changed)
        .Sector(9, DcmWriter::kCompressed, runs);
    if (density == DcmDensity::kSingle) writer.Sector(10, DcmWriter::kDosSector, dos);

    const DecodedImage image = Decode(writer.Finish());
    ASSERT_NE(image.disk, nullptr);
    EXPECT_EQ(image.problem, ImageProblem::kNone);
    Disk& disk = *image.disk;
    EXPECT_EQ(testing::SectorContents(disk, 4), Pattern(length, 3));
    EXPECT_EQ(testing::SectorContents(disk, 5), begin_changed);
    EXPECT_EQ(testing::SectorContents(disk, 6), end_changed);
    EXPECT_EQ(testing::SectorContents(disk, 7), Bytes(length, 0));
    EXPECT_EQ(testing::SectorContents(disk, 8), end_changed);
    EXPECT_EQ(testing::SectorContents(disk, 9), runs);
    if (density == DcmDensity::kSingle) {
      EXPECT_EQ(testing::SectorContents(disk, 10), dos);
    }
  }
}

// Boot sectors of a double-density archive are stored with 256 bytes; a
// decoder reading only 128 of them would lose its place in the file.
TEST(DcmDecoder, DoubleDensityBootSectorsKeepTheFirst128Bytes) {
  Bytes third = Pattern(128, 2);
  third.back() = 0;
  DcmWriter writer(DcmDensity::kDouble);
  writer.Sector(1, DcmWriter::kRaw, Pattern(128, 1))
      .Sector(2, DcmWriter::kRaw, Pattern(128, 2))
      .Sector(3, DcmWriter::kChangeEnd, third)
      .Sector(4, DcmWriter::kRaw, Pattern(256, 4));

  const DecodedImage image = Decode(writer.Finish());
  ASSERT_NE(image.disk, nullptr);
  EXPECT_EQ(image.problem, ImageProblem::kNone);
  Disk& disk = *image.disk;
  EXPECT_EQ(disk.geometry().sector_length, 256);
  EXPECT_TRUE(disk.geometry().short_boot_sectors);
  EXPECT_EQ(disk.SectorBytes(1), 128u);
  EXPECT_EQ(testing::SectorContents(disk, 1), Pattern(128, 1));
  EXPECT_EQ(testing::SectorContents(disk, 2), Pattern(128, 2));
  EXPECT_EQ(testing::SectorContents(disk, 3), third);
  EXPECT_EQ(testing::SectorContents(disk, 4), Pattern(256, 4));
}

TEST(DcmDecoder, DiskSizeFollowsDensityAndTheHighestSector) {
  struct Case { DcmDensity density; int highest; std::int64_t sectors; int length; };
  const Case cases[] = {
      {DcmDensity::kSingle, 5, 720, 128},       {DcmDensity::kSingle, 720, 720, 128},
      {DcmDensity::kSingle, 900, 900, 128},     {DcmDensity::kSingle, 9999, 9999, 128},
      {DcmDensity::kDouble, 1440, 1440, 256},   {DcmDensity::kDouble, 2, 720, 256},
      {DcmDensity::kEnhanced, 5, 1040, 128},    {DcmDensity::kEnhanced, 1040, 1040, 128},
  };
  for (const Case& c : cases) {
    const std::size_t length = c.highest <= 3 ? 128 : static_cast<std::size_t>(c.length);
    DcmWriter writer(c.density);
    writer.Sector(c.highest, DcmWriter::kRaw, Pattern(length, 7));
    const DecodedImage image = Decode(writer.Finish());
    ASSERT_NE(image.disk, nullptr) << c.highest;
    EXPECT_EQ(image.problem, ImageProblem::kNone);
    EXPECT_EQ(image.disk->geometry().sector_count, c.sectors) << c.highest;
    EXPECT_EQ(image.disk->geometry().sector_length, c.length);
    EXPECT_EQ(testing::SectorContents(*image.disk, c.highest), Pattern(length, 7));
  }
}

TEST(DcmDecoder, SectorBufferCarriesOverIntoTheNextPass) {
  Bytes begin_changed = Pattern(128, 5);
  begin_changed[0] = 0;
  Bytes end_changed = begin_changed;
  end_changed.back() = 0;
  DcmWriter writer(DcmDensity::kSingle);
  writer.Sector(10, DcmWriter::kRaw, Pattern(128, 5))
      .NextPass()
      .Sector(11, DcmWriter::kSame, Pattern(128, 5))
      .Sector(40, DcmWriter::kChangeBegin, begin_changed)
      .NextPass()
      .Sector(700, DcmWriter::kChangeEnd, end_changed)
      .Sector(3, DcmWriter::kSame, end_changed);
  const DecodedImage image = Decode(writer.Finish());
  ASSERT_NE(image.disk, nullptr);
  EXPECT_EQ(image.problem, ImageProblem::kNone);
  EXPECT_EQ(testing::SectorContents(*image.disk, 11), Pattern(128, 5));
  EXPECT_EQ(testing::SectorContents(*image.disk, 40), begin_changed);
  EXPECT_EQ(testing::SectorContents(*image.disk, 700), end_changed);
  EXPECT_EQ(testing::SectorContents(*image.disk, 3), end_changed);
}

// Built disks survive an encode and decode with every sector intact.
TEST(DcmDecoder, EncodedDiskDecodesToTheSameSectors) {
  struct Case { DcmDensity density; int length; int sectors; };
  const Case cases[] = {{DcmDensity::kSingle, 128, 720},
                        {DcmDensity::kEnhanced, 128, 1040},
                        {DcmDensity::kDouble, 256, 720}};
  for (const Case& c : cases) {
    const DiskImageBuilder disk = SampleDisk(c.length, c.sectors);
    const DecodedImage image = Decode(testing::EncodeDcm(disk.SectorData(), c.density, 4));
    ASSERT_NE(image.disk, nullptr);
    EXPECT_EQ(image.problem, ImageProblem::kNone);
    EXPECT_EQ(image.disk->geometry().sector_count, c.sectors);
    EXPECT_EQ(image.disk->geometry().short_boot_sectors, c.density == DcmDensity::kDouble);
    EXPECT_EQ(testing::AllSectorContents(*image.disk), disk.SectorData()) << c.length << " " << c.sectors;
  }
}

// One part of a multi-file archive: its passes end without the last-pass
// flag. The parts joined are one whole archive.
TEST(DcmDecoder, PartOfMultiFileArchiveIsDecodedAndMarkedDamaged) {
  DcmWriter first_part(DcmDensity::kSingle, 0xF9);
  first_part.Sector(1, DcmWriter::kRaw, Pattern(128, 1)).Sector(2, DcmWriter::kSame, Pattern(128, 1));
  DcmWriter whole = first_part;
  whole.NextPass().Sector(360, DcmWriter::kRaw, Pattern(128, 3));
  const Bytes part = first_part.Finish(false);
  const Bytes joined = whole.Finish();
  ASSERT_TRUE(std::equal(part.begin(), part.end(), joined.begin()));

  const DecodedImage partial = Decode(part);
  ASSERT_NE(partial.disk, nullptr);
  EXPECT_EQ(partial.problem, ImageProblem::kDamaged);
  EXPECT_EQ(testing::SectorContents(*partial.disk, 2), Pattern(128, 1));
  EXPECT_EQ(testing::SectorContents(*partial.disk, 360), Bytes(128, 0));

  const DecodedImage complete = Decode(joined);
  ASSERT_NE(complete.disk, nullptr);
  EXPECT_EQ(complete.problem, ImageProblem::kNone);
  EXPECT_EQ(testing::SectorContents(*complete.disk, 360), Pattern(128, 3));
}

// A DCM file cut short before its directory: the file system it held is
// lost with the sectors, so the image is unreadable (with the message that it
// is damaged), not a disk that holds no file system.
TEST(DcmDecoder, CutOffFileIsUnreadableNotADiskWithoutFileSystem) {
  const DiskImageBuilder disk = SampleDisk(128, 720);
  const Bytes whole = testing::EncodeDcm(disk.SectorData(), DcmDensity::kSingle, 4);
  const ImageRecord complete = ExamineDisk(FromDecoded(Decode(whole)), "WHOLE.DCM", "WHOLE.DCM");
  EXPECT_EQ(complete.grade, ImageGrade::kSearched);

  DcmWriter cut(DcmDensity::kSingle);
  cut.Sector(1, DcmWriter::kRaw, Pattern(128, 1)).Sector(2, DcmWriter::kRaw, Pattern(128, 2));
  const ImageRecord record = ExamineDisk(FromDecoded(Decode(cut.Finish(false))), "CUT.DCM", "CUT.DCM");
  EXPECT_EQ(record.grade, ImageGrade::kRejected);
  EXPECT_EQ(record.problem, ImageProblem::kDamaged);
}

// A file cut anywhere: the decode stays inside the bytes it was given and
// every sector it hands out is either right or not yet written (zero).
TEST(DcmDecoder, CutOffFileGivesOnlyCorrectSectors) {
  for (int length : {128, 256}) {
    const DiskImageBuilder disk = SampleDisk(length, 720);
    const DcmDensity density = length == 256 ? DcmDensity::kDouble : DcmDensity::kSingle;
    const Bytes file = testing::EncodeDcm(disk.SectorData(), density, 3);
    const Bytes original = disk.SectorData();
    for (std::size_t size = 0; size < file.size(); ++size) {
      const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
      const DecodedImage image = Decode(cut);
      EXPECT_EQ(image.problem, ImageProblem::kDamaged) << size;
      if (!image.disk) continue;
      const Bytes decoded = testing::AllSectorContents(*image.disk);
      ASSERT_EQ(decoded.size(), original.size()) << size;
      for (std::int64_t n = 1; n <= 720; ++n) {
        const std::size_t offset = static_cast<std::size_t>(SectorOffset(image.disk->geometry(), n));
        const std::size_t bytes = image.disk->SectorBytes(n);
        const auto first = decoded.begin() + static_cast<std::ptrdiff_t>(offset);
        const bool right = std::equal(first, first + static_cast<std::ptrdiff_t>(bytes),
                                      original.begin() + static_cast<std::ptrdiff_t>(offset));
        const bool zero = std::all_of(first, first + static_cast<std::ptrdiff_t>(bytes),
                                      [](std::uint8_t b) { return b == 0; });
        ASSERT_TRUE(right || zero) << "cut at " << size << ", sector " << n;
      }
    }
  }
}

// Damage in the second pass: the decode stops there, the first pass's
// sectors remain, and the disk is marked damaged.
TEST(DcmDecoder, DamagedBlockEndsTheDecodeAndKeepsEarlierSectors) {
  struct Case { const char* what; DcmDensity density; Bytes pass; };
  const Bytes raw_sector_one = Append({0x47}, Bytes(128, 0x33));
  const Case cases[] = {
      {"$41 offset past the sector", DcmDensity::kSingle, Append(Append({0xFA, 0x80, 0x05, 0x00, 0xC1, 0x80}, Bytes(129, 1)), {0x45})},
      {"$44 offset 0", DcmDensity::kSingle, Append(Append({0xFA, 0x80, 0x05, 0x00, 0xC4, 0x00}, Bytes(128, 1)), {0x45})},
      {"$44 offset past the sector", DcmDensity::kSingle, {0xFA, 0x80, 0x05, 0x00, 0xC4, 0x80, 0x01, 0x45}},
      {"$44 offset 0 on double density", DcmDensity::kDouble, Append(Append({0xFA, 0xA0, 0x05, 0x00, 0xC4, 0x00}, Bytes(256, 1)), {0x45})},
      {"$42 on double density", DcmDensity::kDouble, {0xFA, 0xA0, 0x05, 0x00, 0xC2, 1, 2, 3, 4, 5, 0x45}},
      {"$43 run going backwards", DcmDensity::kSingle, {0xFA, 0x80, 0x05, 0x00, 0xC3, 0x03, 1, 2, 3, 0x02, 0x00, 0x45}},
      {"$43 run past the sector", DcmDensity::kSingle, {0xFA, 0x80, 0x05, 0x00, 0xC3, 0x03, 1, 2, 3, 0x81, 0x00, 0x45}},
      {"$43 later end 0 = 256 on SD", DcmDensity::kSingle, {0xFA, 0x80, 0x05, 0x00, 0xC3, 0x03, 1, 2, 3, 0x05, 0x00, 0x00, 0x45}},
      {"$43 runs that cover nothing", DcmDensity::kSingle, {0xFA, 0x80, 0x05, 0x00, 0xC3, 0x03, 1, 2, 3, 0x03, 0x00, 0x03, 0x03, 0x00, 0x45}},
      {"unknown block type", DcmDensity::kSingle, {0xFA, 0x80, 0x05, 0x00, 0xC8, 0x45}},
      {"sector 0", DcmDensity::kSingle, Append(Append({0xFA, 0x80, 0x05, 0x00}, raw_sector_one), {0x00, 0x00, 0xC6, 0x45})},
      {"sector above 9999", DcmDensity::kSingle, Append(Append({0xFA, 0x80, 0x05, 0x00}, raw_sector_one), {0x10, 0x27, 0xC6, 0x45})},
      {"ED sector above 1040", DcmDensity::kEnhanced, Append(Append({0xFA, 0xC0, 0x05, 0x00}, raw_sector_one), {0x11, 0x04, 0xC6, 0x45})},
      {"density changes", DcmDensity::kSingle, {0xFA, 0xA0, 0x05, 0x00, 0xC6, 0x45}},
      {"unknown archive type", DcmDensity::kSingle, {0xFB, 0x80, 0x05, 0x00, 0xC6, 0x45}},
      {"cut inside the pass header", DcmDensity::kSingle, {0xFA, 0x80}},
      {"cut inside a block", DcmDensity::kSingle, {0xFA, 0x80, 0x05, 0x00, 0xC7, 1, 2, 3}},
      {"cut before the next sector number", DcmDensity::kSingle, Append({0xFA, 0x80, 0x05, 0x00}, raw_sector_one)},
      {"pass without an end", DcmDensity::kSingle, {0xFA, 0x80, 0x05, 0x00, 0xC6}},
  };
  for (const Case& c : cases) {
    const std::size_t length = c.density == DcmDensity::kDouble ? 256 : 128;
    DcmWriter writer(c.density);
    writer.Sector(7, DcmWriter::kRaw, Pattern(length, 9));
    const DecodedImage image = Decode(Append(writer.Finish(false), c.pass));
    EXPECT_EQ(image.problem, ImageProblem::kDamaged) << c.what;
    ASSERT_NE(image.disk, nullptr) << c.what;
    EXPECT_EQ(testing::SectorContents(*image.disk, 7), Pattern(length, 9)) << c.what;
  }
}

TEST(DcmDecoder, NoCompletePassGivesNoDisk) {
  const Bytes files[] = {
      Append({0xFA, 0x80, 0x01, 0x00, 0xC1, 0x80}, Bytes(129, 1)),
      {0xFA, 0x80, 0x01, 0x00, 0xC6},
      {0xFA, 0x80, 0x01},
      {0x00, 0x80, 0x01, 0x00, 0x45},
      {},
  };
  for (const Bytes& file : files) {
    const DecodedImage image = Decode(file);
    EXPECT_EQ(image.disk, nullptr);
    EXPECT_EQ(image.problem, ImageProblem::kDamaged);
  }
}

TEST(DcmDecoder, PassesAndBlocksAreCapped) {
  // 255 passes are the most a file may have.
  for (int passes : {255, 256}) {
    DcmWriter writer(DcmDensity::kSingle);
    for (int p = 0; p < passes; ++p) {
      if (p > 0) writer.NextPass();
      writer.Sector(p + 1, DcmWriter::kRaw, Pattern(128, p));
    }
    const DecodedImage image = Decode(writer.Finish());
    ASSERT_NE(image.disk, nullptr);
    EXPECT_EQ(image.problem, passes == 255 ? ImageProblem::kNone : ImageProblem::kDamaged) << passes;
    EXPECT_EQ(testing::SectorContents(*image.disk, 255), Pattern(128, 254));
  }
  // An encoder writes each sector once: 9999 blocks at most, however the
  // file numbers them.
  for (int blocks : {9999, 10000}) {
    Bytes file = {0xFA, 0x80, 0x01, 0x00};
    for (int b = 0; b < blocks; ++b) file = Append(file, {0x46, 0x01, 0x00});
    file.push_back(0x45);
    const DecodedImage image = Decode(file);
    EXPECT_EQ(image.disk != nullptr, blocks == 9999) << blocks;
    EXPECT_EQ(image.problem, blocks == 9999 ? ImageProblem::kNone : ImageProblem::kDamaged) << blocks;
  }
}

}  // namespace
}  // namespace brenvik
