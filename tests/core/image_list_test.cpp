#include "core/folders/image_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <thread>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <memory>

#ifndef _WIN32
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include "core/folders/folder_handle.h"
#include "core/folders/folder_listing.h"
#include "core/folders/folder_scan.h"
#include "tests/helpers/disk_image_builder.h"
#include "tests/helpers/temp_folder.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

std::vector<std::string> Names(const std::vector<PFILES>& list) {
  std::vector<std::string> names;
  for (const PFILES& entry : list) names.push_back(entry.NAME);
  return names;
}

// The image list of FOLDER, listed through its handle as the search lists it.
std::vector<PFILES> ListedThroughHandle(const std::string& folder) {
  int error = 0;
  const auto handle = FolderHandle::Open(folder, &error);
  EXPECT_NE(handle, nullptr) << folder << ": " << error;
  return handle == nullptr ? std::vector<PFILES>() : ListImages(*handle);
}

TEST(ImageList, FoldersThenAtrThenXfdEachSortedWithoutRegardToCase) {
  testing::TempFolder folder;
  folder.MakeFolder("games");
  folder.MakeFolder("Basic");
  folder.MakeFolder(".hidden");      // hidden: not listed
  folder.MakeFolder("DISKS.ATR");    // a folder matching the mask shows twice
  folder.Write("b.atr", Bytes(5));
  folder.Write("A.XFD", Bytes(7));
  folder.Write("Zork.ATR", Bytes(9));
  folder.Write(".secret.atr", Bytes(3));  // hidden images are listed
  folder.Write("readme.txt", Bytes(1));
  fs::create_directory_symlink(folder.path() / "games", folder.path() / "link");

  const std::vector<PFILES> listed = ListedThroughHandle(folder.Folder());
  EXPECT_EQ(Names(listed),
            (std::vector<std::string>{"[..]", "[Basic]", "[DISKS.ATR]", "[games]", ".secret.atr",
                                      "b.atr", "DISKS.ATR", "Zork.ATR", "A.XFD"}));
  // The main window lists by path, and its list takes the same entries.
  ImageList list;
  EXPECT_EQ(list.Append(ListImages(folder.Folder())), 9);
  EXPECT_EQ(Names(list.PLISTE()), Names(listed));
}

// After ATR and XFD come DCM, ATX and PRO images, then gzip-compressed images,
// then archives: each group in the listing's order, whatever the case.
TEST(ImageList, CompressedImagesAndArchivesFollowTheDiskImages) {
  testing::TempFolder folder;
  for (const char* name :
       {"b.zip", "A.7Z", "c.xfz", "D.ATR.GZ", "e.atz", "F.xfd.gz", "G.PRO", "h.atx", "I.DCM",
        "J.XFD", "K.ATR", "L.GZ", "M.TAR.GZ", "N.RAR", "O.ATR.ZIP", "P.ZIP.GZ"}) {
    folder.Write(name, Bytes(1));
  }
  EXPECT_EQ(Names(ListedThroughHandle(folder.Folder())),
            (std::vector<std::string>{"[..]", "K.ATR", "J.XFD", "I.DCM", "h.atx", "G.PRO",
                                      "c.xfz", "D.ATR.GZ", "e.atz", "F.xfd.gz", "A.7Z", "b.zip",
                                      "O.ATR.ZIP"}));
}

TEST(ImageList, MissingFolderGivesNothing) {
  int error = 0;
  EXPECT_EQ(FolderHandle::Open("/no/such/folder/", &error), nullptr);
  EXPECT_EQ(error, ENOENT);
  EXPECT_TRUE(ListImages("/no/such/folder/").empty());
}

TEST(ImageList, FileSystemRootHasNoParentEntry) {
  const auto entries = ListFolder("/").entries;
  ASSERT_FALSE(entries.empty());
  EXPECT_NE(entries.front().name, "..");
}

#ifndef _WIN32
// The search lists folders through handles, the main window by path: both
// must give the same entries, attributes and sizes.
TEST(FolderListing, ThroughAHandleAsByPath) {
  testing::TempFolder folder;
  folder.MakeFolder("Games");
  folder.MakeFolder(".hidden");
  folder.Write("b.atr", Bytes(5));
  folder.Write(".secret.ATR", Bytes(3));
  folder.Write("empty.xfd", Bytes());
  fs::create_directory_symlink(folder.path() / "Games", folder.path() / "link");
  fs::create_symlink(folder.path() / "b.atr", folder.path() / "to_b.ATR");
  fs::create_symlink(folder.path() / "missing", folder.path() / "dangling.atr");
  ASSERT_EQ(::mkfifo((folder.path() / "pipe.atr").c_str(), 0600), 0);

  int error = 0;
  const auto handle = FolderHandle::Open(folder.Folder(), &error);
  ASSERT_NE(handle, nullptr) << error;
  for (SizesWanted sizes : {SizesWanted::kAll, SizesWanted::kAtOpen}) {
    const FolderListing by_path = ListFolder(folder.Folder(), sizes);
    const FolderListing by_handle = ListFolder(*handle, sizes);
    ASSERT_EQ(by_handle.entries.size(), 10u);  // with ".."
    ASSERT_EQ(by_path.entries.size(), by_handle.entries.size());
    EXPECT_EQ(by_path.folder_attribute, by_handle.folder_attribute);
    for (std::size_t i = 0; i < by_path.entries.size(); ++i) {
      const FolderEntry& a = by_path.entries[i];
      const FolderEntry& b = by_handle.entries[i];
      EXPECT_EQ(a.name, b.name);
      EXPECT_EQ(a.attributes, b.attributes) << a.name;
      EXPECT_EQ(a.size, b.size) << a.name;
    }
  }
}
#endif

#ifndef _WIN32
// An entry whose type the directory read did not tell (DT_UNKNOWN, on file
// systems that keep none) is looked up, and comes out as with its type known:
// a link stays a link, never a folder. The size is the exact one whenever it
// was looked at; a regular file of known type is left to the open without sizes.
TEST(ImageList, AnEntryIsTheSameWhetherTheDirectoryReadToldItsTypeOrNot) {
  testing::TempFolder folder;
  folder.Write("IMAGE.ATR", Bytes(720));
  folder.Write("EMPTY.ATR", Bytes());
  folder.MakeFolder("GAMES");
  folder.MakeFolder(".HIDDEN");
  fs::create_symlink(folder.path() / "IMAGE.ATR", folder.path() / "LINK.ATR");
  fs::create_directory_symlink(folder.path() / "GAMES", folder.path() / "TOFOLDER");
  fs::create_symlink(folder.path() / "MISSING", folder.path() / "DANGLING.ATR");
  ASSERT_EQ(::mkfifo((folder.path() / "PIPE.ATR").c_str(), 0600), 0);
  int error = 0;
  const auto handle = FolderHandle::Open(folder.Folder(), &error);
  ASSERT_NE(handle, nullptr) << error;

  constexpr std::uint32_t kFolder = attribute::kDirectory;
  struct Case {
    const char* name;
    unsigned char type;     // as a directory read that tells it gives it
    std::uint32_t attributes;
    std::int64_t size;      // with every size looked at
    std::int64_t at_open;   // with sizes left to the open, type known
  };
  const Case cases[] = {
      {"IMAGE.ATR", DT_REG, 0, 720, kSizeAtOpen},
      {"EMPTY.ATR", DT_REG, 0, 0, kSizeAtOpen},
      {"GAMES", DT_DIR, kFolder, 0, 0},
      {".HIDDEN", DT_DIR, kFolder | attribute::kHidden, 0, 0},
      {"LINK.ATR", DT_LNK, attribute::kLink, 720, 720},
      {"TOFOLDER", DT_LNK, attribute::kLink, 0, 0},
      {"DANGLING.ATR", DT_LNK, attribute::kLink, 0, 0},
      {"PIPE.ATR", DT_FIFO, 0, 0, 0},
  };
  for (const Case& c : cases) {
    for (SizesWanted sizes : {SizesWanted::kAll, SizesWanted::kAtOpen}) {
      const bool all = sizes == SizesWanted::kAll;
      const FolderEntry told = EntryOfListing(handle->descriptor(), c.name, c.type, kFolder, sizes);
      EXPECT_EQ(told.name, c.name);
      EXPECT_EQ(told.attributes, c.attributes) << c.name;
      EXPECT_EQ(told.size, all ? c.size : c.at_open) << c.name << " all: " << all;
      const FolderEntry looked_up =
          EntryOfListing(handle->descriptor(), c.name, DT_UNKNOWN, kFolder, sizes);
      EXPECT_EQ(looked_up.attributes, c.attributes) << c.name;
      EXPECT_EQ(looked_up.size, c.size) << c.name << " all: " << all;
    }
  }
  // A name gone since the read has no type, and is neither folder nor file.
  const FolderEntry gone =
      EntryOfListing(handle->descriptor(), "GONE.ATR", DT_UNKNOWN, kFolder, SizesWanted::kAll);
  EXPECT_EQ(gone.attributes, 0u);
  EXPECT_EQ(gone.size, 0);
}
#endif

TEST(ImageList, ListLinesAlignTheSizes) {
  EXPECT_EQ(PcListLine({"GAMES.ATR", 92176}), "GAMES.ATR            92176");
  EXPECT_EQ(PcListLine({"[GAMES]", 0}), "[GAMES]");
  EXPECT_EQ(PcListLine({"EMPTY.ATR", 0}), "EMPTY.ATR");
  EXPECT_EQ(PcListLine({"ABCDEFGHIJKLMNOPQRSTUV.ATR", 5}), "ABCDEFGHIJKLMNOPQRSTUV.ATR 5");
  EXPECT_EQ(PcListLine({"ABCDEFGHIJKLMNOP.ATR", 5}), "ABCDEFGHIJKLMNOP.ATR 5");
  // Sizes are not cut to 32 bits.
  EXPECT_EQ(PcListLine({"HUGE.ATR", 5000000000LL}), "HUGE.ATR             5000000000");
  // A name's control bytes are shown escaped, and the size lines up after them.
  EXPECT_EQ(PcListLine({"A\tB.ATR", 5}), "A\\tB.ATR             5");
  EXPECT_EQ(PcListLine({"[NEW\nLINE]", 0}), "[NEW\\nLINE]");
  EXPECT_EQ(ZEIGEPCFILES({{"A", 0}, {"B.ATR", 3}}, 2),
            (std::vector<std::string>{"A", "B.ATR                3"}));
}

TEST(ImageList, PathcutKeepsThePartBelowTheSearchRoot) {
  EXPECT_EQ(PATHCUT("/atari/games/old/", 7), ".../games/old/");
  EXPECT_EQ(PATHCUT("/atari/", 7), ".../");
  EXPECT_EQ(PATHCUT("/atari/", 20), "...");
}

TEST(FolderScan, ListsEachLevelBeforeDescending) {
  testing::TempFolder folder;
  for (const char* path : {"A/A1/X", "A/A2", "B/B1"}) folder.MakeFolder(path);
  folder.MakeFolder("B/.hidden/deeper");
  fs::create_directory_symlink(folder.path(), folder.path() / "A" / "loop");
  // The paths of the folders FINDDIR finds below TOP.
  const auto found_below = [](const std::string& top) {
    int error = 0;
    std::shared_ptr<const FolderHandle> handle = FolderHandle::Open(top, &error);
    std::vector<std::string> paths;
    if (handle == nullptr) return paths;
    std::vector<std::shared_ptr<const FolderRoute>> found;
    FINDDIR(FolderRoute::ToRoot(std::move(handle)), "*.*", found);
    for (const auto& route : found) paths.push_back(route->path());
    return paths;
  };
  const std::string root = folder.Folder();
  const std::vector<std::string> found = found_below(root);
  EXPECT_EQ(found, (std::vector<std::string>{root + "A/", root + "B/", root + "A/A1/", root + "A/A2/",
                                             root + "A/A1/X/", root + "B/B1/"}));
  // Without a trailing separator the paths are the same.
  EXPECT_EQ(found_below(root.substr(0, root.size() - 1)), found);
}

#ifndef _WIN32
// Each folder the scan finds comes with the image list its one listing gave,
// the same as ListImages of that folder gives; a tree deeper than the folders
// the scan keeps open is found whole, with few descriptors to spare.
TEST(FolderScan, EachFolderFoundCarriesItsImageList) {
  testing::TempFolder folder;
  std::string deep;
  for (std::size_t level = 0; level < kOpenLevels + 6; ++level) {
    deep += "D" + std::to_string(level) + "/";
    if (level % 10 == 0) folder.Write(deep + "L" + std::to_string(level) + ".ATR", Bytes(16));
  }
  folder.MakeFolder(deep);
  folder.Write("A/A.ATR", Bytes(16));
  folder.Write("A/B.XFD", Bytes());
  folder.MakeFolder("A/INNER");
  fs::create_directory_symlink(folder.path(), folder.path() / "A" / "LOOP");
  fs::create_directory_symlink(folder.path(), folder.path() / deep / "LOOP");

  int error = 0;
  const auto handle = FolderHandle::Open(folder.Folder(), &error);
  ASSERT_NE(handle, nullptr) << error;
  const auto open_now = static_cast<rlim_t>(
      std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  rlimit few = before;
  few.rlim_cur = std::min(before.rlim_cur, open_now + kOpenLevels + 4);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
  std::vector<FoundFolder> found;
  FINDDIR(FolderRoute::ToRoot(handle), "*.*", found, SizesWanted::kAll);
  ::setrlimit(RLIMIT_NOFILE, &before);

  ASSERT_EQ(found.size(), 2 + kOpenLevels + 6);  // A, A/INNER and the deep ones
  const std::string root = folder.Folder();
  EXPECT_EQ(found[0].route->path(), root + "A/");
  EXPECT_EQ(found.back().route->path(), root + deep);
  for (const FoundFolder& each : found) {
    const std::vector<PFILES> listed = ListedThroughHandle(each.route->path());
    ASSERT_EQ(Names(each.images), Names(listed)) << each.route->path();
    for (std::size_t k = 0; k < listed.size(); ++k) EXPECT_EQ(each.images[k].SIZE, listed[k].SIZE);
  }
  EXPECT_EQ(Names(found[0].images),
            (std::vector<std::string>{"[..]", "[INNER]", "A.ATR", "B.XFD"}));
  // Without sizes the files are left to the open; the routes are the same.
  std::vector<FoundFolder> unsized;
  FINDDIR(FolderRoute::ToRoot(handle), "*.*", unsized, SizesWanted::kAtOpen);
  ASSERT_EQ(unsized.size(), found.size());
  EXPECT_EQ(unsized[0].images[2].SIZE, kSizeAtOpen);
  EXPECT_EQ(unsized.back().route->path(), root + deep);
}
#endif

// The folders are listed several at a time; the order they come in is still
// the one a plain walk gives that lists one folder after another: a folder's
// sub-folders together, then each of them in turn. A tree of many folders,
// names that sort by folded case, hidden folders and links among them.
TEST(FolderScan, ListingsAtOnceKeepThePlainWalksOrder) {
  testing::TempFolder folder;
  const std::vector<std::string> names = {"a", "B", "Ab", "aB1", "_x", "z", "Z0", "m"};
  std::uint32_t seed = 12345;
  const auto next = [&seed](std::uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  };
  for (const std::string& top : names) {
    folder.MakeFolder(top);
    for (std::uint32_t k = 0; k < next(6); ++k) {
      const std::string middle = top + "/" + names[next(static_cast<std::uint32_t>(names.size()))] + std::to_string(k);
      folder.MakeFolder(middle);
      for (std::uint32_t j = 0; j < next(5); ++j) {
        folder.MakeFolder(middle + "/" + names[next(static_cast<std::uint32_t>(names.size()))] + "/" + std::to_string(j));
      }
      if (next(3) == 0) folder.Write(middle + "/D.ATR", Bytes(16));
    }
  }
  folder.MakeFolder("a/.hidden/below");
  fs::create_directory_symlink(folder.path() / "B", folder.path() / "m" / "link");
  // The plain walk, through the folder listing alone.
  const std::string root = folder.Folder();
  std::vector<std::string> plain;
  const auto folders_in = [&plain](const std::string& path) {
    const FolderListing listing = ListFolder(path, SizesWanted::kAtOpen);
    const std::size_t start = plain.size();
    for (const FolderEntry& entry : listing.entries) {
      if (entry.attributes == listing.folder_attribute && entry.name != "." && entry.name != "..") {
        plain.push_back(path + entry.name + "/");
      }
    }
    return std::make_pair(start, plain.size());
  };
  std::vector<std::pair<std::size_t, std::size_t>> levels{folders_in(root)};
  while (!levels.empty()) {
    auto& level = levels.back();
    if (level.first == level.second) {
      levels.pop_back();
      continue;
    }
    const std::string path = plain[level.first++];
    levels.push_back(folders_in(path));
  }
  ASSERT_GT(plain.size(), 60u);

  int error = 0;
  const auto handle = FolderHandle::Open(root, &error);
  ASSERT_NE(handle, nullptr) << error;
  // The listings run on threads of their own here, as on the search's readers.
  // A helper ends once no folder waits, and helpers start others as listings
  // find more folders, up to the last listings' end: each is joined, and so
  // is every one it started before it ended.
  std::mutex helpers_mutex;
  std::vector<std::thread> helpers;
  std::vector<FoundFolder> found;
  FINDDIR(FolderRoute::ToRoot(handle), "*.*", found, SizesWanted::kAll, nullptr,
          [&](std::function<void()> task) {
            std::lock_guard<std::mutex> lock(helpers_mutex);
            helpers.emplace_back(std::move(task));
          });
  for (std::size_t joined = 0;; ++joined) {
    std::thread helper;
    {
      std::lock_guard<std::mutex> lock(helpers_mutex);
      if (joined == helpers.size()) break;
      helper = std::move(helpers[joined]);
    }
    helper.join();
  }
  EXPECT_GE(helpers.size(), 1u);
  std::vector<std::string> paths;
  for (const FoundFolder& each : found) {
    paths.push_back(each.route->path());
    EXPECT_EQ(Names(each.images), Names(ListedThroughHandle(each.route->path())))
        << each.route->path();
  }
  EXPECT_EQ(paths, plain);
}

// A stop flag that is set ends a listing before its next entry, and a folder
// scan before its next folder: a stop is honoured whatever the folder's size.
TEST(FolderScan, ASetStopFlagEndsListingsAndScans) {
  testing::TempFolder folder;
  for (int i = 0; i < 100; ++i) {
    folder.MakeFolder("F" + std::to_string(i) + "/SUB");
    folder.Write("I" + std::to_string(i) + ".ATR", Bytes(16));
  }
  int error = 0;
  const auto handle = FolderHandle::Open(folder.Folder(), &error);
  ASSERT_NE(handle, nullptr) << error;
  std::atomic<bool> stop{false};
  EXPECT_EQ(ListFolder(*handle, SizesWanted::kAll, &stop).entries.size(), 201u);  // with ".."
  EXPECT_EQ(ListImages(*handle, &stop).size(), 201u);  // with "[..]"
  std::vector<std::shared_ptr<const FolderRoute>> all;
  FINDDIR(FolderRoute::ToRoot(handle), "*.*", all, &stop);
  EXPECT_EQ(all.size(), 200u);

  stop = true;
  EXPECT_LE(ListFolder(*handle, SizesWanted::kAll, &stop).entries.size(), 1u);
  EXPECT_LE(ListFolder(folder.Folder(), SizesWanted::kAll, &stop).entries.size(), 1u);
  EXPECT_LE(ListImages(*handle, &stop).size(), 1u);
  std::vector<std::shared_ptr<const FolderRoute>> none;
  FINDDIR(FolderRoute::ToRoot(handle), "*.*", none, &stop);
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace brenvik
