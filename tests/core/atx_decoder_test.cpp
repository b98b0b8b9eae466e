#include "core/image/atx_decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/helpers/atx_writer.h"
#include "tests/helpers/disk_contents.h"
#include "tests/helpers/disk_image_builder.h"

namespace brenvik {
namespace {

using testing::AtxDensity;
using testing::AtxSector;
using testing::AtxWriter;
using testing::Bytes;
using testing::DiskImageBuilder;

DecodedImage Decode(const Bytes& file) { return DecodeAtx(file.data(), file.size()); }

Bytes Filled(std::uint8_t value, std::size_t length = 128) { return Bytes(length, value); }

void Put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A full track 0 whose sector N holds bytes of value N.
std::vector<AtxSector> NumberedTrack() {
  std::vector<AtxSector> sectors;
  for (int number = 1; number <= 18; ++number) {
    sectors.push_back({number, 0, Filled(static_cast<std::uint8_t>(number))});
  }
  return sectors;
}

TEST(AtxDecoder, RecognisesTheMagic) {
  const Bytes atx = AtxWriter(AtxDensity::kSingle).Build();
  EXPECT_TRUE(LooksLikeAtx(atx.data(), atx.size()));
  const Bytes other = {'A', 'T', '8', 'Y'};
  EXPECT_FALSE(LooksLikeAtx(other.data(), other.size()));
  EXPECT_FALSE(LooksLikeAtx(atx.data(), 3));
}

// Built DOS 2 disks stored track by track, sectors interleaved, decode to the
// same sectors.
TEST(AtxDecoder, EncodedDiskDecodesToTheSameSectors) {
  struct Case { AtxDensity density; int length; int sectors; };
  const Case cases[] = {{AtxDensity::kSingle, 128, 720},
                        {AtxDensity::kEnhanced, 128, 1040},
                        {AtxDensity::kDouble, 256, 720}};
  for (const Case& c : cases) {
    DiskImageBuilder disk(c.length, c.sectors, c.length == 256);
    disk.RootFile("DOS", "SYS").RootFile("GAME", "BAS").SubDirectory(361, "UTILS", 400).File(400, "COPY", "COM");
    for (int n = 1; n <= c.sectors; n += 37) disk.SetByte(n, n % 128, static_cast<std::uint8_t>(n));
    disk.SetByte(c.sectors, c.length - 1, 0xAB);

    const DecodedImage image = Decode(testing::EncodeAtx(disk.SectorData(), c.density));
    ASSERT_NE(image.disk, nullptr);
    EXPECT_EQ(image.problem, ImageProblem::kNone);
    EXPECT_EQ(image.disk->geometry().sector_length, c.length);
    EXPECT_EQ(image.disk->geometry().sector_count, c.sectors);
    EXPECT_EQ(image.disk->geometry().short_boot_sectors, c.length == 256);
    EXPECT_EQ(testing::AllSectorContents(*image.disk), disk.SectorData()) << c.sectors;
  }
}

// Copy-protected tracks: several headers with one number.
TEST(AtxDecoder, DuplicateSectorTakesFirstGoodCopyThenFirstWithData) {
  struct Case { const char* what; std::vector<AtxSector> copies; std::uint8_t expected; };
  const Case cases[] = {
      {"first good copy", {{5, 0, Filled(0xA1)}, {5, 0, Filled(0xA2)}}, 0xA1},
      {"good copy after a CRC error", {{5, 0x08, Filled(0xA1)}, {5, 0, Filled(0xA2)}, {5, 0, Filled(0xA3)}}, 0xA2},
      {"only CRC errors: the first", {{5, 0x08, Filled(0xA1)}, {5, 0x08, Filled(0xA2)}}, 0xA1},
      {"no data first", {{5, 0x10, {}}, {5, 0x08, Filled(0xA2)}, {5, 0x08, Filled(0xA3)}}, 0xA2},
      {"deleted or long marks do not matter", {{5, 0x24, Filled(0xA1)}, {5, 0, Filled(0xA2)}}, 0xA1},
  };
  for (const Case& c : cases) {
    std::vector<AtxSector> track = {{4, 0, Filled(4)}};
    track.insert(track.end(), c.copies.begin(), c.copies.end());
    track.push_back({6, 0, Filled(6)});
    const DecodedImage image = Decode(AtxWriter(AtxDensity::kSingle).Track(0, track).Build());
    ASSERT_NE(image.disk, nullptr) << c.what;
    EXPECT_EQ(image.problem, ImageProblem::kNone) << c.what;
    EXPECT_EQ(testing::SectorContents(*image.disk, 5), Filled(c.expected)) << c.what;
    EXPECT_EQ(testing::SectorContents(*image.disk, 4), Filled(4)) << c.what;
    EXPECT_EQ(testing::SectorContents(*image.disk, 6), Filled(6)) << c.what;
  }
}

// Sectors without data read as unreadable; they are part of the original
// disk, not damage of the file. Weak sectors read normally.
TEST(AtxDecoder, SectorsWithoutDataAreUnreadable) {
  AtxSector weak{3, 0x08, Filled(3)};
  weak.weak_offset = 20;
  std::vector<AtxSector> track1 = {{1, 0, Filled(0x11)},
                                   {2, 0x10, {}},   // record not found
                                   weak,
                                   {19, 0, Filled(0x19)},  // no such number on the disk
                                   {0, 0, Filled(0x10)}};
  // Track 0 is not in the file at all; side 1 and track 40 are not part of the image.
  std::vector<AtxSector> other_side = {{4, 0, Filled(0x44)}};
  const Bytes file = AtxWriter(AtxDensity::kSingle)
                         .Track(1, track1)
                         .Track(1, other_side, 1)
                         .Track(40, NumberedTrack())
                         .Build();
  const DecodedImage image = Decode(file);
  ASSERT_NE(image.disk, nullptr);
  EXPECT_EQ(image.problem, ImageProblem::kNone);
  Disk& disk = *image.disk;
  EXPECT_EQ(disk.geometry().sector_count, 720);
  EXPECT_EQ(testing::SectorContents(disk, 19), Filled(0x11));
  EXPECT_TRUE(testing::SectorContents(disk, 20).empty());
  EXPECT_EQ(testing::SectorContents(disk, 21), Filled(3));
  EXPECT_TRUE(testing::SectorContents(disk, 22).empty());
  EXPECT_TRUE(testing::SectorContents(disk, 36).empty());
  EXPECT_TRUE(testing::SectorContents(disk, 37).empty());
  EXPECT_TRUE(testing::SectorContents(disk, 1).empty());
  EXPECT_TRUE(testing::SectorContents(disk, 720).empty());
}

// Damage in a file of tracks 0 and 1: what is still sound is read, and the
// disk is marked damaged.
TEST(AtxDecoder, DamagedRecordsKeepTheSoundSectors) {
  const Bytes sound = AtxWriter(AtxDensity::kSingle)
                          .Track(0, NumberedTrack())
                          .Track(1, NumberedTrack())
                          .Build();
  const std::size_t first = AtxWriter::kFirstRecord;
  const std::size_t second = first + (sound.size() - first) / 2;
  const std::size_t list = first + AtxWriter::kTrackHeaderSize;
  const std::size_t entry = AtxWriter::kFirstSectorEntry;

  struct Case {
    const char* what;
    Bytes file;
    bool sector1;   // track 0, sector 1 readable
    bool sector2;   // track 0, sector 2 readable
    bool sector19;  // track 1, sector 1 readable
  };
  std::vector<Case> cases;
  auto damaged = [&](const char* what, auto change, bool s1, bool s2, bool s19) {
    Bytes file = sound;
    change(file);
    cases.push_back({what, file, s1, s2, s19});
  };
  damaged("record length under 8", [&](Bytes& f) { Put32(f, second, 5); }, true, true, false);
  damaged("record past the end of the file", [&](Bytes& f) { Put32(f, second, 100000); }, true, true, true);
  damaged("file cut inside the second record", [&](Bytes& f) { f.resize(f.size() - 200); }, true, true, true);
  damaged("file cut inside a record header", [&](Bytes& f) { f.resize(second + 5); }, true, true, false);
  damaged("sector list past the record", [&](Bytes& f) { Put32(f, list, 100000); }, false, false, true);
  damaged("chunk shorter than its header", [&](Bytes& f) { Put32(f, list, 5); }, false, false, true);
  damaged("first chunk past the record", [&](Bytes& f) { Put32(f, first + 20, 100000); }, false, false, true);
  damaged("first chunk inside the track header", [&](Bytes& f) { Put32(f, first + 20, 4); }, false, false, true);
  damaged("sector data past the record", [&](Bytes& f) { Put32(f, entry + 8 + 4, 5000); }, true, false, true);
  damaged("more headers than the list holds", [&](Bytes& f) { f[first + 10] = 19; }, true, true, true);
  damaged("second record for track 0", [&](Bytes& f) { f[second + 8] = 0; }, true, true, false);

  for (const Case& c : cases) {
    const DecodedImage image = Decode(c.file);
    EXPECT_EQ(image.problem, ImageProblem::kDamaged) << c.what;
    ASSERT_NE(image.disk, nullptr) << c.what;
    EXPECT_EQ(testing::SectorContents(*image.disk, 1) == Filled(1), c.sector1) << c.what;
    EXPECT_EQ(testing::SectorContents(*image.disk, 2) == Filled(2), c.sector2) << c.what;
    EXPECT_EQ(testing::SectorContents(*image.disk, 19) == Filled(1), c.sector19) << c.what;
  }
}

TEST(AtxDecoder, UnusableFileGivesNoDisk) {
  const Bytes sound = AtxWriter(AtxDensity::kSingle).Track(0, NumberedTrack()).Build();
  struct Case { const char* what; Bytes file; };
  std::vector<Case> cases;
  Bytes file = sound;
  Put32(file, 28, 40);
  cases.push_back({"first record inside the header", file});
  file = sound;
  Put32(file, 28, static_cast<std::uint32_t>(sound.size() + 1));
  cases.push_back({"first record past the end", file});
  file = sound;
  file[18] = 3;
  cases.push_back({"unknown density", file});
  cases.push_back({"header only", AtxWriter(AtxDensity::kSingle).Build()});
  cases.push_back({"short header", Bytes(sound.begin(), sound.begin() + 40)});
  cases.push_back({"no sector with data", AtxWriter(AtxDensity::kSingle).Track(0, {{1, 0x10, {}}}).Build()});

  for (const Case& c : cases) {
    const DecodedImage image = Decode(c.file);
    EXPECT_EQ(image.disk, nullptr) << c.what;
    EXPECT_EQ(image.problem, ImageProblem::kDamaged) << c.what;
  }
}

// A file cut anywhere: the decode stays inside the bytes it was given, and
// every sector it can read holds the right bytes.
TEST(AtxDecoder, CutOffFileGivesOnlyCorrectSectors) {
  const Bytes file = AtxWriter(AtxDensity::kDouble)
                         .Track(0, {{1, 0, Filled(1, 256)}, {2, 0, Filled(2, 256)}, {1, 0, Filled(9, 256)}})
                         .Track(1, {{1, 0x08, Filled(19, 256)}, {18, 0, Filled(36, 256)}})
                         .Build();
  for (std::size_t size = 0; size <= file.size(); ++size) {
    const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
    const DecodedImage image = Decode(cut);
    if (size == file.size()) {
      EXPECT_EQ(image.problem, ImageProblem::kNone);
    }
    if (!image.disk) continue;
    for (std::int64_t n : {1, 2, 19, 36}) {
      const Bytes sector = testing::SectorContents(*image.disk, n);
      const std::size_t length = n <= 3 ? 128 : 256;
      if (!sector.empty()) {
        EXPECT_EQ(sector, Filled(static_cast<std::uint8_t>(n), length)) << size;
      }
    }
  }
}

}  // namespace
}  // namespace brenvik
