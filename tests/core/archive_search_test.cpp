// Searches over folders that hold gzip files and zip and 7z archives: every
// disk image inside is one image of the search, named ARCHIVE/inner/path.
#include <gtest/gtest.h>

#include "core/search/folder_search.h"
#include "tests/helpers/archive_writer.h"
#include "tests/helpers/dcm_writer.h"
#include "tests/helpers/disk_image_builder.h"
#include "tests/helpers/recording_boxes.h"
#include "tests/helpers/temp_folder.h"

namespace brenvik {
namespace {

using testing::ArchiveFile;
using testing::Bytes;
using testing::DiskImageBuilder;
using Lines = std::vector<std::string>;

Bytes AtrWith(const std::string& name) {
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  disk.RootFile("DOS", "SYS").RootFile(name, "COM");
  return disk.Atr();
}

// A zip of ONE.ATR and TWO.ATR cut just after the start of TWO.ATR's data.
Bytes CutZip() {
  const Bytes one = AtrWith("ZAXXON");
  const Bytes zip = testing::ZipArchive({{"ONE.ATR", one}, {"TWO.ATR", AtrWith("OTHER")}});
  const std::size_t first_entry = testing::ZipArchive({{"ONE.ATR", one}}).size();
  // The second local header follows the first entry; its name and extra
  // fields end where its data begins.
  for (std::size_t at = 4; at + 30 <= zip.size() && at < first_entry; ++at) {
    if (zip[at] == 'P' && zip[at + 1] == 'K' && zip[at + 2] == 3 && zip[at + 3] == 4) {
      const std::size_t data =
          at + 30 + zip[at + 26] + 256u * zip[at + 27] + zip[at + 28] + 256u * zip[at + 29];
      return Bytes(zip.begin(), zip.begin() + static_cast<std::ptrdiff_t>(data + 2));
    }
  }
  ADD_FAILURE() << "no second entry";
  return zip;
}

class ArchiveSearchTest : public ::testing::Test {
 protected:
  ArchiveSearchTest() {
    language.INITSPRACHEN();
    language.SetSPRACHE("en");
    language.SPRACHEWAEHLEN();
  }

  void Search(const std::string& search_text) {
    search = SearchFolder(images.Folder(), search_text, language, boxes);
  }

  testing::TempFolder images;
  Language language;
  testing::RecordingBoxes boxes;
  FolderSearchResult search;
};

TEST_F(ArchiveSearchTest, ImagesInsideArchivesAreSearchedInListOrder) {
  DiskImageBuilder golf = DiskImageBuilder::SingleDensity();
  golf.RootFile("GOLF", "COM");
  images.Write("GAMES.ZIP", testing::ZipArchive({
                                {"ACTION/ZAXXON.ATR", AtrWith("ZAXXON")},
                                {"README.TXT", Bytes(100, 'r')},
                                {"SPORTS/GOLF.XFD", golf.Xfd()},
                            }));
  images.Write("PLAIN.ATR", AtrWith("ZAXXON"));
  images.Write("zaxxon.atr.gz", testing::GzipFile({"", AtrWith("ZAXXON")}));
  images.Write("BROKEN.ZIP", CutZip());
  images.Write("LOCKED.ZIP", testing::ZipArchive({{"SECRET.ATR", AtrWith("ZAXXON")}}, "pass"));
  images.Write("TEXTS.ZIP", testing::ZipArchive({{"README.TXT", Bytes(100, 'r')}}));
  images.Write("SPARTA.7Z", testing::SevenZipArchive(
                                {{"SD.ATR", DiskImageBuilder::SingleDensity().SpartaMark().Atr()}}));
  images.Write("SUB/MORE.7Z", testing::SevenZipArchive({{"DEEP/ZAXXON.ATR", AtrWith("ZAXXON")}}));

  Search("ZAXXON.COM");
  EXPECT_EQ(search.results.RLISTE,
            (Lines{"", ".../", "PLAIN.ATR    : ZAXXON.COM", "zaxxon.atr.gz: ZAXXON.COM",
                   "BROKEN.ZIP/ONE.ATR: ZAXXON.COM", "GAMES.ZIP/ACTION/ZAXXON.ATR: ZAXXON.COM", "",
                   ".../SUB/", "MORE.7Z/DEEP/ZAXXON.ATR: ZAXXON.COM"}));
  EXPECT_EQ(search.results.ERRLISTE,
            (Lines{"BROKEN.ZIP/TWO.ATR", "LOCKED.ZIP/SECRET.ATR", "TEXTS.ZIP"}));
  EXPECT_EQ(search.results.EXCLISTE, Lines{"SPARTA.7Z/SD.ATR"});
  const std::string folder = images.Folder();
  EXPECT_EQ(boxes.errors, (Lines{folder + "BROKEN.ZIP/TWO.ATR: file damaged or incomplete",
                                  folder + "LOCKED.ZIP/SECRET.ATR: encrypted"}));
  // Every disk searched counts, inside archives too: PLAIN.ATR, the gzip file,
  // ONE.ATR, ZAXXON.ATR and GOLF.XFD of GAMES.ZIP, and MORE.7Z's image.
  EXPECT_EQ(search.IMGCNT, 6);
  EXPECT_EQ(search.FUND, 5);
}

TEST_F(ArchiveSearchTest, OversizedImageInAGzipFileIsNamedTooLarge) {
  images.Write("BOMB.ATZ", testing::GzipFile({"", AtrWith("BOMB"), std::int64_t{65} << 20}));
  Search("*.*");
  EXPECT_EQ(search.results.ERRLISTE, Lines{"BOMB.ATZ"});
  EXPECT_EQ(boxes.errors, Lines{images.Folder() + "BOMB.ATZ: image too large"});
  EXPECT_EQ(search.IMGCNT, 0);
}

// Archives as people make them: a zip from macOS gives no box, a 7z of
// "./" names shows them without it, and an .ATZ in a zip in a 7z is searched.
TEST_F(ArchiveSearchTest, ArchivesFromRealLifeAreSearchedWithoutBoxes) {
  Bytes apple_double = {0x00, 0x05, 0x16, 0x07, 0x00, 0x02, 0x00, 0x00};
  apple_double.resize(300, 0);
  images.Write("MAC.ZIP", testing::ZipArchive({{"__MACOSX/._x.atr", apple_double},
                                               {"x.atr", AtrWith("ZAXXON")},
                                               {"._x.atr", apple_double}}));
  images.Write("DOTS.7Z", testing::SevenZipArchive({{"./d/x.atr", AtrWith("ZAXXON")}}));
  const Bytes inner = testing::ZipArchive({{"G.ATZ", testing::GzipFile({"", AtrWith("ZAXXON")})}});
  images.Write("NEST.7Z", testing::SevenZipArchive({{"IN.ZIP", inner}}));
  Search("ZAXXON.COM");
  EXPECT_EQ(search.results.RLISTE,
            (Lines{"", ".../", "DOTS.7Z/d/x.atr: ZAXXON.COM", "MAC.ZIP/x.atr: ZAXXON.COM",
                   "NEST.7Z/IN.ZIP/G.ATZ: ZAXXON.COM"}));
  EXPECT_EQ(boxes.errors, Lines{});
  EXPECT_EQ(search.results.ERRLISTE, Lines{});
  EXPECT_EQ(search.IMGCNT, 3);
}

// A zip of thousands of small images is searched whole: each one counts.
TEST_F(ArchiveSearchTest, AZipOfThousandsOfImagesIsSearchedWhole) {
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  disk.RootFile("TINY", "COM");
  const Bytes dcm = testing::EncodeDcm(disk.SectorData(), testing::DcmDensity::kSingle, 720);
  std::vector<ArchiveFile> files;
  for (int i = 0; i < 4000; ++i) files.push_back({std::to_string(i) + ".DCM", dcm});
  images.Write("MANY.ZIP", testing::ZipArchive(files));
  Search("TINY.COM");
  EXPECT_EQ(search.IMGCNT, 4000);
  EXPECT_EQ(search.FUND, 4000);
  EXPECT_EQ(boxes.errors, Lines{});
  EXPECT_EQ(search.results.RLISTE.back(), "MANY.ZIP/3999.DCM: TINY.COM");
}

}  // namespace
}  // namespace brenvik
