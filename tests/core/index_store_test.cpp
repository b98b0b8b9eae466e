// What the writer stores, the snapshot gives back unchanged, field for field,
// whatever bytes and numbers the fields hold; a stored image replaced or
// forgotten leaves nothing of its old rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/fs/file_systems.h"
#include "core/index/index_database.h"
#include "core/index/index_snapshot.h"
#include "core/index/index_writer.h"
#include "core/text/file_names.h"
#include "tests/helpers/temp_folder.h"

namespace brenvik {
namespace {

const std::string kTop = std::string("/top/\xFF odd\n") + "/";
const std::string kFolder = kTop + "inner/";
const std::string kName = "N\x01\xE4.ATR";

DirectoryEntry Entry(const std::string& raw, bool directory, std::int32_t parent,
                     std::uint8_t flags, std::uint32_t size, SizeUnit unit, EntryDate date,
                     std::uint64_t key) {
  DirectoryEntry entry;
  entry.raw_name = raw;
  entry.is_directory = directory;
  entry.parent = parent;
  entry.flags = flags;
  entry.size = size;
  entry.size_unit = unit;
  entry.date = date;
  entry.key = key;
  return entry;
}

ImageToStore Extremes() {
  ImageToStore image;
  image.folder = kFolder;
  image.name = kName;
  image.identity.size = std::numeric_limits<std::int64_t>::max();
  image.identity.modified_ns = -1234567890123456789;
  image.identity.changed_ns = 1700000000123456789;
  image.identity.device = std::numeric_limits<std::uint64_t>::max();
  image.identity.inode = (std::uint64_t{1} << 63) + 5;

  ImageRecord sparta;
  sparta.grade = ImageGrade::kPartlySearched;
  sparta.problem = ImageProblem::kDamaged;
  sparta.format = "ATX";
  sparta.file_system = FileSystemByName("SpartaDOS");
  sparta.identity.member = "in/\xFE\x01.atr";
  EntryDate last{true, 31, 12, 99, 23, 59, 59};
  EntryDate zero{true, 0, 0, 0, 0, 0, 0};
  sparta.entries = {
      Entry(std::string("\x00\xFF\x80 DIR  X\x7F\x01", 11), true, -1, 0xFF, 0xFFFFFFFF,
            SizeUnit::kBytes, last, std::numeric_limits<std::uint64_t>::max()),
      Entry("NAME    EXT", false, 0, 0, 0, SizeUnit::kBlocks, zero, 0),
      Entry("SHORT", false, 1, 0x42, 720, SizeUnit::kSectors, EntryDate(), 361),
  };
  ImageRecord boot;
  boot.grade = ImageGrade::kNotSearchable;
  boot.format = "XFD";
  boot.identity.member = "second.xfd";

  image.records = {sparta, boot};
  image.hashes.resize(2);
  image.hashes[0].files.resize(3);
  image.hashes[0].files[1].present = true;
  image.hashes[0].files[1].hash.fill(0xAB);
  image.hashes[0].files[1].length = 123456;
  image.hashes[1].disk.present = true;
  image.hashes[1].disk.hash.fill(0x00);
  image.hashes[1].disk.bytes = 92160;
  return image;
}

std::string EntryText(const DirectoryEntry& e) {
  return e.raw_name + "|" + std::to_string(e.is_directory) + "|" + std::to_string(e.parent) + "|" +
         std::to_string(e.flags) + "|" + std::to_string(e.size) + "|" +
         std::to_string(static_cast<int>(e.size_unit)) + "|" + std::to_string(e.date.present) +
         "," + std::to_string(e.date.day) + "," + std::to_string(e.date.month) + "," +
         std::to_string(e.date.year) + "," + std::to_string(e.date.hour) + "," +
         std::to_string(e.date.minute) + "," + std::to_string(e.date.second) + "|" +
         std::to_string(e.key);
}

class IndexStoreTest : public ::testing::Test {
 protected:
  IndexStoreTest() { options.database_path = BytesFromPath(cache.path() / "index.sqlite"); }

  void Store(std::vector<ImageToStore> images) {
    std::string notice;
    IndexWriter writer(OpenIndexDatabase(options, &notice));
    for (ImageToStore& image : images) writer.Store(std::move(image));
    ASSERT_EQ(writer.Finish(&notice), DatabaseError::kNone) << notice;
  }

  std::unique_ptr<IndexSnapshot> Load() {
    std::string notice;
    DatabaseError error = DatabaseError::kNone;
    return IndexSnapshot::Load(OpenIndexDatabase(options, &notice), kTop, EntriesWanted::All(),
                               &error);
  }

  testing::TempFolder cache;
  IndexOptions options;
};

TEST_F(IndexStoreTest, EveryFieldComesBackAsStored) {
  const ImageToStore written = Extremes();
  Store({written});
  std::unique_ptr<IndexSnapshot> snapshot = Load();
  ASSERT_NE(snapshot, nullptr);
  const StoredImage* stored = snapshot->Find(kFolder, kName);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->identity.size, written.identity.size);
  EXPECT_EQ(stored->identity.modified_ns, written.identity.modified_ns);
  EXPECT_EQ(stored->identity.changed_ns, written.identity.changed_ns);
  EXPECT_EQ(stored->identity.device, written.identity.device);
  EXPECT_EQ(stored->identity.inode, written.identity.inode);

  std::vector<ImageRecord> records;
  std::vector<std::vector<FileHash>> hashes;
  ASSERT_TRUE(snapshot->Records(*stored, records, &hashes));
  ASSERT_EQ(records.size(), 2u);
  for (std::size_t r = 0; r < records.size(); ++r) {
    const ImageRecord& expected = written.records[r];
    const ImageRecord& actual = records[r];
    EXPECT_EQ(actual.grade, expected.grade);
    EXPECT_EQ(actual.problem, expected.problem);
    EXPECT_STREQ(actual.format, expected.format);
    EXPECT_EQ(actual.file_system, expected.file_system);
    EXPECT_EQ(actual.identity.member, expected.identity.member);
    EXPECT_EQ(actual.identity.file_name, kName);
    EXPECT_EQ(actual.name, kName + "/" + expected.identity.member);
    EXPECT_EQ(actual.path, kFolder + actual.name);
    ASSERT_EQ(actual.entries.size(), expected.entries.size());
    for (std::size_t n = 0; n < actual.entries.size(); ++n) {
      EXPECT_EQ(EntryText(actual.entries[n]), EntryText(expected.entries[n]));
    }
  }
  ASSERT_EQ(hashes[0].size(), 3u);
  EXPECT_FALSE(hashes[0][0].present);
  EXPECT_TRUE(hashes[0][1].present);
  EXPECT_EQ(hashes[0][1].hash, written.hashes[0].files[1].hash);
  EXPECT_EQ(hashes[0][1].length, 123456);
}

TEST_F(IndexStoreTest, AStoredImageIsReplacedWholeOrForgotten) {
  ImageToStore first = Extremes();
  ImageToStore other = Extremes();
  other.name = "OTHER.ATR";
  Store({first, other});

  ImageToStore smaller = Extremes();
  smaller.records.pop_back();
  smaller.records[0].entries.pop_back();
  smaller.identity.size = 5;
  ImageToStore forget;
  forget.folder = kFolder;
  forget.name = "OTHER.ATR";
  Store({smaller, forget});

  std::unique_ptr<IndexSnapshot> snapshot = Load();
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(snapshot->images().size(), 1u);
  EXPECT_EQ(snapshot->Find(kFolder, "OTHER.ATR"), nullptr);
  const StoredImage* stored = snapshot->Find(kFolder, kName);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->identity.size, 5);
  std::vector<ImageRecord> records;
  ASSERT_TRUE(snapshot->Records(*stored, records));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].entries.size(), 2u);
}

TEST_F(IndexStoreTest, TheEntryIndexesAreThereAfterAFirstBuildAndComeBackAfterAnUnfinishedOne) {
  const auto indexes = [this] {
    std::string notice;
    std::unique_ptr<Database> db = OpenIndexDatabase(options, &notice);
    return db->QueryInteger("SELECT count(*) FROM sqlite_schema WHERE type = 'index'"
                            " AND name IN ('entry_name', 'entry_hash')",
                            -1);
  };
  Store({Extremes()});  // an empty index: filled first, its entry indexes made at the end
  EXPECT_EQ(indexes(), 2);
  {
    std::string notice;
    std::unique_ptr<Database> db = OpenIndexDatabase(options, &notice);
    ASSERT_TRUE(db->Execute(DropEntryIndexesSql()));
  }
  ImageToStore other = Extremes();
  other.name = "OTHER.ATR";
  Store({other});
  EXPECT_EQ(indexes(), 2);
}

}  // namespace
}  // namespace brenvik
