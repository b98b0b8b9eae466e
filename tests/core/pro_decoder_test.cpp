#include "core/image/pro_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "tests/helpers/disk_contents.h"
#include "tests/helpers/disk_image_builder.h"
#include "tests/helpers/pro_writer.h"

namespace brenvik {
namespace {

using testing::Bytes;
using testing::DiskImageBuilder;
using testing::ProWriter;

DecodedImage Decode(const Bytes& file) { return DecodePro(file.data(), file.size()); }

Bytes Filled(std::uint8_t value) { return Bytes(128, value); }

// N sectors, sector K holding bytes of value K.
ProWriter Numbered(char version, int sectors) {
  ProWriter writer(version);
  for (int k = 1; k <= sectors; ++k) writer.Sector(Filled(static_cast<std::uint8_t>(k)));
  return writer;
}

TEST(ProDecoder, HeaderTestNeedsMarkVersionAndExactSize) {
  const Bytes good = Numbered('2', 3).Build();
  struct Case { const char* what; Bytes file; bool pro; };
  Bytes no_mark = good;
  no_mark[2] = 'Q';
  Bytes version_four = good;
  version_four[3] = '4';
  Bytes longer = good;
  longer.push_back(0);
  const Case cases[] = {
      {"version 2", good, true},
      {"version 3", Numbered('3', 720).Build(), true},
      {"no P", no_mark, false},
      {"version 4", version_four, false},
      {"a byte more", longer, false},
      {"a record less", Bytes(good.begin(), good.end() - 140), false},
      {"header cut", Bytes(good.begin(), good.begin() + 10), false},
  };
  for (const Case& c : cases) {
    const auto size = static_cast<std::int64_t>(c.file.size());
    EXPECT_EQ(LooksLikePro(c.file.data(), c.file.size(), size), c.pro) << c.what;
    // Only the head of a file is at hand when its format is chosen.
    EXPECT_EQ(LooksLikePro(c.file.data(), std::min<std::size_t>(c.file.size(), 16), size), c.pro) << c.what;
  }
  EXPECT_FALSE(LooksLikePro(good.data(), good.size(), -1)) << "size unknown";
}

TEST(ProDecoder, EncodedDiskDecodesToTheSameSectors) {
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  disk.RootFile("DOS", "SYS").RootFile("LOADER", "COM").SubDirectory(361, "PICS", 450).File(450, "TITLE", "PIC");
  for (int n = 1; n <= 720; n += 11) disk.SetByte(n, n % 128, static_cast<std::uint8_t>(n));
  for (char version : {'2', '3'}) {
    const DecodedImage image = Decode(testing::EncodePro(disk.SectorData(), version));
    ASSERT_NE(image.disk, nullptr) << version;
    EXPECT_EQ(image.problem, ImageProblem::kNone) << version;
    EXPECT_EQ(image.disk->geometry().sector_length, 128);
    EXPECT_EQ(image.disk->geometry().sector_count, 720);
    EXPECT_EQ(testing::AllSectorContents(*image.disk), disk.SectorData()) << version;
  }
}

// Status bits are active low: bit 4 clear is a missing sector; a CRC error
// (bit 3 clear) or a deleted mark (bit 5 clear) still has data.
TEST(ProDecoder, SectorWithStatusBit4ClearIsUnreadable) {
  for (char version : {'2', '3'}) {
    ProWriter writer(version);
    writer.Sector(Filled(1)).Sector(Filled(2), 0xEF).Sector(Filled(3), 0xF7).Sector(Filled(4), 0xDF);
    const DecodedImage image = Decode(writer.Build());
    ASSERT_NE(image.disk, nullptr);
    EXPECT_EQ(image.problem, ImageProblem::kNone);
    EXPECT_EQ(testing::SectorContents(*image.disk, 1), Filled(1));
    EXPECT_TRUE(testing::SectorContents(*image.disk, 2).empty());
    EXPECT_EQ(testing::SectorContents(*image.disk, 3), Filled(3));
    EXPECT_EQ(testing::SectorContents(*image.disk, 4), Filled(4));
  }
}

// Phantom copies follow the normal sectors; version 2 finds where they start
// from the phantom counts.
TEST(ProDecoder, PhantomCopiesAreNotSectors) {
  for (char version : {'2', '3'}) {
    ProWriter writer = Numbered(version, 720);
    writer.Phantom(3, Filled(0xE1)).Phantom(3, Filled(0xE2)).Phantom(700, Filled(0xE3));
    const DecodedImage image = Decode(writer.Build());
    ASSERT_NE(image.disk, nullptr) << version;
    EXPECT_EQ(image.problem, ImageProblem::kNone) << version;
    EXPECT_EQ(image.disk->geometry().sector_count, 720) << version;
    EXPECT_EQ(testing::SectorContents(*image.disk, 3), Filled(3));
    EXPECT_EQ(testing::SectorContents(*image.disk, 700), Filled(static_cast<std::uint8_t>(700)));
    EXPECT_EQ(testing::SectorContents(*image.disk, 720), Filled(static_cast<std::uint8_t>(720)));
  }
}

TEST(ProDecoder, CountBeyondTheFileKeepsTheRecordsThere) {
  for (char version : {'2', '3'}) {
    const Bytes whole = Numbered(version, 720).Build();
    // 100 records and part of the next one.
    const Bytes cut(whole.begin(), whole.begin() + 16 + 100 * 140 + 70);
    const DecodedImage image = Decode(cut);
    ASSERT_NE(image.disk, nullptr) << version;
    EXPECT_EQ(image.problem, ImageProblem::kDamaged) << version;
    EXPECT_EQ(image.disk->geometry().sector_count, 720) << version;
    EXPECT_EQ(testing::SectorContents(*image.disk, 100), Filled(100));
    EXPECT_TRUE(testing::SectorContents(*image.disk, 101).empty());
    EXPECT_TRUE(testing::SectorContents(*image.disk, 720).empty());
  }
}

TEST(ProDecoder, InconsistentHeadersAreDamage) {
  struct Case { const char* what; Bytes file; bool disk; };
  std::vector<Case> cases;
  Bytes file = Numbered('3', 10).Phantom(2, Filled(0xEE)).Build();
  file[16 + 140 + 6] = 2;  // sector 2 names phantom 2 of 1
  cases.push_back({"phantom index beyond the records", file, true});
  file = Numbered('3', 10).Build();
  file[7] = 11;
  cases.push_back({"more normal sectors than records", file, true});
  file = Numbered('2', 10).Build();
  file[16 + 5] = 3;  // sector 1 claims phantoms the count has no room for
  cases.push_back({"phantom counts beyond the record count", file, true});
  file = Numbered('3', 10).Build();
  file[6] = 0;
  file[7] = 0;
  cases.push_back({"no normal sectors", file, false});
  file = Numbered('2', 1).Build();
  file.resize(16);
  cases.push_back({"header only", file, false});
  cases.push_back({"short header", Bytes{0x00, 0x01, 'P', '2'}, false});

  for (const Case& c : cases) {
    const DecodedImage image = Decode(c.file);
    EXPECT_EQ(image.problem, ImageProblem::kDamaged) << c.what;
    EXPECT_EQ(image.disk != nullptr, c.disk) << c.what;
    if (image.disk) {
      EXPECT_EQ(testing::SectorContents(*image.disk, 1), Filled(1)) << c.what;
    }
  }
}

}  // namespace
}  // namespace brenvik
