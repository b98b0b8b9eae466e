// What the writer stores, the snapshot gives back unchanged, field for field,
// whatever bytes and numbers the fields hold; a stored image replaced or
// forgotten leaves nothing of its old rows.
#include <gtest/gtest.h>

#include <filesystem>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/fs/atari_names.h"
#include "core/fs/file_systems.h"
#include "core/index/index_database.h"
#include "core/index/index_lookup.h"
#include "core/index/replay_decoder.h"
#include "core/index/replay_order.h"
#include "core/index/index_snapshot.h"
#include "core/index/index_writer.h"
#include "core/index/packed_image.h"
#include "core/index/sqlite_database.h"
#include "core/text/file_names.h"
#include "tests/core/index_search_pair.h"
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

// COUNT images like Extremes() in seven folders, named I0.ATR, I1.ATR, ...,
// each with its number as its inode.
std::vector<ImageToStore> ManyImages(int count) {
  std::vector<ImageToStore> images;
  for (int i = 0; i < count; ++i) {
    ImageToStore image = Extremes();
    image.folder = kFolder + std::to_string(i % 7) + "/";
    image.name = "I" + std::to_string(i) + ".ATR";
    image.identity.inode = static_cast<std::uint64_t>(i);
    images.push_back(std::move(image));
  }
  return images;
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
    // As a search loads it: up to eight threads, each on a connection of its own.
    return IndexSnapshot::Load(OpenIndexDatabase(options, &notice), kTop, EntriesWanted::All(),
                               &error, false, 8, [this] {
                                 ++connections_opened;
                                 return std::make_unique<Database>(options.database_path, false,
                                                                   1000);
                               });
  }

  testing::TempFolder cache;
  IndexOptions options;
  int connections_opened = 0;  // by Load, besides its first
};

TEST_F(IndexStoreTest, EveryFieldComesBackAsStored) {
  const ImageToStore written = Extremes();
  Store({written});
  std::unique_ptr<IndexSnapshot> snapshot = Load();
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(connections_opened, 0);  // a small index is read on one thread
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

using testing::Resealed;

std::string PackedExtremes() {
  const ImageToStore image = Extremes();
  return EncodePackedImage(image.identity, image.records, image.hashes);
}

TEST(PackedImage, EveryFieldComesBackAndEveryChangedByteIsCaught) {
  const ImageToStore written = Extremes();
  const std::string packed = PackedExtremes();
  ASSERT_TRUE(PackedImageIsSound(packed));
  PackedImage image;
  ASSERT_TRUE(DecodePackedImage(packed, PackedParts::kEverything, image));
  ASSERT_EQ(image.records.size(), 2u);
  EXPECT_EQ(image.identity.inode, written.identity.inode);
  EXPECT_EQ(EntryText(image.records[0].entries[0]), EntryText(written.records[0].entries[0]));
  EXPECT_EQ(image.hashes[1].disk.bytes, 92160);
  // Any byte changed, cut off or added: the checksum, the length or the version says so.
  for (std::size_t at = 0; at < packed.size(); ++at) {
    for (int bit : {0x01, 0x80}) {
      std::string changed = packed;
      changed[at] = static_cast<char>(changed[at] ^ bit);
      EXPECT_FALSE(PackedImageIsSound(changed)) << "byte " << at;
    }
    EXPECT_FALSE(PackedImageIsSound(packed.substr(0, at)));
  }
  EXPECT_FALSE(PackedImageIsSound(packed + '\0'));
  // Resealed, each changed byte is either refused or decodes within bounds.
  for (std::size_t at = kPackedHeaderBytes; at < packed.size(); ++at) {
    std::string changed = packed;
    changed[at] = static_cast<char>(~changed[at]);
    PackedImage decoded;
    if (DecodePackedImage(Resealed(changed), PackedParts::kEverything, decoded)) {
      for (const ImageRecord& record : decoded.records) {
        EXPECT_LE(record.entries.size(), kMaxEntriesPerImage);
        for (std::size_t n = 0; n < record.entries.size(); ++n) {
          EXPECT_LT(record.entries[n].parent, static_cast<std::int32_t>(n));
        }
      }
    }
  }
}

TEST(PackedImage, CountsThatLieAreRefusedBeforeAnythingIsSizedByThem) {
  // A record whose entry count reads far more than the value could hold.
  ImageRecord record;
  record.format = "ATR";
  record.grade = ImageGrade::kSearched;
  record.entries.resize(1);
  record.entries[0].raw_name = "A          ";
  FileIdentity identity;
  identity.size = 1;
  const std::string packed = EncodePackedImage(identity, {record}, {});
  // The entry count is the byte before the names (3 bytes) and fields (5 bytes).
  const std::size_t count_at = packed.size() - 5 - 3 - 1;
  ASSERT_EQ(packed[count_at], 1);
  for (const std::string& lie : {std::string("\x80\x80\x80\x80\x08", 5),   // 2^31
                                 std::string("\x02", 1),
                                 std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01", 10),
                                 std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 10)}) {
    std::string lying = packed;
    lying.replace(count_at, 1, lie);
    for (int i = 0; i < 4; ++i) lying[1 + i] = static_cast<char>((lying.size() >> (8 * i)) & 0xFF);
    PackedImage decoded;
    EXPECT_FALSE(DecodePackedImage(Resealed(lying), PackedParts::kEverything, decoded));
    EXPECT_FALSE(PackedNames(Resealed(lying)).ok());
  }
  // The record count, too.
  std::string lying = packed;
  const std::size_t records_at = kPackedHeaderBytes + 5;  // after five one-byte identity fields
  ASSERT_EQ(lying[records_at], 1);
  lying[records_at] = 100;
  PackedImage decoded;
  EXPECT_FALSE(DecodePackedImage(Resealed(lying), PackedParts::kHeads, decoded));
}

// The snapshot passes over a name whose first shown character differs from
// the search text's: that character must be the display name's.
TEST(PackedImage, TheFirstCharacterSeenIsTheDisplayNamesFirst) {
  std::uint32_t state = 12345;
  const auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return static_cast<unsigned char>(state >> 16);
  };
  const unsigned char bytes[] = {' ', 'A', 'z', 0x00, 0x1F, 0x7B, 0x80, 0xA0, 0xC1, 0xFF, '.'};
  for (int round = 0; round < 20000; ++round) {
    std::string raw(next() % 13, ' ');
    for (char& c : raw) c = static_cast<char>(bytes[next() % sizeof bytes]);
    for (bool directory : {false, true}) {
      EXPECT_EQ(AtariDisplayFirst(raw), AtariDisplayName(raw, directory)[0]) << raw;
    }
  }
}

TEST_F(IndexStoreTest, ALargeIndexReadOnSeveralThreadsHoldsEveryImageOnce) {
  const std::vector<ImageToStore> images = ManyImages(6000);
  Store(images);
  for (const EntriesWanted& wanted :
       {EntriesWanted::All(), EntriesWanted::None(), EntriesWanted::Matching("NAME.EXT")}) {
    std::string notice;
    DatabaseError error = DatabaseError::kNone;
    // Eight threads: every range of ids, the first and the open last among them.
    int opened = 0;
    std::unique_ptr<IndexSnapshot> snapshot = IndexSnapshot::Load(
        OpenIndexDatabase(options, &notice), kTop, wanted, &error, false, 8, [&] {
          ++opened;
          return std::make_unique<Database>(options.database_path, false, 1000);
        });
    EXPECT_EQ(opened, 7);
    ASSERT_NE(snapshot, nullptr);
    ASSERT_EQ(snapshot->images().size(), images.size());
    for (const ImageToStore& image : images) {
      const StoredImage* stored = snapshot->Find(image.folder, image.name);
      ASSERT_NE(stored, nullptr) << image.name;
      EXPECT_EQ(stored->identity.inode, image.identity.inode);
      std::vector<ImageRecord> records;
      ASSERT_TRUE(snapshot->Records(*stored, records));
      ASSERT_EQ(records.size(), 2u);
      EXPECT_EQ(records[0].path, image.folder + image.name + "/" + image.records[0].identity.member);
      EXPECT_EQ(records[0].entries.size(), wanted.kind == EntriesWanted::kNone ? 0u : 3u);
    }
  }
}

// The lookups a search makes on its readers: every image found by any thread,
// with its records; a changed value caught; and afterwards exactly the images
// the search did not meet, not the ones it wrote itself meanwhile.
TEST_F(IndexStoreTest, LookupsOnManyThreadsFindEveryImageAndLeaveTheUnmetOnes) {
  const std::vector<ImageToStore> images = ManyImages(800);
  Store(images);
  {
    // One value changed behind the checksum's back.
    Database db(options.database_path, false, 1000);
    ASSERT_TRUE(db.Execute("UPDATE image SET packed = substr(packed, 1, 20) ||"
                           " x'00' || substr(packed, 22) WHERE name = CAST('I5.ATR' AS BLOB)"));
  }
  std::string notice;
  DatabaseError error = DatabaseError::kNone;
  std::unique_ptr<IndexLookup> lookup =
      IndexLookup::Open(OpenIndexDatabase(options, &notice), options.database_path, 1000, kTop,
                        EntriesWanted::Matching("NAME.EXT"), &error);
  ASSERT_NE(lookup, nullptr);
  // What the search writes while it runs is no image it failed to meet.
  ImageToStore added = Extremes();
  added.name = "ADDED.ATR";
  Store({added});

  constexpr int kThreads = 8;
  std::vector<std::string> faults(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t i = static_cast<std::size_t>(t); i < images.size(); i += kThreads) {
        const ImageToStore& image = images[i];
        FoundImage found;
        if (!lookup->Find(image.folder, image.name, found)) {
          faults[t] += image.name + " not found; ";
          continue;
        }
        // Every tenth image is one the search does not meet.
        if (i % 10 != 0) lookup->MarkSeen(found);
        if (i == 5) {
          if (!found.damaged) faults[t] += "the changed value was taken; ";
          continue;
        }
        std::vector<ImageRecord> records;
        if (found.damaged || found.identity.inode != image.identity.inode ||
            !lookup->Records(found, image.folder, image.name, records) || records.size() != 2 ||
            records[0].entries.size() != 3 || !records[1].entries.empty() ||
            records[0].path != image.folder + image.name + "/" + image.records[0].identity.member) {
          faults[t] += image.name + " came back wrong; ";
        }
      }
      FoundImage none;
      if (lookup->Find(kFolder + "0/", "NONE.ATR", none)) faults[t] += "NONE.ATR found; ";
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& fault : faults) EXPECT_EQ(fault, "");
  EXPECT_EQ(lookup->damaged_count(), 1u);
  EXPECT_FALSE(lookup->found_damage());

  std::vector<std::int64_t> unseen;
  ASSERT_TRUE(lookup->FinishLookups(unseen));
  EXPECT_EQ(unseen.size(), images.size() / 10);
  {
    IndexWriter writer(OpenIndexDatabase(options, &notice));
    writer.Drop(unseen, kTop);
    ASSERT_EQ(writer.Finish(&notice), DatabaseError::kNone) << notice;
  }
  std::unique_ptr<IndexSnapshot> snapshot = Load();
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(snapshot->images().size(), images.size() - images.size() / 10 + 1);
  EXPECT_NE(snapshot->Find(kFolder, "ADDED.ATR"), nullptr);
  EXPECT_EQ(snapshot->Find(images[10].folder, images[10].name), nullptr);
  EXPECT_NE(snapshot->Find(images[11].folder, images[11].name), nullptr);
}

// The replay's values decoded on several threads come back in search order,
// each image's records whole, with the report's hit count; a replay left
// early (Cancel) ends its threads.
TEST_F(IndexStoreTest, TheReplayDecodesOnSeveralThreadsInSearchOrder) {
  const std::vector<ImageToStore> images = ManyImages(700);
  Store(images);
  std::unique_ptr<IndexSnapshot> snapshot = Load();
  ASSERT_NE(snapshot, nullptr);
  const std::vector<ReplayFolder> folders = ReplayOrder(*snapshot, kTop);
  const NameMatcher counter("NAME.EXT");
  {
    ReplayDecoder decoder(*snapshot, folders, kTop, &counter, 4);
    std::size_t seen = 0;
    for (const ReplayFolder& folder : folders) {
      for (const StoredImage* stored : folder.images) {
        ReplayedImage image = decoder.Next();
        ASSERT_TRUE(image.decoded);
        ASSERT_EQ(image.records.size(), 2u);
        EXPECT_EQ(image.records[0].identity.file_name, snapshot->NameOf(*stored));
        EXPECT_EQ(image.records[0].identity.folder, folder.path.substr(kTop.size()));
        EXPECT_EQ(image.records[0].entries.size(), 3u);
        EXPECT_EQ(image.hits, (std::vector<std::int64_t>{1, 0}));
        ++seen;
      }
    }
    EXPECT_EQ(seen, images.size());
  }
  ReplayDecoder left_early(*snapshot, folders, kTop, nullptr, 4);
  EXPECT_TRUE(left_early.Next().decoded);
}

TEST_F(IndexStoreTest, AnIndexOfTheFirstLayoutIsReplacedWithOneLine) {
  {
    Database old(options.database_path, true, 1000);
    ASSERT_TRUE(old.Execute("PRAGMA journal_mode=WAL; CREATE TABLE entry(id INTEGER PRIMARY KEY);"
                            " PRAGMA application_id=1112690251; PRAGMA user_version=1"));
  }
  std::string notice;
  ASSERT_NE(OpenIndexDatabase(options, &notice), nullptr);
  EXPECT_NE(notice.find("older version"), std::string::npos) << notice;
  EXPECT_FALSE(std::filesystem::exists(options.database_path + ".damaged"));
  notice.clear();
  ASSERT_NE(OpenIndexDatabase(options, &notice), nullptr);
  EXPECT_EQ(notice, "");
}

}  // namespace
}  // namespace brenvik
