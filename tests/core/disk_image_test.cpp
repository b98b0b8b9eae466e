#include "core/disk_image.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/file_names.h"
#include "core/text_helpers.h"
#include "tests/helpers/disk_image_builder.h"
#include "tests/helpers/recording_window.h"
#include "tests/helpers/temp_folder.h"

namespace brenvik {
namespace {

using testing::Bytes;
using testing::DiskImageBuilder;

class DiskImageTest : public ::testing::Test {
 protected:
  DiskImageTest() {
    language.INITSPRACHEN();
    language.SetSPRACHE("en");
    language.SPRACHEWAEHLEN();
  }

  // Writes NAME into the folder and runs the format check on it.
  bool Check(const std::string& name, const Bytes& bytes) {
    folder.Write(name, bytes);
    return loader.SEKFORMAT(Label(), name, errors, window, language);
  }

  std::string Label() const {
    const std::string f = folder.Folder();
    return f.substr(0, f.size() - 1);
  }
  std::string CopyPath() const { return BytesFromPath(folder.path() / "atari.tmp"); }

  Language language;
  testing::TempFolder folder;
  testing::RecordingWindow window;
  DiskImageLoader loader;
  std::vector<std::string> errors;
};

Bytes Filled(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

TEST_F(DiskImageTest, XfdGeometryComesFromTheFileSize) {
  struct Case { std::size_t size; std::int64_t sector_length; std::int64_t sectors; };
  const Case cases[] = {{92160, 128, 720}, {133120, 128, 1040}, {184320, 256, 720}, {368640, 256, 1440}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Check("DISK.xfd", Bytes(c.size))) << c.size;
    EXPECT_EQ(loader.state().SEK_LN, c.sector_length);
    EXPECT_EQ(loader.state().SEK_MAX, c.sectors);
    EXPECT_EQ(loader.state().DD, c.sector_length == 256);
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(DiskImageTest, RejectedImagesGoOnTheErrorList) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool message;  // ERRMSG 2 box expected
  };
  Bytes twice_other = testing::AtrHeader(92160 * 3, 128);
  twice_other.resize(16 + 92160);
  Bytes zero_sector_length = testing::AtrHeader(92160, 0);
  zero_sector_length.resize(16 + 92160);
  Bytes no_mark = Filled(92176);
  no_mark[0] = 0x95;
  const Case cases[] = {
      {"ODD.XFD", Bytes(92176), false},
      {"MORE.ATR", twice_other, false},
      {"ZERO.ATR", zero_sector_length, false},
      {"TINY.ATR", Bytes{0x96, 0x02, 0x00}, false},
      {"EMPTY.ATR", Bytes{}, false},
      {"NOMARK.ATR", no_mark, true},
  };
  for (const Case& c : cases) {
    errors.clear();
    window.errors.clear();
    EXPECT_FALSE(Check(c.name, c.bytes)) << c.name;
    EXPECT_EQ(errors, std::vector<std::string>{c.name});
    if (c.message) {
      EXPECT_EQ(window.errors, std::vector<std::string>{Label() + "/" + c.name + ": unknown size"});
    } else {
      EXPECT_TRUE(window.errors.empty()) << c.name;
    }
  }
}

TEST_F(DiskImageTest, AtrHeaderGivesSectorsAndToleratesDoubledCountsAndExtraBytes) {
  ASSERT_TRUE(Check("SD.ATR", DiskImageBuilder::SingleDensity().Atr()));
  EXPECT_EQ(loader.state().SEK_MAX, 720);
  EXPECT_EQ(loader.state().FGROESSE, 92176);

  // Header claims exactly twice the data: half the sectors are taken.
  Bytes doubled = testing::AtrHeader(2 * 92160, 128);
  doubled.resize(16 + 92160);
  ASSERT_TRUE(Check("DOUBLED.ATR", doubled));
  EXPECT_EQ(loader.state().SEK_MAX, 720);

  // A file longer than its header says is accepted.
  Bytes longer = DiskImageBuilder::SingleDensity().Atr();
  longer.resize(longer.size() + 100);
  EXPECT_TRUE(Check("LONGER.ATR", longer));

  // 512-byte sectors are accepted here; the search sets them aside.
  Bytes large_sectors = testing::AtrHeader(512 * 100, 512);
  large_sectors.resize(16 + 512 * 100);
  ASSERT_TRUE(Check("SDX.ATR", large_sectors));
  EXPECT_EQ(loader.state().SEK_LN, 512);
  EXPECT_FALSE(loader.state().DD);
  EXPECT_TRUE(errors.empty());
}

TEST_F(DiskImageTest, CopyDropsTheHeaderAndAShortTail) {
  Bytes atr = testing::AtrHeader(92160, 128);
  const Bytes data = Filled(92160 + 10);  // 10 bytes beyond the last whole block
  atr.insert(atr.end(), data.begin(), data.end());
  ASSERT_TRUE(Check("A.ATR", atr));
  loader.LESEPCFILE(Label(), "A.ATR", CopyPath(), window);
  ASSERT_EQ(loader.state().IOSTA, 0);
  loader.CloseWorkingCopy();
  EXPECT_EQ(testing::ReadFileBytes(CopyPath()), Bytes(data.begin(), data.begin() + 92160));

  // XFD is copied whole; a smaller image after a larger one leaves no old tail.
  const Bytes xfd = Filled(92160);
  ASSERT_TRUE(Check("B.XFD", xfd));
  loader.LESEPCFILE(Label(), "B.XFD", CopyPath(), window);
  loader.CloseWorkingCopy();
  EXPECT_EQ(testing::ReadFileBytes(CopyPath()), xfd);
  EXPECT_TRUE(window.errors.empty());
}

TEST_F(DiskImageTest, LargeImagesAreCopiedInPiecesAndReadBackFromTheCopy) {
  // 16 MiB of 256-byte sectors: more than the copy buffer holds.
  const std::size_t sectors = 65535;
  Bytes atr = testing::AtrHeader(256 * sectors, 256);
  Bytes data = Filled(256 * sectors);
  data[(361 - 1) * 256] = 0x42;
  atr.insert(atr.end(), data.begin(), data.end());
  ASSERT_TRUE(Check("BIG.ATR", atr));
  loader.LESEPCFILE(Label(), "BIG.ATR", CopyPath(), window);
  ASSERT_EQ(loader.state().IOSTA, 0);
  unsigned char sector[128];
  ASSERT_TRUE(loader.ReadSectorStart(361, sector));
  EXPECT_EQ(sector[0], 0x42);
  ASSERT_TRUE(loader.ReadSectorStart(65535, sector));
  EXPECT_FALSE(loader.ReadSectorStart(65536, sector));
  loader.CloseWorkingCopy();
  EXPECT_EQ(std::filesystem::file_size(CopyPath()), 256 * sectors);
}

TEST_F(DiskImageTest, SpartaMarkIsByteSevenOfSectorOne) {
  ASSERT_TRUE(Check("S.ATR", DiskImageBuilder::SingleDensity().SpartaMark().Atr()));
  loader.LESEPCFILE(Label(), "S.ATR", CopyPath(), window);
  EXPECT_TRUE(loader.state().SPARTA);
  ASSERT_TRUE(Check("N.ATR", DiskImageBuilder::SingleDensity().Atr()));
  loader.LESEPCFILE(Label(), "N.ATR", CopyPath(), window);
  EXPECT_FALSE(loader.state().SPARTA);
}

TEST_F(DiskImageTest, DoubleDensityWithShortBootSectorsIsAddressedByItsLayout) {
  for (bool short_boot : {true, false}) {
    DiskImageBuilder disk = DiskImageBuilder::DoubleDensity(short_boot);
    disk.SetByte(1, 0, 0x11).SetByte(3, 0, 0x33).SetByte(4, 0, 0x44).SetByte(361, 0, 0x61);
    ASSERT_TRUE(Check("DD.ATR", disk.Atr()));
    EXPECT_EQ(loader.state().SHORT_BOOT_SECTORS, short_boot);
    loader.LESEPCFILE(Label(), "DD.ATR", CopyPath(), window);
    unsigned char sector[128];
    for (auto [n, value] : {std::pair<int, int>{1, 0x11}, {3, 0x33}, {4, 0x44}, {361, 0x61}}) {
      ASSERT_TRUE(loader.ReadSectorStart(n, sector));
      EXPECT_EQ(sector[0], value) << "sector " << n << (short_boot ? " short" : " full");
    }
    EXPECT_FALSE(loader.ReadSectorStart(0, sector));
    EXPECT_FALSE(loader.ReadSectorStart(721, sector));
  }
}

TEST_F(DiskImageTest, ImageThatCannotBeOpenedIsReportedOnceByTheCopy) {
  EXPECT_TRUE(loader.SEKFORMAT(Label(), "GONE.ATR", errors, window, language));
  EXPECT_GT(loader.state().IOSTA, 0);
  loader.LESEPCFILE(Label(), "GONE.ATR", CopyPath(), window);
  EXPECT_EQ(loader.state().IOSTA, 2);
  EXPECT_EQ(window.errors, std::vector<std::string>{Label() + "/GONE.ATR: I/O-Error #2"});
  EXPECT_TRUE(errors.empty());
}

TEST_F(DiskImageTest, WorkingCopyThatCannotBeCreatedIsReported) {
  ASSERT_TRUE(Check("A.XFD", Bytes(92160)));
  const std::string copy_in_missing_folder = BytesFromPath(folder.path() / "missing" / "atari.tmp");
  loader.LESEPCFILE(Label(), "A.XFD", copy_in_missing_folder, window);
  EXPECT_EQ(loader.state().IOSTA, 2);
  ASSERT_EQ(window.errors.size(), 1u);
  EXPECT_NE(window.errors[0].find("I/O-Error #2"), std::string::npos);
}

TEST_F(DiskImageTest, DeletingTheWorkingCopyIsSilent) {
  ProgramFolders folders{BytesFromPath(folder.path()), BytesFromPath(folder.path())};
  DiskImageLoader::LOESCHETEMP(folders);  // nothing there yet
  folder.Write("atari.tmp", Bytes(16));
  DiskImageLoader::LOESCHETEMP(folders);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "atari.tmp"));
}

}  // namespace
}  // namespace brenvik
