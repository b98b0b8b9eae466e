// What the file systems tell about the disks they find: the variant the bytes
// show (table of contents, version byte, entries), the volume's name and
// date, the sectors used and free; and the names made of them.
#include "core/fs/file_system_names.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "core/fs/entry_date_text.h"
#include "core/search/image_record.h"
#include "tests/helpers/disk_image_builder.h"
#include "tests/helpers/dos3_image_builder.h"
#include "tests/helpers/dosxe_image_builder.h"
#include "tests/helpers/litedos_image_builder.h"
#include "tests/helpers/memory_disks.h"
#include "tests/helpers/sparta_image_builder.h"

namespace brenvik {
namespace {

using testing::DiskImageBuilder;
using testing::Dos2Disk;
using testing::SpartaImageBuilder;

struct Told {
  std::string name;  // FileSystemText of the record
  VolumeFacts facts;
};

// DISK examined as the search examines it, and what its file system tells.
Told Examine(std::unique_ptr<Disk> disk) {
  OpenedImage opened;
  opened.disk = std::move(disk);
  opened.format = "ATR";
  const ImageRecord record = ExamineOpenedDisk(opened, "X.ATR", "X.ATR");
  Told told;
  told.name = FileSystemText(record);
  if (record.file_system != nullptr) {
    told.facts = record.file_system->Describe(*opened.disk, record.entries);
  }
  return told;
}

// A disk with one file in its root and the table of contents CODE, USABLE, FREE.
DiskImageBuilder Dos2With(DiskImageBuilder disk, int code, int usable, int free) {
  disk.RootFile("A", "COM").TableOfContents(code, usable, free);
  return disk;
}

TEST(FileSystemNames, TheDos2FamilyIsNamedAsItsTableOfContentsAndEntriesTell) {
  const struct Case {
    const char* what;
    DiskImageBuilder disk;
    std::string name;
    bool counts;
    std::int64_t used, free;
  } cases[] = {
      {"2.0S", Dos2With(DiskImageBuilder::SingleDensity(), 2, 707, 700), "DOS 2.0S", true, 7, 700},
      {"2.0D", Dos2With(DiskImageBuilder::DoubleDensity(), 2, 707, 690), "DOS 2.0D", true, 17, 690},
      // Enhanced density: the second table counts the free sectors above 719.
      {"2.5", Dos2With(DiskImageBuilder::EnhancedDensity(), 2, 1010, 600).SecondTableOfContents(303),
       "DOS 2.5", true, 107, 903},
      // A second table that counts more than its 304 sectors is none.
      {"2.5 without its second table",
       Dos2With(DiskImageBuilder::EnhancedDensity(), 2, 1010, 600).SecondTableOfContents(400),
       "DOS 2", true, 410, 600},
      {"1", Dos2With(DiskImageBuilder::SingleDensity(), 1, 709, 700), "DOS 1", true, 9, 700},
      // MyDOS lets files use sector 720 too; on 1,040 sectors its table takes two.
      {"MyDOS table", Dos2With(DiskImageBuilder::SingleDensity(), 2, 708, 700), "MyDOS", true, 8, 700},
      {"MyDOS table, enhanced", Dos2With(DiskImageBuilder::EnhancedDensity(), 3, 1027, 1000),
       "MyDOS", true, 27, 1000},
      {"MyDOS sub-directory",
       Dos2With(DiskImageBuilder::SingleDensity(), 2, 707, 690).SubDirectory(361, "SUB", 369),
       "MyDOS", true, 17, 690},
      {"MyDOS 16-bit links",
       DiskImageBuilder::SingleDensity().RootFile("A", "COM", 0x46).TableOfContents(2, 707, 700),
       "MyDOS", true, 7, 700},
      // Counts that fit no DOS of the family, or no table at all.
      {"unknown table", Dos2With(DiskImageBuilder::SingleDensity(), 2, 650, 600), "DOS 2", true, 50, 600},
      {"no table", DiskImageBuilder::SingleDensity().RootFile("A", "COM"), "DOS 2", false, 0, 0},
      {"more free than usable", Dos2With(DiskImageBuilder::SingleDensity(), 2, 707, 800), "DOS 2",
       false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Told told = Examine(Dos2Disk(c.disk));
    EXPECT_EQ(told.name, c.name);
    EXPECT_EQ(told.facts.sector_counts, c.counts);
    EXPECT_EQ(told.facts.used_sectors, c.used);
    EXPECT_EQ(told.facts.free_sectors, c.free);
    EXPECT_EQ(told.facts.volume_name, "");
    EXPECT_FALSE(told.facts.volume_date.present);
  }
}

TEST(FileSystemNames, SpartaDosIsNamedByItsVersionByteWithTheVolumeName) {
  const struct Case {
    int sector_length;
    int version;  // -1: as the builder writes it ($20, $21 on 512-byte sectors)
    std::string volume;
    std::string name;
  } cases[] = {
      {128, -1, "TESTDISK", "SpartaDOS 2.x/3.x \"TESTDISK\""},
      {256, -1, "BWDOS14 ", "SpartaDOS 2.x/3.x \"BWDOS14\""},
      {128, 0x11, "TESTDISK", "SpartaDOS 1.x \"TESTDISK\""},
      {256, 0x21, "TOOLS   ", "SpartaDOS X \"TOOLS\""},
      {512, -1, "TESTDISK", "SpartaDOS X \"TESTDISK\""},
      // SpartaDOS X writes 512-byte sectors whatever its version byte says.
      {512, 0x20, "TESTDISK", "SpartaDOS X \"TESTDISK\""},
      {128, 0x30, "TESTDISK", "SpartaDOS \"TESTDISK\""},
      // No name: blanks or zeros; inverse video and control bytes shown plain.
      {128, -1, "        ", "SpartaDOS 2.x/3.x"},
      {128, -1, std::string(8, '\0'), "SpartaDOS 2.x/3.x"},
      {128, -1, "\xC7" "AMES\x1B  ", "SpartaDOS 2.x/3.x \"GAMES.\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpartaImageBuilder disk(c.sector_length, 720);
    disk.AddFile(disk.root(), "A", "COM");
    if (c.version >= 0) disk.SetByte(1, 32, static_cast<std::uint8_t>(c.version));
    for (int i = 0; i < 8; ++i) disk.SetByte(1, 22 + i, static_cast<std::uint8_t>(c.volume[static_cast<std::size_t>(i)]));
    EXPECT_EQ(Examine(disk.Disk()).name, c.name);
  }
}

TEST(FileSystemNames, SpartaDosTellsItsCountsAndTheRootDirectorysDate) {
  SpartaImageBuilder disk(128, 720);
  disk.SetWord(1, 13, 600);
  // The root header's date: 26 March 2025, 16:10:57.
  const int header = disk.DirectorySector(disk.root(), 0);
  const std::uint8_t date[] = {26, 3, 25, 16, 10, 57};
  for (int i = 0; i < 6; ++i) disk.SetByte(header, 17 + i, date[i]);
  const Told told = Examine(disk.Disk());
  EXPECT_EQ(told.facts.variant, FileSystemVariant::kSparta2);
  EXPECT_EQ(told.facts.volume_name, "TESTDISK");
  EXPECT_TRUE(told.facts.sector_counts);
  EXPECT_EQ(told.facts.used_sectors, 120);
  EXPECT_EQ(told.facts.free_sectors, 600);
  EXPECT_EQ(IsoDateText(told.facts.volume_date, true), "2025-03-26 16:10");

  // A header without a date keeps none.
  for (int i = 0; i < 6; ++i) disk.SetByte(header, 17 + i, 0);
  EXPECT_FALSE(Examine(disk.Disk()).facts.volume_date.present);
}

TEST(FileSystemNames, OtherFileSystemsKeepTheirNamesAndTellTheirCounts) {
  const Told dos3 = Examine(testing::Dos3ImageBuilder(720).File("A", "COM").Disk());
  EXPECT_EQ(dos3.name, "DOS 3");
  EXPECT_TRUE(dos3.facts.sector_counts);
  // 87 clusters of 8 sectors; the file holds one.
  EXPECT_EQ(dos3.facts.used_sectors + dos3.facts.free_sectors, 87 * 8);
  EXPECT_EQ(Examine(testing::LiteDosImageBuilder::VariantA(1)
                        .Entry(361, 0, testing::LiteDosImageBuilder::kFile, "A")
                        .Disk())
                .name,
            "LiteDOS");
  EXPECT_EQ(Examine(testing::DosXeImageBuilder(128, 720)
                        .File(testing::DosXeImageBuilder::kRoot, "A", "")
                        .Disk())
                .name,
            "DOS XE");
}

TEST(FileSystemNames, DatesAreWrittenInIsoForm) {
  EntryDate date;
  EXPECT_EQ(IsoDateText(date, true), "");
  date.present = true;
  date.day = 5;
  date.month = 11;
  date.year = 87;
  date.hour = 9;
  date.minute = 3;
  EXPECT_EQ(IsoDateText(date, true), "1987-11-05 09:03");
  EXPECT_EQ(IsoDateText(date, false), "1987-11-05");
  date.year = 0;
  EXPECT_EQ(IsoDateText(date, false), "2000-11-05");
  date.year = 77;
  EXPECT_EQ(IsoDateText(date, false), "2077-11-05");
  date.year = 105;  // DOS XE counts seven bits from 1900
  EXPECT_EQ(IsoDateText(date, false), "2005-11-05");
  date.day = 0;  // never written
  EXPECT_EQ(IsoDateText(date, true), "");
}

}  // namespace
}  // namespace brenvik
