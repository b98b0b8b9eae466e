// Searches with the index show exactly what searches without it show, however
// the collection changed in between, and answer unchanged images without
// reading them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/folders/folder_handle.h"
#include "core/index/cached_answer.h"
#include "core/search/scan.h"
#include "core/text/file_names.h"
#include "tests/core/index_search_pair.h"
#include "tests/helpers/archive_writer.h"
#include "tests/helpers/disk_image_builder.h"
#include "tests/helpers/dos3_image_builder.h"
#include "tests/helpers/temp_folder.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/types.h>
#endif

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using testing::ArchiveFile;
using testing::Bytes;
using testing::DiskImageBuilder;
using testing::IndexSearchPair;
using testing::TempFolder;

const std::vector<std::string> kTexts = {"*.*", "ZAXXON.COM", "ZAX*.*", "*.COM", "DOS.*"};

Bytes Content(const std::string& text, std::size_t repeat) {
  Bytes bytes;
  for (std::size_t i = 0; i < repeat; ++i) bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

// A single-density DOS 2 disk with the files NAMES (NAME.EXT) in its root,
// each holding a little data.
Bytes DosDisk(const std::vector<std::string>& names) {
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  int sector = 10;
  for (const std::string& name : names) {
    const std::size_t dot = name.find('.');
    disk.StoredFile(361, name.substr(0, dot), dot == std::string::npos ? "" : name.substr(dot + 1),
                    0x42, sector, Content(name, 20));
    sector += 5;
  }
  return disk.Atr();
}

Bytes GamesDisk() {
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  disk.StoredFile(361, "DOS", "SYS", 0x42, 10, Content("DOS", 300))
      .StoredFile(361, "ZAXXON", "COM", 0x42, 30, Content("ZAXXON", 100))
      .SubDirectory(361, "UTIL", 400);
  disk.File(400, "ZAXXON", "COM").File(400, "README", "");
  return disk.Atr();
}

// Every kind of image the index keeps, in nested folders whose names differ
// in letter case only where the listing order depends on it.
void WriteCollection(const TempFolder& tree) {
  tree.Write("GAMES.ATR", GamesDisk());
  tree.Write("Tools.xfd", DiskImageBuilder::SingleDensity().RootFile("DOS", "SYS").RootFile("EDIT", "COM").Xfd());
  tree.Write("BOOT.ATR", DiskImageBuilder::SingleDensity().Atr());  // no file system
  tree.Write("NOMARK.ATR", Bytes(92176, 0));                        // a box, then unreadable
  tree.Write("DOS3.ATR", [] {
    testing::Dos3ImageBuilder disk(720);
    disk.File("ZAXXON", "COM").StoredFile("OTHER", "DAT", Content("OTHER", 300), {2, 3});
    Bytes atr = testing::AtrHeader(static_cast<std::int64_t>(disk.data().size()), 128);
    atr.insert(atr.end(), disk.data().begin(), disk.data().end());
    return atr;
  }());
  DiskImageBuilder damaged = DiskImageBuilder::SingleDensity();
  damaged.SubDirectory(361, "BEYOND", 9000).RootFile("ZAXXON", "COM");
  tree.Write("sub/DAMAGED.ATR", damaged.Atr());
  tree.Write("sub/MORE.ATR", DosDisk({"ZAXIS.COM", "DOS.SYS"}));
  tree.Write("sub/deeper/DEEP.ATR", DosDisk({"ZAXXON.COM"}));
  tree.Write("sub/PACK.ZIP", testing::ZipArchive({{"A/ONE.ATR", DosDisk({"ONE.COM"})},
                                                  {"TWO.XFD", DiskImageBuilder::SingleDensity()
                                                                  .RootFile("ZAXXON", "COM")
                                                                  .Xfd()}}));
  tree.Write("sub/Z.ATR.GZ", testing::GzipFile({"Z.ATR", DosDisk({"ZIPPED.COM"})}));
  tree.Write("abc/LOWER.ATR", DosDisk({"ZAXXON.COM"}));
  tree.Write("Abd/UPPER.ATR", DosDisk({"ZAXXON.BAS"}));
}

constexpr std::size_t kCollectionFiles = 12;

class IndexSearchTest : public ::testing::Test {
 protected:
  IndexSearchTest()
      : pair(tree.Folder(), BytesFromPath(cache.path() / "index.sqlite")) {}

  TempFolder tree;
  TempFolder cache;
  TempFolder elsewhere;
  IndexSearchPair pair;
};

TEST_F(IndexSearchTest, FirstAndRepeatSearchesShowWhatAPlainSearchShows) {
  WriteCollection(tree);
  IndexUse use;
  ASSERT_EQ(pair.Compare({"*.*"}, &use), "");
  EXPECT_TRUE(use.used);
  EXPECT_EQ(use.read, kCollectionFiles);
  EXPECT_EQ(use.notice, "");
  // Every image is answered from the index now; the hits need their entries,
  // the messages their problems.
  ASSERT_EQ(pair.Compare(kTexts, &use), "");
  EXPECT_EQ(use.answered, kCollectionFiles);
  EXPECT_EQ(use.read, 0u);
  EXPECT_EQ(use.notice, "");
}

TEST_F(IndexSearchTest, TheCachedAnswerIsTheLastSearchesReportWithoutLookingAtImages) {
  WriteCollection(tree);
  ASSERT_EQ(pair.Compare({"*.*"}), "");
  for (const std::string& text : kTexts) {
    EXPECT_EQ(testing::Difference(pair.Plain(text), pair.Cached(text)), "") << text;
  }
  // A change is not seen until the next search checks the images.
  const testing::SeenSearch before = pair.Plain("*.*");
  fs::remove(tree.path() / "GAMES.ATR");
  EXPECT_EQ(testing::Difference(before, pair.Cached("*.*")), "");
  ASSERT_EQ(pair.Compare({"ZAXXON.COM"}), "");
  EXPECT_EQ(testing::Difference(pair.Plain("*.*"), pair.Cached("*.*")), "");
}

TEST_F(IndexSearchTest, ACachedAnswerOfAFolderNeverSearchedIsEmpty) {
  WriteCollection(tree);
  const testing::SeenSearch cached = pair.Cached("*.*");
  EXPECT_EQ(cached.boxes, std::vector<std::string>());
  EXPECT_EQ(cached.use.notice, "");
  for (const std::string& line : cached.report) EXPECT_EQ(line.find(".ATR"), std::string::npos);
}

// The window's first answer: the records that hold hits, each with the hit
// lines the report writes for it, in the report's order; none once the
// search is cancelled.
TEST_F(IndexSearchTest, HitsFromTheIndexCountAsTheReportCounts) {
  WriteCollection(tree);
  ASSERT_EQ(pair.Compare({"*.*"}), "");
  class Collect : public RecordSink {
   public:
    void TakeRecord(ImageRecord record, std::int64_t hits) override {
      names.push_back(record.identity.folder + record.name);
      total += hits;
      EXPECT_GT(hits, 0) << record.name;
    }
    std::vector<std::string> names;
    std::int64_t total = 0;
  };
  for (const std::string& text : kTexts) {
    SCOPED_TRACE(text);
    Collect collect;
    std::string notice;
    ASSERT_TRUE(ReplayHitsFromIndex(tree.Folder(), text, pair.options, collect, &notice));
    EXPECT_EQ(notice, "");
    const testing::SeenSearch plain = pair.Plain(text);
    std::int64_t report_hits = -1;
    for (const std::string& line : plain.report) {
      if (line.rfind("number of hits:", 0) == 0) report_hits = std::stoll(line.substr(15));
    }
    EXPECT_EQ(collect.total, report_hits);
    EXPECT_FALSE(collect.names.empty());
  }
  const std::atomic<bool> cancelled{true};
  Collect none;
  std::string notice;
  EXPECT_TRUE(ReplayHitsFromIndex(tree.Folder(), "*.*", pair.options, none, &notice,
                                  &cancelled));
  EXPECT_TRUE(none.names.empty());
}

struct ChangeCase {
  const char* what;
  std::function<void(const TempFolder& tree, const TempFolder& elsewhere)> change;
  std::size_t reads;  // image files read by the next search; the others come from the index
};

void Rewrite(const fs::path& path, const Bytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
}

const ChangeCase kChanges[] = {
    {"an image rewritten in place, same size, modification time put back",
     [](const TempFolder& tree, const TempFolder&) {
       const fs::path path = tree.path() / "GAMES.ATR";
       const auto modified = fs::last_write_time(path);
       const Bytes other = DosDisk({"ZAXXON.COM", "NEW.COM"});
       ASSERT_EQ(other.size(), fs::file_size(path));
       Rewrite(path, other);
       fs::last_write_time(path, modified);
     },
     1},
    {"an image replaced by a rename",
     [](const TempFolder& tree, const TempFolder&) {
       tree.Write("Tools.new", DiskImageBuilder::SingleDensity().RootFile("ZAXXON", "COM").Xfd());
       fs::rename(tree.path() / "Tools.new", tree.path() / "Tools.xfd");
     },
     1},
    {"an image added",
     [](const TempFolder& tree, const TempFolder&) {
       tree.Write("sub/ADDED.ATR", DosDisk({"ZAXXON.COM"}));
     },
     1},
    {"an image deleted",
     [](const TempFolder& tree, const TempFolder&) { fs::remove(tree.path() / "sub" / "MORE.ATR"); },
     0},
    {"a folder renamed",
     [](const TempFolder& tree, const TempFolder&) {
       fs::rename(tree.path() / "sub" / "deeper", tree.path() / "sub" / "Aaa");
     },
     1},
    {"a folder removed",
     [](const TempFolder& tree, const TempFolder&) { fs::remove_all(tree.path() / "sub"); },
     0},
    {"an image truncated",
     [](const TempFolder& tree, const TempFolder&) {
       fs::resize_file(tree.path() / "sub" / "deeper" / "DEEP.ATR", 16 + 128 * 300);
     },
     1},
    {"an image emptied (passed over, and neither read nor counted)",
     [](const TempFolder& tree, const TempFolder&) {
       fs::resize_file(tree.path() / "GAMES.ATR", 0);
     },
     0},
    {"a linked image emptied",
     [](const TempFolder&, const TempFolder& elsewhere) {
       fs::resize_file(elsewhere.path() / "FIRST.ATR", 0);
     },
     0},
    {"an image replaced by a FIFO",
     [](const TempFolder& tree, const TempFolder&) {
       fs::remove(tree.path() / "GAMES.ATR");
       ASSERT_EQ(::mkfifo((tree.path() / "GAMES.ATR").c_str(), 0644), 0);
     },
     0},
    {"an image replaced by a folder",
     [](const TempFolder& tree, const TempFolder&) {
       fs::remove(tree.path() / "BOOT.ATR");
       tree.MakeFolder("BOOT.ATR");
     },
     0},
    {"an image that lost its header mark",
     [](const TempFolder& tree, const TempFolder&) {
       Rewrite(tree.path() / "GAMES.ATR", Bytes{0x00, 0x00});
     },
     1},
    {"an archive member changed",
     [](const TempFolder& tree, const TempFolder&) {
       tree.Write("sub/PACK.ZIP", testing::ZipArchive({{"A/ONE.ATR", DosDisk({"ZAXXON.COM"})}}));
     },
     1},
    {"a link swapped to another image",
     [](const TempFolder& tree, const TempFolder& elsewhere) {
       fs::remove(tree.path() / "LINK.ATR");
       fs::create_symlink(elsewhere.path() / "SECOND.ATR", tree.path() / "LINK.ATR");
     },
     1},
    {"a linked image changed",
     [](const TempFolder&, const TempFolder& elsewhere) {
       elsewhere.Write("FIRST.ATR", DosDisk({"CHANGED.COM"}));
     },
     1},
    {"a link broken",
     [](const TempFolder&, const TempFolder& elsewhere) { fs::remove(elsewhere.path() / "FIRST.ATR"); },
     0},
};

TEST(IndexChanges, EveryChangeGivesThePlainReportAndIsReadAgain) {
  for (const ChangeCase& change : kChanges) {
    SCOPED_TRACE(change.what);
    TempFolder tree;
    TempFolder cache;
    TempFolder elsewhere;
    WriteCollection(tree);
    elsewhere.Write("FIRST.ATR", DosDisk({"ZAXXON.COM", "FIRST.COM"}));
    elsewhere.Write("SECOND.ATR", DosDisk({"ZAXXON.COM", "SECOND.COM"}));
    fs::create_symlink(elsewhere.path() / "FIRST.ATR", tree.path() / "LINK.ATR");
    IndexSearchPair pair(tree.Folder(), BytesFromPath(cache.path() / "index.sqlite"));
    ASSERT_EQ(pair.Compare({"*.*"}), "");
    const testing::SeenSearch before = pair.Plain("*.*");

    change.change(tree, elsewhere);
    // The change shows (or the case would prove nothing), and the index
    // shows it too: for every search text, and again once it is stored.
    const testing::SeenSearch after = pair.Plain("*.*");
    EXPECT_NE(testing::Difference(before, after), "");
    IndexUse use;
    EXPECT_EQ(pair.Compare({"*.*"}, &use), "");
    EXPECT_EQ(use.read, change.reads);
    EXPECT_EQ(use.notice, "");
    EXPECT_EQ(pair.Compare(kTexts, &use), "");
    EXPECT_EQ(use.notice, "");
    EXPECT_EQ(use.read, 0u);
  }
}

// A scan's records as the consumer receives them.
class RecordList : public ScanConsumer {
 public:
  void FolderReached(std::size_t, const std::string& path, const std::vector<PFILES>&) override {
    folders.push_back(path);
  }
  void RecordReady(ImageRecord record) override { records.push_back(std::move(record)); }
  std::vector<std::string> folders;
  std::vector<ImageRecord> records;
};

std::string EntryText(const DirectoryEntry& e) {
  return e.raw_name + "|" + std::to_string(e.is_directory) + "|" + std::to_string(e.parent) + "|" +
         std::to_string(e.flags) + "|" + std::to_string(e.size) + "|" +
         std::to_string(static_cast<int>(e.size_unit)) + "|" + std::to_string(e.date.present) +
         std::to_string(e.date.day) + "." + std::to_string(e.date.month) + "." +
         std::to_string(e.date.year) + " " + std::to_string(e.date.hour) + ":" +
         std::to_string(e.date.minute) + ":" + std::to_string(e.date.second) + "|" +
         std::to_string(e.key);
}

// Every field of a record, one line.
std::string RecordText(const ImageRecord& r) {
  const FileIdentity& f = r.identity.file;
  std::string text = r.identity.folder + "|" + r.identity.file_name + "|" + r.identity.member +
                     "|" + std::to_string(f.size) + "," + std::to_string(f.modified_ns) + "," +
                     std::to_string(f.changed_ns) + "," + std::to_string(f.device) + "," +
                     std::to_string(f.inode) + "|" + r.name + "|" + r.path + "|" +
                     std::to_string(static_cast<int>(r.grade)) + "|" +
                     std::to_string(static_cast<int>(r.problem)) + "|" +
                     std::to_string(r.io_code) + "|" + r.format + "|" +
                     (r.file_system != nullptr ? r.file_system->Name() : "-");
  for (const DirectoryEntry& entry : r.entries) text += "\n    " + EntryText(entry);
  return text;
}

TEST_F(IndexSearchTest, ReplayedRecordsAreTheScansRecordsInTheScansOrder) {
  WriteCollection(tree);
  tree.Write("sub/deeper/even/DEEPEST.ATR", DosDisk({"A.COM"}));
  tree.Write("sub/B/X.ATR", DosDisk({"B.COM"}));
  tree.Write("sub/a/Y.ATR", DosDisk({"C.COM"}));
  ASSERT_EQ(pair.Compare({"*.*"}), "");

  int error = 0;
  Scan scan(FolderHandle::Open(tree.Folder(), &error), 4);
  RecordList scanned;
  scan.Run(scanned);
  RecordList replayed;
  std::string notice;
  ASSERT_TRUE(ReplayFromIndex(pair.options, tree.Folder(), EntriesWanted::All(), replayed, &notice));
  EXPECT_EQ(notice, "");
  ASSERT_EQ(replayed.records.size(), scanned.records.size());
  for (std::size_t i = 0; i < scanned.records.size(); ++i) {
    EXPECT_EQ(RecordText(replayed.records[i]), RecordText(scanned.records[i]));
  }
  // The folders that hold images, in the scan's order.
  std::vector<std::string> with_images;
  for (const std::string& folder : scanned.folders) {
    for (const ImageRecord& record : scanned.records) {
      if (tree.Folder() + record.identity.folder == folder) {
        with_images.push_back(folder);
        break;
      }
    }
  }
  EXPECT_EQ(replayed.folders, with_images);
}

}  // namespace
}  // namespace brenvik
