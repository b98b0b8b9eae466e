// Copies and the catalogue, from the index's digests: the same disk in every
// container and format, the same file under other names on other file
// systems, the other copies of one file, and the catalogue's CSV.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/image/memory_disk.h"
#include "core/index/catalog.h"
#include "core/index/content_hash.h"
#include "core/index/image_hashes.h"
#include "core/index/duplicates.h"
#include "core/index/indexed_search.h"
#include "core/search/error_box.h"
#include "core/text/file_names.h"
#include "tests/helpers/archive_writer.h"
#include "tests/helpers/dcm_writer.h"
#include "tests/helpers/disk_image_builder.h"
#include "tests/helpers/dos3_image_builder.h"
#include "tests/helpers/temp_folder.h"

namespace brenvik {
namespace {

using testing::Bytes;
using testing::DiskImageBuilder;
using testing::TempFolder;

class NoBoxes : public ErrorBox {
 public:
  void ShowErrorAndWait(const std::string&, const std::string&) override {}
};

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A disk of two files: GAME.COM holding GAME and NOTE.TXT holding NOTE.
DiskImageBuilder TwoFiles(const Bytes& game, const Bytes& note) {
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  disk.StoredFile(361, "GAME", "COM", 0x42, 10, game).StoredFile(361, "NOTE", "TXT", 0x42, 100, note);
  return disk;
}

Bytes Dos3Atr(const std::string& name, const Bytes& content) {
  testing::Dos3ImageBuilder disk(720);
  disk.StoredFile(name, "BIN", content, {3});
  Bytes atr = testing::AtrHeader(static_cast<std::int64_t>(disk.data().size()), 128);
  atr.insert(atr.end(), disk.data().begin(), disk.data().end());
  return atr;
}

class IndexDuplicatesTest : public ::testing::Test {
 protected:
  IndexDuplicatesTest() {
    options.database_path = BytesFromPath(cache.path() / "index.sqlite");
    language.INITSPRACHEN();
    language.SetSPRACHE("en");
    language.SPRACHEWAEHLEN();
  }

  void Refresh(const std::string& top) {
    NoBoxes boxes;
    IndexUse use;
    ASSERT_TRUE(RefreshIndex(top, language, boxes, options, &use)) << use.notice;
  }

  TempFolder tree;
  TempFolder cache;
  IndexOptions options;
  Language language;
};

std::vector<std::string> Paths(const std::vector<ImagePlace>& places) {
  std::vector<std::string> paths;
  for (const ImagePlace& place : places) paths.push_back(place.Path());
  return paths;
}

std::vector<std::string> Paths(const std::vector<EntryPlace>& places) {
  std::vector<std::string> paths;
  for (const EntryPlace& place : places) paths.push_back(place.image.Path() + ": " + place.atari_path);
  return paths;
}

// A disk's digest is the SHA-1 of its shape (sector length, short boot
// sectors) and of every sector in turn, each a mark (read or not) and, when
// read, its bytes: digests kept by the index stay comparable with new ones.
TEST(DiskDigestTest, CoversTheShapeAndEverySectorWithItsMark) {
  DiskGeometry geometry;
  geometry.sector_length = 256;
  geometry.sector_count = 600;  // more than one piece of hashed bytes
  geometry.short_boot_sectors = true;
  std::vector<unsigned char> data(3 * 128 + 597 * 256);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7 + i / 256);
  std::vector<bool> missing(600, false);
  missing[4] = true;  // sector 5
  missing[599] = true;
  MemoryDisk disk(geometry, data, missing);

  std::string expected_bytes = {'\x01', '\x00', '\x01'};
  std::size_t offset = 0;
  for (std::int64_t n = 1; n <= geometry.sector_count; ++n) {
    const std::size_t length = n <= 3 ? 128 : 256;
    const bool present = !missing[static_cast<std::size_t>(n - 1)];
    expected_bytes.push_back(present ? '\x01' : '\x00');
    if (present) expected_bytes.append(reinterpret_cast<const char*>(&data[offset]), length);
    offset += length;
  }
  ContentHasher hasher;
  ContentHash expected;
  hasher.Start();
  hasher.Add(expected_bytes.data(), expected_bytes.size());
  ASSERT_TRUE(hasher.Finish(expected));

  const DiskHash hash = HashDisk(disk, hasher);
  ASSERT_TRUE(hash.present);
  EXPECT_EQ(HashText(hash.hash), HashText(expected));
  EXPECT_EQ(hash.bytes, static_cast<std::int64_t>(data.size()));
}

TEST_F(IndexDuplicatesTest, TheSameDiskInAnyContainerOrFormatIsOneDisk) {
  const Bytes game(5000, 0x47);
  const DiskImageBuilder disk = TwoFiles(game, Text("note"));
  tree.Write("A.ATR", disk.Atr());
  tree.Write("sub/A.XFD", disk.Xfd());
  tree.Write("sub/A.DCM", testing::EncodeDcm(disk.SectorData(), testing::DcmDensity::kSingle, 400));
  tree.Write("sub/PACK.ZIP", testing::ZipArchive({{"in/A.ATR", disk.Atr()}}));
  tree.Write("sub/A.ATR.GZ", testing::GzipFile({"A.ATR", disk.Atr()}));
  // One byte differs: another disk; a bigger one wastes more.
  tree.Write("B.ATR", TwoFiles(game, Text("Note")).Atr());
  const DiskImageBuilder big = [] {
    DiskImageBuilder d = DiskImageBuilder::EnhancedDensity();
    d.RootFile("BIG", "DAT");
    return d;
  }();
  tree.Write("big/1.ATR", big.Atr());
  tree.Write("big/2.ATR", big.Atr());
  Refresh(tree.Folder());

  Duplicates found;
  std::string notice;
  ASSERT_TRUE(FindDuplicates(options, tree.Folder(), found, &notice)) << notice;
  ASSERT_EQ(found.disks.size(), 2u);
  EXPECT_EQ(found.disks[1].bytes, 1040 * 128);
  EXPECT_EQ(found.disks[1].Waste(), 1040 * 128);
  const DiskCopies& same = found.disks[0];
  EXPECT_EQ(same.bytes, 720 * 128);
  EXPECT_EQ(same.Waste(), 4 * 720 * 128);
  const std::string root = tree.Folder();
  EXPECT_EQ(Paths(same.copies),
            (std::vector<std::string>{root + "A.ATR", root + "sub/A.ATR.GZ", root + "sub/A.DCM",
                                      root + "sub/A.XFD", root + "sub/PACK.ZIP/in/A.ATR"}));
  EXPECT_EQ(same.formats, (std::vector<std::string>{"ATR", "ATR", "DCM", "XFD", "ATR"}));

  // GAME.COM is on six disks (five copies of A and B); NOTE.TXT on five.
  ASSERT_EQ(found.files.size(), 2u);
  EXPECT_EQ(found.files[0].length, 5000);
  EXPECT_EQ(found.files[0].copies.size(), 6u);
  EXPECT_EQ(found.files[1].length, 4);
  EXPECT_EQ(found.files[1].copies.size(), 5u);
  // Below a sub-folder only its copies count.
  ASSERT_TRUE(FindDuplicates(options, root + "big/", found, &notice));
  EXPECT_EQ(found.disks.size(), 1u);
  EXPECT_EQ(found.files.size(), 0u);
}

TEST_F(IndexDuplicatesTest, TheSameFileUnderAnyNameOnAnyFileSystemIsOneFile) {
  const Bytes content = Text(std::string(700, 'p') + "payload");
  DiskImageBuilder with_dirs = DiskImageBuilder::SingleDensity();
  with_dirs.SubDirectory(361, "TOOLS", 400);
  with_dirs.StoredFile(400, "PAYLOAD", "OBJ", 0x42, 20, content)
      .StoredFile(400, "EMPTY", "", 0x42, 30, Bytes())
      .StoredFile(400, "OTHER", "", 0x42, 40, Bytes());
  tree.Write("A.ATR", TwoFiles(content, Text("x")).Atr());
  tree.Write("B.ATR", with_dirs.Atr());
  tree.Write("C.ATR", Dos3Atr("COPY", content));
  // A chain that breaks halfway is no copy: sector 12 of the file says file 5.
  DiskImageBuilder broken = TwoFiles(content, Text("y"));
  broken.SetByte(12, 125, 5 << 2);
  tree.Write("D.ATR", broken.Atr());
  Refresh(tree.Folder());

  Duplicates found;
  std::string notice;
  ASSERT_TRUE(FindDuplicates(options, tree.Folder(), found, &notice)) << notice;
  ASSERT_EQ(found.files.size(), 1u);  // empty files are no waste
  const std::string root = tree.Folder();
  EXPECT_EQ(Paths(found.files[0].copies),
            (std::vector<std::string>{root + "A.ATR: GAME.COM", root + "B.ATR: TOOLS/PAYLOAD.OBJ",
                                      root + "C.ATR: COPY.BIN"}));
  EXPECT_EQ(found.files[0].Waste(), 2 * static_cast<std::int64_t>(content.size()));

  // The other copies of one of them: the rest, wherever they are.
  const std::vector<EntryPlace> others =
      OtherCopies(options, {root, "B.ATR", ""}, 1, &notice);
  EXPECT_EQ(Paths(others),
            (std::vector<std::string>{root + "A.ATR: GAME.COM", root + "C.ATR: COPY.BIN"}));
  EXPECT_EQ(others[1].entry_index, 0u);
  // None for a directory, a broken file, or an image the index does not hold.
  EXPECT_TRUE(OtherCopies(options, {root, "B.ATR", ""}, 0, &notice).empty());
  EXPECT_TRUE(OtherCopies(options, {root, "D.ATR", ""}, 0, &notice).empty());
  EXPECT_TRUE(OtherCopies(options, {root, "X.ATR", ""}, 0, &notice).empty());
}

TEST_F(IndexDuplicatesTest, AHardLinkIsTheSameFileNotACopy) {
  const Bytes content = Text(std::string(300, 'h') + "linked");
  tree.Write("A.ATR", TwoFiles(content, Text("x")).Atr());
  tree.Write("B.ATR", TwoFiles(content, Text("y")).Atr());
  std::filesystem::create_hard_link(tree.path() / "A.ATR", tree.path() / "LINK.ATR");
  std::filesystem::create_directories(tree.path() / "sub");
  std::filesystem::create_hard_link(tree.path() / "A.ATR", tree.path() / "sub" / "LINK2.ATR");
  Refresh(tree.Folder());
  const std::string root = tree.Folder();

  Duplicates found;
  std::string notice;
  ASSERT_TRUE(FindDuplicates(options, root, found, &notice)) << notice;
  // The disk of A under three names is one disk; B's differs in its second file.
  EXPECT_TRUE(found.disks.empty());
  ASSERT_EQ(found.files.size(), 1u);
  EXPECT_EQ(Paths(found.files[0].copies),
            (std::vector<std::string>{root + "A.ATR: GAME.COM", root + "B.ATR: GAME.COM"}));
  EXPECT_EQ(Paths(found.files[0].links), (std::vector<std::string>{
                                             root + "LINK.ATR: GAME.COM",
                                             root + "sub/LINK2.ATR: GAME.COM"}));
  EXPECT_EQ(found.files[0].Waste(), static_cast<std::int64_t>(content.size()));
  // Only hard links of one file: no copies at all.
  std::filesystem::remove(tree.path() / "B.ATR");
  Refresh(root);
  ASSERT_TRUE(FindDuplicates(options, root, found, &notice)) << notice;
  EXPECT_TRUE(found.files.empty());
  // The other copies of a file are not its own names.
  EXPECT_TRUE(OtherCopies(options, {root, "LINK.ATR", ""}, 0, &notice).empty());
}

TEST_F(IndexDuplicatesTest, TheCatalogueHasARowForEveryEntryInSearchOrder) {
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  disk.StoredFile(361, "ABC", "", 0x42, 10, Text("abc")).SubDirectory(361, "TOOLS", 400);
  disk.File(400, "EDIT", "COM");
  tree.Write("A.ATR", disk.Atr());
  tree.Write("odd, \"name\"\xFF\n/B.ZIP", testing::ZipArchive({{"in/B.XFD", disk.Xfd()}}));
  tree.Write("BOOT.ATR", DiskImageBuilder::SingleDensity().Atr());  // no file system: no rows
  Refresh(tree.Folder());

  std::vector<std::string> lines;
  std::string notice;
  ASSERT_TRUE(WriteCatalog(options, tree.Folder(),
                           [&lines](const std::string& line) { lines.push_back(line); }, &notice));
  const std::string a = tree.Folder() + "A.ATR";
  const std::string b = "\"" + tree.Folder() + "odd, \"\"name\"\"\\xFF\\n/B.ZIP\"";
  // EDIT.COM points at sector 4 of a blank disk: an empty file. A directory has no digest.
  const std::string abc_sha1 = "a9993e364706816aba3e25717850c26c9cd0d89d";
  const std::string empty_sha1 = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "image path,member path,path inside the image,name,kind,size,size unit,"
                       "file system,format,content hash",
                       a + ",,,ABC,file,1,sectors,MyDOS,ATR," + abc_sha1,
                       a + ",,,TOOLS,dir,8,sectors,MyDOS,ATR,",
                       a + ",,TOOLS,EDIT.COM,file,1,sectors,MyDOS,ATR," + empty_sha1,
                       b + ",in/B.XFD,,ABC,file,1,sectors,MyDOS,XFD," + abc_sha1,
                       b + ",in/B.XFD,,TOOLS,dir,8,sectors,MyDOS,XFD,",
                       b + ",in/B.XFD,TOOLS,EDIT.COM,file,1,sectors,MyDOS,XFD," + empty_sha1,
                   }));
}

// The catalogue names each entry alone, as brenvik-get takes it, and writes
// no cell that a spreadsheet would run as a formula.
TEST_F(IndexDuplicatesTest, TheCatalogueNamesEveryEntryAloneAndNoCellAsAFormula) {
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  disk.StoredFile(361, "DOS", "SYS", 0x42, 10, Text("one")).StoredFile(361, "DOS", "SYS", 0x42, 20, Text("two"));
  disk.StoredFile(361, "A/B", "TXT", 0x42, 30, Text("ab"));
  disk.Entry(361, 3, 0x42, "--------", "---", 0, 0);  // a divider line of the directory
  tree.Write("C.ATR", disk.Atr());
  Refresh(tree.Folder());
  std::vector<std::string> names;
  std::string notice;
  ASSERT_TRUE(WriteCatalog(options, tree.Folder(), [&names](const std::string& line) {
    if (line.rfind("image path,", 0) == 0) return;  // the header
    const std::size_t name_start = line.find(",,,") + 3;
    names.push_back(line.substr(name_start, line.find(',', name_start) - name_start));
  }, &notice));
  EXPECT_EQ(names, (std::vector<std::string>{"DOS.SYS", "DOS.SYS#2", "A\\x2FB.TXT", "'--------.---"}));
}

TEST(CsvLine, CellsASpreadsheetWouldRunGetAnApostrophe) {
  EXPECT_EQ(CsvLine({"=1+1", "+A", "-", "@SUM", "\tx", "\rx", "a=b", "'x"}),
            "'=1+1,'+A,'-,'@SUM,'\tx,\"'\rx\",a=b,'x");
}

TEST(CsvLine, QuotesOnlyWhatMustBeQuoted) {
  EXPECT_EQ(CsvLine({"plain", "", "a,b", "say \"hi\"", "two\nlines"}),
            "plain,,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\"");
}

}  // namespace
}  // namespace brenvik
