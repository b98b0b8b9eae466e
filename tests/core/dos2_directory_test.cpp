#include "core/fs/dos2_directory.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/image/byte_source.h"
#include "core/image/image_formats.h"
#include "tests/helpers/disk_image_builder.h"

namespace brenvik {
namespace {

using testing::DiskImageBuilder;

TEST(NormalEintr, FormsTwelveCharacterNames) {
  struct Case { const char* characters; std::uint8_t flag; const char* name; };
  const Case cases[] = {
      {"DOS     SYS", 0x42, "DOS     .SYS"},
      {"GAMES      ", 0x10, "GAMES      >"},
      {"GAMES      ", 0x30, "GAMES      >"},
      {"README     ", 0x42, "README  .   "},
      {"AUTORUN SYS", 0x42, "AUTORUN .SYS"},
      {" ABC    COM", 0x42, " ABC    COM "},
      {" SUB       ", 0x10, " SUB        "},
      {"\xC1\x1B" "C     \x7C  ", 0x42, "A.C     ..  "},
  };
  for (const Case& c : cases) EXPECT_EQ(NORMAL_EINTR(c.characters, c.flag), c.name) << c.characters;
}

TEST(Gueltig, AcceptsDosTwoDosOneAndMyDosFlags) {
  for (int flag = 0; flag < 256; ++flag) {
    const bool valid = flag == 0x03 || flag == 0x23 || flag == 0x42 || flag == 0x43 ||
                       flag == 0x62 || flag == 0x40 || flag == 0x60 || flag == 0x46 ||
                       flag == 0x66 || flag == 0x10 || flag == 0x30 || flag == 0x41 ||
                       flag == 0x61;
    EXPECT_EQ(GUELTIG(static_cast<std::uint8_t>(flag)), valid) << flag;
  }
}

class AtlisteTest : public ::testing::Test {
 protected:
  // Loads DISK (as an ATR) and reads the directory at SECTOR of SIZE sectors.
  bool Read(const DiskImageBuilder& disk, std::int64_t sector, std::int64_t size) {
    OpenedImage opened = OpenDiskImage(std::make_shared<MemoryByteSource>(disk.Atr()), "D.ATR");
    EXPECT_NE(opened.disk, nullptr);
    if (opened.disk == nullptr) return false;
    frame.SECT = sector;
    frame.SIZE = size;
    return ATLISTE(frame, *opened.disk);
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i <= frame.ALIST_LN; ++i) names.push_back(NORMAL_EINTR(frame.ALISTE[static_cast<std::size_t>(i)].NAME, frame.ALISTE[static_cast<std::size_t>(i)].ATTR));
    return names;
  }

  SUBDIR frame;
};

TEST_F(AtlisteTest, StopsAtTheFirstZeroFlagAndSkipsUnknownFlags) {
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  disk.Entry(361, 0, 0x42, "ONE", "COM", 3, 4)
      .Entry(361, 1, 0x80, "DELETED", "COM")
      .Entry(361, 2, 0x03, "TWO", "")
      .Entry(361, 3, 0x10, "SUB", "", 8, 400)
      .Entry(362, 0, 0x42, "LATER", "")   // behind the end mark: never read
      .Entry(361, 5, 0x42, "AFTER", "");  // behind the end mark at index 4
  ASSERT_TRUE(Read(disk, 361, 8));
  EXPECT_EQ(frame.ALIST_LN, 2);
  EXPECT_EQ(Names(), (std::vector<std::string>{"ONE     .COM", "TWO     .   ", "SUB        >"}));
  EXPECT_EQ(frame.ALISTE[0].SIZE, 3);
  EXPECT_EQ(frame.ALISTE[0].SECT, 4);
  EXPECT_EQ(frame.ALISTE[2].SECT, 400);
  EXPECT_EQ(frame.ALISTE[2].NR, 2u);
}

TEST_F(AtlisteTest, EmptyDirectoryReadsOneSector) {
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  ASSERT_TRUE(Read(disk, 361, 8));
  EXPECT_EQ(frame.ALIST_LN, -1);
  // A sector count of 0 still reads one sector.
  disk.Entry(361, 0, 0x42, "X", "");
  ASSERT_TRUE(Read(disk, 361, 0));
  EXPECT_EQ(frame.ALIST_LN, 0);
}

TEST_F(AtlisteTest, DoubleDensityDirectoriesUseEightEntriesPerSector) {
  // Real DOS 2.0D / 2.5 / MyDOS disks leave bytes 128..255 of a directory
  // sector unused; stale bytes there must not show up as entries.
  DiskImageBuilder disk = DiskImageBuilder::DoubleDensity(true);
  for (int i = 0; i < 10; ++i) disk.Entry(361, i, 0x42, "F" + std::to_string(i), "DAT");
  for (int b = 128; b < 256; ++b) disk.SetByte(361, b, 0x42);
  ASSERT_TRUE(Read(disk, 361, 8));
  ASSERT_EQ(frame.ALIST_LN, 9);
  EXPECT_EQ(frame.ALISTE[8].NAME, "F8      DAT");
}

TEST_F(AtlisteTest, SectorsOutsideTheImageMakeTheDirectoryUnreadable) {
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  for (int i = 0; i < 16; ++i) disk.Entry(719, i, 0x42, "E" + std::to_string(i), "");
  EXPECT_FALSE(Read(disk, 719, 3));  // sectors 719 and 720 are full, 721 is missing
  EXPECT_FALSE(Read(disk, 0, 1));
  EXPECT_TRUE(Read(disk, 719, 2));
  EXPECT_EQ(frame.ALIST_LN, 15);
}

TEST_F(AtlisteTest, LongDirectoriesHaveNoFixedCap) {
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  for (int i = 0; i < 200; ++i) disk.Entry(100, i, 0x42, "N" + std::to_string(i), "");
  ASSERT_TRUE(Read(disk, 100, 25));
  ASSERT_EQ(frame.ALIST_LN, 199);
  EXPECT_EQ(frame.ALISTE[199].NR, 199u);
}

}  // namespace
}  // namespace brenvik
