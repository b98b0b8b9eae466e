// What the search promises about files it does not own: every image stays
// byte for byte as it was, with its times, and no file is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/search/folder_search.h"
#include "core/text/file_names.h"
#include "tests/helpers/archive_writer.h"
#include "tests/helpers/disk_image_builder.h"
#include "tests/helpers/recording_boxes.h"
#include "tests/helpers/sample_images.h"
#include "tests/helpers/temp_folder.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::DiskImageBuilder;
using testing::ReadFileBytes;
using testing::TempFolder;

// Content and the times that any write, truncation or change of mode would move.
struct FileRecord {
  Bytes bytes;
  timespec modified{};
  timespec changed{};
  mode_t mode = 0;
};

bool operator==(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

FileRecord Record(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return {ReadFileBytes(path), info.st_mtim, info.st_ctim, info.st_mode};
}

// Every file of TREE (links not followed) with its record.
std::map<std::string, FileRecord> RecordTree(const fs::path& tree) {
  std::map<std::string, FileRecord> records;
  for (const auto& entry : fs::recursive_directory_iterator(tree)) {
    if (entry.is_regular_file() && !entry.is_symlink()) records[entry.path().string()] = Record(entry.path());
  }
  return records;
}

// Puts the file's modification and access times into the past, so that a
// write could not go unnoticed within the clock's resolution.
void BackDate(const fs::path& path) {
  const timespec times[2] = {{946684800, 0}, {946684800, 123456789}};  // 2000-01-01
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Searches ROOT with the process's current folder set to WORK_FOLDER, the
// program's home folder, so that any file a search wrote by a relative name
// would land there.
struct Search {
  Search(std::string top, fs::path home)
      : root(std::move(top)), work_folder(std::move(home)) {
    language.INITSPRACHEN();
    language.SPRACHEWAEHLEN();
  }
  void Run(const std::string& search_text) {
    const fs::path before = fs::current_path();
    fs::current_path(work_folder);
    result = SearchFolder(root, search_text, language, boxes);
    fs::current_path(before);
  }
  std::string root;
  fs::path work_folder;
  Language language;
  testing::RecordingBoxes boxes;
  FolderSearchResult result;
};

TEST(ImageGuarantee, EveryImageStaysByteIdenticalWithItsTimes) {
  TempFolder tree;
  TempFolder work;
  for (const testing::SampleImage& image : testing::SampleImages()) {
    tree.Write(image.file_name, image.bytes);
    tree.Write("NESTED/" + image.file_name, image.bytes);
  }
  // Damaged images of every outcome: rejected with and without a message,
  // cut short, a sub-directory beyond the end.
  Bytes no_mark = testing::SampleImages().front().bytes;
  no_mark[0] = 0;
  tree.Write("DAMAGED/NOMARK.ATR", no_mark);
  tree.Write("DAMAGED/TINY.ATR", Bytes{0x96, 0x02});
  tree.Write("DAMAGED/ODD.XFD", Bytes(92161, 0));
  DiskImageBuilder beyond = DiskImageBuilder::SingleDensity();
  beyond.RootFile("A", "COM").SubDirectory(361, "FAR", 719);
  Bytes cut = beyond.Atr();
  cut.resize(cut.size() - 64);
  tree.Write("DAMAGED/CUT.ATR", cut);
  // Archives and gzip files, whole, nested and cut short.
  const Bytes first = testing::SampleImages().front().bytes;
  const Bytes zip = testing::ZipArchive({{"IN/A.ATR", first}, {"B.ATR.GZ", testing::GzipFile({"", first})}});
  tree.Write("ARCHIVES/GAMES.ZIP", zip);
  tree.Write("ARCHIVES/GAMES.7Z", testing::SevenZipArchive({{"A.ATR", first}, {"GAMES.ZIP", zip}}));
  tree.Write("ARCHIVES/GAME.ATZ", testing::GzipFile({"game.atr", first}));
  tree.Write("ARCHIVES/CUT.ZIP", Bytes(zip.begin(), zip.begin() + static_cast<std::ptrdiff_t>(zip.size() / 2)));
  tree.Write("ARCHIVES/LOCKED.ZIP", testing::ZipArchive({{"A.ATR", first}}, "secret"));
  // Images the user may not write and a folder the user may not write.
  tree.Write("READONLY/LOCKED.ATR", testing::SampleImages().front().bytes);
  fs::permissions(tree.path() / "READONLY" / "LOCKED.ATR", fs::perms::owner_read, fs::perm_options::replace);
  fs::permissions(tree.path() / "READONLY", fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);

  for (const auto& [path, record] : RecordTree(tree.path())) BackDate(path);
  const std::map<std::string, FileRecord> before = RecordTree(tree.path());

  Search search(tree.Folder(), work.path());
  search.Run("*.*");
  ASSERT_GT(search.result.IMGCNT, 10);  // the search did read the images
  search.Run("DOS.SYS");
  ASSERT_GT(search.result.IMGCNT, 10);

  const std::map<std::string, FileRecord> after = RecordTree(tree.path());
  ASSERT_EQ(after.size(), before.size()) << "the search left a file in the tree";
  for (const auto& [path, record] : before) {
    ASSERT_EQ(after.count(path), 1u) << path;
    const FileRecord& now = after.at(path);
    EXPECT_TRUE(now.bytes == record.bytes) << path;
    EXPECT_TRUE(now.modified == record.modified) << path;
    EXPECT_TRUE(now.changed == record.changed) << path;
    EXPECT_EQ(now.mode, record.mode) << path;
  }
  fs::permissions(tree.path() / "READONLY", fs::perms::owner_all, fs::perm_options::replace);
}

// A search writes no file: the home folder keeps exactly what it held, and a
// file named like the old working copy (here a link to a file of the user's)
// is neither written through nor removed.
TEST(ImageGuarantee, SearchWritesNoFileAnywhere) {
  TempFolder tree;
  TempFolder home;
  TempFolder elsewhere;
  tree.Write("A.ATR", testing::SampleImages().front().bytes);
  tree.Write("B.XFD", testing::SampleImages()[4].bytes);
  const fs::path precious = elsewhere.Write("precious.txt", Bytes{'k', 'e', 'e', 'p'});
  BackDate(precious);
  const FileRecord precious_before = Record(precious);
  fs::create_symlink(precious, home.path() / "atari.tmp");
  const auto tree_before = RecordTree(tree.path());

  Search search(tree.Folder(), home.path());
  search.Run("*.*");
  EXPECT_TRUE(search.boxes.errors.empty());
  EXPECT_EQ(search.result.IMGCNT, 2);

  std::vector<std::string> home_names;
  for (const auto& entry : fs::directory_iterator(home.path())) {
    home_names.push_back(BytesFromPath(entry.path().filename()));
  }
  EXPECT_EQ(home_names, std::vector<std::string>{"atari.tmp"});
  EXPECT_TRUE(fs::is_symlink(home.path() / "atari.tmp"));
  const FileRecord precious_after = Record(precious);
  EXPECT_TRUE(precious_after.bytes == precious_before.bytes);
  EXPECT_TRUE(precious_after.modified == precious_before.modified);
  EXPECT_EQ(RecordTree(tree.path()).size(), tree_before.size());
}

}  // namespace
}  // namespace brenvik
