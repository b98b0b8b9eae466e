// Folder trees as collections really hold them: links, unreadable folders,
// names that are not UTF-8, huge and deep folders, and images that change
// while the search runs. Every case must end with a clear outcome for every
// image and nothing else lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/folders/folder_handle.h"
#include "core/search/report_lines.h"
#include "core/search/scan.h"
#include "core/search/search_report.h"
#include "core/text/text_helpers.h"
#include "lang/language_tables.h"
#include "tests/helpers/archive_writer.h"
#include "tests/helpers/disk_image_builder.h"
#include "tests/helpers/recording_boxes.h"
#include "tests/helpers/temp_folder.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::DiskImageBuilder;
using testing::TempFolder;

// A small valid image whose root holds one file NAME.COM.
Bytes ImageHolding(const std::string& name) {
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  disk.RootFile(name, "COM");
  return disk.Atr();
}

// One search with "*.*" over a folder tree: the scan's records make the
// report, and the folders the scan reached are kept with their image lists.
struct Search : ScanConsumer {
  explicit Search(std::string top) : root(std::move(top)) {
    language.INITSPRACHEN();
    language.SetSPRACHE("en");
    language.SPRACHEWAEHLEN();
  }

  void Run() {
    SearchReport report(language, boxes, results, "*.*", root);
    report_ = &report;
    int error = 0;
    std::shared_ptr<const FolderHandle> top = FolderHandle::Open(root, &error);
    ASSERT_NE(top, nullptr) << error;
    Scan scan(std::move(top), threads);
    if (before_first_image) {
      // Runs once, on the one reader, after the folder was listed and
      // before any of its images is read.
      scan.set_examiner([this, done = false](const FolderHandle& folder, const PFILES& image,
                                             std::vector<ImageRecord>& out,
                                             const std::atomic<bool>* stop) mutable {
        if (!done) before_first_image();
        done = true;
        ExamineImageFile(folder, image, out, stop);
      });
    }
    scan.Run(*this);
    IMGCNT = report.IMGCNT;
    FUND = report.FUND;
    report_ = nullptr;
  }

  void FolderReached(std::size_t, const std::string& path,
                     const std::vector<PFILES>& images) override {
    folders.push_back(path);
    image_lists.push_back(images);
    report_->StartFolder(path);
  }
  void RecordReady(ImageRecord record) override { report_->Take(record); }
  bool ShowsListSizes() const override { return shows_sizes; }

  std::size_t threads = ReaderPool::kDefaultThreads;
  bool shows_sizes = false;  // as the main window: every file's size in the image lists
  std::function<void()> before_first_image;

  // The hit lines alone, without the empty lines and folder lines.
  std::vector<std::string> Hits() const {
    std::vector<std::string> hits;
    for (std::string_view line : results.RLISTE) {
      if (line.find(':') != std::string::npos && line.rfind("...", 0) != 0) hits.emplace_back(line);
    }
    return hits;
  }

  std::string root;
  Language language;
  testing::RecordingBoxes boxes;
  ResultLists results;
  std::int64_t IMGCNT = 0;
  std::int64_t FUND = 0;
  std::vector<std::string> folders;             // as the scan reached them, the top first
  std::vector<std::vector<PFILES>> image_lists;  // the image list of each

 private:
  SearchReport* report_ = nullptr;
};

std::string HitLine(const std::string& image, const std::string& entry) {
  return ZKNORM(image) + ": " + entry;
}

// The first control byte (below $20, or $7F) of TEXT, or -1.
int FirstControlByte(const std::string& text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return byte;
  }
  return -1;
}

TEST(HostileFolders, LinksAreNeitherFollowedAsFoldersNorLoadedTwice) {
  TempFolder tree;
  TempFolder elsewhere;
  tree.Write("GAMES.ATR", ImageHolding("GAMES"));
  tree.Write("SUB/INNER.ATR", ImageHolding("INNER"));
  elsewhere.Write("TARGET.ATR", ImageHolding("LINKED"));
  fs::create_directory_symlink("..", tree.path() / "SUB" / "UP");             // back to the root
  fs::create_directory_symlink(tree.path(), tree.path() / "SUB" / "ROOT");   // absolute, same
  fs::create_symlink(elsewhere.path() / "TARGET.ATR", tree.path() / "LINK.ATR");
  fs::create_symlink(tree.path() / "MISSING.ATR", tree.path() / "GONE.ATR");  // dangling
  fs::create_symlink(tree.path() / "GONE.ATR", tree.path() / "SUB" / "LOOP.XFD");
  fs::create_symlink("SELF.ATR", tree.path() / "SELF.ATR");                   // points at itself

  Search search(tree.Folder());
  search.Run();

  // Each image once; the link to an image is searched through its own name.
  EXPECT_EQ(search.Hits(), (std::vector<std::string>{HitLine("GAMES.ATR", "GAMES.COM"),
                                                      HitLine("LINK.ATR", "LINKED.COM"),
                                                      HitLine("INNER.ATR", "INNER.COM")}));
  EXPECT_EQ(search.IMGCNT, 3);
  // Dangling and looping links have no size: not loaded, on no list, no box.
  EXPECT_TRUE(search.results.ERRLISTE.empty());
  EXPECT_TRUE(search.boxes.errors.empty());
  // Only the real sub-folder was visited.
  EXPECT_EQ(search.folders, (std::vector<std::string>{tree.Folder(), tree.Folder() + "SUB/"}));
}

// Builds a tree with an unreadable folder, searches it and returns what went
// wrong (empty when all is as expected). Runs in a process whose user is bound
// by file permissions.
std::string SearchTreeWithUnreadableFolder(const TempFolder& tree) {
  Search search(tree.Folder());
  search.Run();
  const std::vector<std::string> expected{HitLine("A.ATR", "A.COM"), HitLine("B.ATR", "B.COM"),
                                          HitLine("Z.ATR", "Z.COM")};
  if (search.Hits() != expected) {
    std::string got;
    for (const std::string& line : search.Hits()) got += "[" + line + "]";
    return "hits " + got;
  }
  if (search.IMGCNT != 3) return "IMGCNT " + std::to_string(search.IMGCNT);
  if (!search.results.ERRLISTE.empty()) return "ERRLISTE not empty";
  if (!search.boxes.errors.empty()) return "message " + search.boxes.errors.front();
  return std::string();
}

TEST(HostileFolders, AnUnreadableFolderIsSkippedAndNothingElseLost) {
  TempFolder tree;
  tree.Write("A.ATR", ImageHolding("A"));
  tree.Write("M/B.ATR", ImageHolding("B"));
  tree.Write("N/LOCKED/HIDDEN.ATR", ImageHolding("HIDDEN"));
  tree.Write("N/LOCKED/DEEPER/HIDDEN2.ATR", ImageHolding("HIDDEN2"));
  tree.Write("N/Z/Z.ATR", ImageHolding("Z"));
  fs::permissions(tree.path() / "N" / "LOCKED", fs::perms::none, fs::perm_options::replace);

  if (::geteuid() != 0) {
    EXPECT_EQ(SearchTreeWithUnreadableFolder(tree), "");
    return;
  }
  // Permissions do not bind root: run the search in a child process as the
  // unprivileged user "nobody" (65534).
  constexpr uid_t kNobody = 65534;
  fs::permissions(tree.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::replace);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
    // The tree must be reachable for nobody.
    if (::access(tree.path().c_str(), R_OK | X_OK) != 0) ::_exit(3);
    const std::string problem = SearchTreeWithUnreadableFolder(tree);
    if (!problem.empty()) std::fprintf(stderr, "as nobody: %s\n", problem.c_str());
    ::_exit(problem.empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "running as root, and the user nobody cannot be used to test permissions";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the search as user nobody went wrong (see its message above)";
}

TEST(HostileFolders, NamesThatAreNotUtf8OrLookLikeOptionsAreFoundAndReported) {
  TempFolder tree;
  const std::vector<std::string> names{"SP\xE9" "CIAL.ATR", "\xFF\xFE.atr", "my game [v1].ATR",
                                       "-rf.ATR", "--help.xfd", " lead.ATR", "b(2) & c;.ATR"};
  const std::string odd_folder = "F\x80\xC3(";
  tree.Write(odd_folder + "/[x] -y/NEST\xE4.ATR", ImageHolding("NEST"));
  for (const std::string& name : names) {
    const bool xfd = name.size() > 3 && name.substr(name.size() - 3) == "xfd";
    tree.Write(name, xfd ? [] {
      DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
      disk.RootFile("X", "COM");
      return disk.Xfd();
    }() : ImageHolding("X"));
  }

  Search search(tree.Folder());
  search.Run();

  EXPECT_TRUE(search.boxes.errors.empty()) << search.boxes.errors.front();
  EXPECT_TRUE(search.results.ERRLISTE.empty());
  EXPECT_EQ(search.IMGCNT, static_cast<std::int64_t>(names.size()) + 1);
  const std::vector<std::string> hits = search.Hits();
  for (const std::string& name : names) {
    EXPECT_EQ(std::count(hits.begin(), hits.end(), HitLine(name, "X.COM")), 1) << name;
  }
  // The folder line of the nested image carries the raw bytes of its folders.
  const std::vector<std::string> lines = search.results.RLISTE.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), ".../" + odd_folder + "/[x] -y/"), lines.end());
  EXPECT_EQ(std::count(hits.begin(), hits.end(), HitLine("NEST\xE4.ATR", "NEST.COM")), 1);
}

TEST(HostileFolders, TwentyThousandImagesInOneFolder) {
  TempFolder tree;
  constexpr int kImages = 20000;
  std::vector<std::string> rejected;
  // One-byte files: each is opened and rejected, which is what costs time.
  for (int i = 0; i < kImages; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG%05d.ATR", i);
    const int handle = ::open((tree.path() / name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(handle, 0);
    ASSERT_EQ(::write(handle, "x", 1), 1);
    ::close(handle);
    rejected.push_back(name);
  }
  tree.Write("ZZZ.ATR", ImageHolding("LAST"));

  Search search(tree.Folder());
  search.Run();

  ASSERT_EQ(search.image_lists.size(), 1u);
  EXPECT_EQ(search.image_lists[0].size(), kImages + 2u);  // "[..]" and ZZZ.ATR as well
  EXPECT_EQ(search.results.ERRLISTE, rejected);
  EXPECT_EQ(search.Hits(), std::vector<std::string>{HitLine("ZZZ.ATR", "LAST.COM")});
  EXPECT_EQ(search.IMGCNT, 1);
}

TEST(HostileFolders, TreeFiftyFoldersDeep) {
  TempFolder tree;
  std::string relative;
  std::vector<std::string> expected;
  for (int depth = 0; depth < 50; ++depth) {
    relative += "LEVEL" + std::to_string(depth) + "/";
    if (depth % 7 == 6 || depth == 49) {
      const std::string image = "D" + std::to_string(depth) + ".ATR";
      tree.Write(relative + image, ImageHolding("D" + std::to_string(depth)));
      expected.push_back(HitLine(image, "D" + std::to_string(depth) + ".COM"));
    }
  }
  Search search(tree.Folder());
  search.Run();

  EXPECT_EQ(search.Hits(), expected);
  EXPECT_EQ(search.folders.size(), 51u);  // the top folder and the 50 below it
  EXPECT_EQ(search.folders.back(), tree.Folder() + relative);
  // The deepest folder line names the whole path below the root.
  EXPECT_NE(std::find(search.results.RLISTE.begin(), search.results.RLISTE.end(),
                      ".../" + relative),
            search.results.RLISTE.end());
}

TEST(HostileFolders, ImagesChangedBetweenListingAndLoading) {
  TempFolder tree;
  TempFolder fifo_folder;
  tree.Write("SUB/A.ATR", ImageHolding("A"));
  tree.Write("SUB/B.ATR", ImageHolding("B"));
  tree.Write("SUB/C.ATR", ImageHolding("C"));
  tree.Write("SUB/D.ATR", ImageHolding("D"));
  tree.Write("SUB/E.ATR", ImageHolding("E"));
  tree.Write("SUB/F.ATR", ImageHolding("F"));
  tree.Write("SUB/G.ATR", ImageHolding("G"));

  Search search(tree.Folder());
  search.threads = 1;  // one reader: none of the images is read before the change
  const fs::path sub = tree.path() / "SUB";
  bool changed = false;
  search.before_first_image = [&]() {
    if (changed) return;
    changed = true;
    fs::remove(sub / "A.ATR");                                      // removed
    tree.Write("SUB/B.ATR", ImageHolding("NEWB"));                  // replaced
    Bytes half = ImageHolding("C");
    half.resize(361 * 128);                                         // cut before its root
    tree.Write("SUB/C.ATR", half);
    fs::remove(sub / "D.ATR");
    fs::create_directory(sub / "D.ATR");                            // now a folder
    fs::remove(sub / "E.ATR");
    ASSERT_EQ(::mkfifo((sub / "E.ATR").c_str(), 0600), 0);          // now a pipe nobody writes
    fs::remove(sub / "G.ATR");
    fs::create_symlink("/dev/null", sub / "G.ATR");                 // now a device
  };
  search.Run();

  ASSERT_TRUE(changed);
  EXPECT_EQ(search.Hits(), (std::vector<std::string>{HitLine("B.ATR", "NEWB.COM"), HitLine("F.ATR", "F.COM")}));
  EXPECT_EQ(search.results.ERRLISTE, std::vector<std::string>{"C.ATR"});
  // The removed image, the folder, the pipe and the device are each skipped
  // with one I/O message; the pipe's and the device's say what they are.
  ASSERT_EQ(search.boxes.errors.size(), 4u);
  const std::string folder = tree.Folder() + "SUB/";
  EXPECT_EQ(search.boxes.errors[0].rfind(folder + "A.ATR: ", 0), 0u) << search.boxes.errors[0];
  EXPECT_EQ(search.boxes.errors[1].rfind(folder + "D.ATR: ", 0), 0u) << search.boxes.errors[1];
  EXPECT_EQ(search.boxes.errors[2], folder + "E.ATR: not an image file but a pipe or a device");
  EXPECT_EQ(search.boxes.errors[3], folder + "G.ATR: not an image file but a pipe or a device");
  EXPECT_EQ(search.IMGCNT, 2);
}

// Folders made and files written through handles, where paths are too long.
int MakeFolderAt(int parent, const std::string& name) {
  if (::mkdirat(parent, name.c_str(), 0755) != 0) return -1;
  return ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool WriteAt(int folder, const std::string& name, const Bytes& bytes) {
  const int file = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file < 0) return false;
  const bool written = ::write(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::close(file);
  return written;
}

TEST(HostileFolders, TreeDeeperThanTheLongestPath) {
  // Thirty folders with 250-byte names, an image in each: from the
  // seventeenth on, the images lie beyond the 4,096 bytes a path may have.
  TempFolder tree;
  int folder = ::open(tree.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  std::string relative;
  std::vector<std::string> expected;
  for (int depth = 0; depth < 30; ++depth) {
    std::string name = "LEVEL" + std::to_string(depth);
    name.resize(250, 'x');
    const int inner = MakeFolderAt(folder, name);
    ::close(folder);
    ASSERT_GE(inner, 0) << depth;
    folder = inner;
    relative += name + "/";
    const std::string label = "D" + std::to_string(depth);
    ASSERT_TRUE(WriteAt(folder, label + ".ATR", ImageHolding(label)));
    expected.push_back(HitLine(label + ".ATR", label + ".COM"));
  }
  ::close(folder);
  ASSERT_GT(tree.Folder().size() + relative.size(), 4096u * 1.5);

  Search search(tree.Folder());
  search.Run();

  EXPECT_EQ(search.Hits(), expected);
  EXPECT_EQ(search.IMGCNT, 30);
  EXPECT_TRUE(search.boxes.errors.empty()) << search.boxes.errors.front();
  EXPECT_TRUE(search.results.ERRLISTE.empty());
  EXPECT_EQ(search.folders.size(), 31u);  // the top folder and the 30 below it
  const std::vector<std::string> lines = search.results.RLISTE.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), ".../" + relative), lines.end());
}

TEST(HostileFolders, ControlBytesInNamesCannotForgeReportLines) {
  TempFolder tree;
  // A name made to add a folder line and a hit of its own to the report.
  const std::string forged = "REAL\n\n...FAKE\nFAKE.ATR     : DOS.SYS\nZ.ATR";
  tree.Write(forged, ImageHolding("X"));
  tree.Write("SUB\r\t\x1B/IN\x7F.ATR", ImageHolding("X"));
  tree.Write("BAD\n.ATR", Bytes(200, 0x11));  // unreadable, with a box
  DiskImageBuilder sparta = DiskImageBuilder::SingleDensity();
  tree.Write("SP\x01.ATR", sparta.SpartaMark().Atr());  // not searchable
  tree.Write("PACK.ZIP", testing::ZipArchive({{"IN\nNER.ATR", ImageHolding("X")}}));

  Search search(tree.Folder());
  search.Run();

  const ResultLists& results = search.results;
  EXPECT_EQ(results.RLISTE,
            (std::vector<std::string>{"", ".../",
                                      "REAL\\n\\n...FAKE\\nFAKE.ATR     : DOS.SYS\\nZ.ATR: X.COM",
                                      "PACK.ZIP/IN\\nNER.ATR: X.COM",
                                      "", ".../SUB\\r\\t\\x1B/", "IN\\x7F.ATR   : X.COM"}));
  EXPECT_EQ(results.ERRLISTE, std::vector<std::string>{"BAD\\n.ATR"});
  EXPECT_EQ(results.EXCLISTE, std::vector<std::string>{"SP\\x01.ATR"});
  EXPECT_EQ(search.boxes.errors,
            std::vector<std::string>{tree.Folder() + "BAD\\n.ATR: unknown size"});
  // Every line of the report and of the list box stays one line.
  const std::vector<std::string> report =
      ZEILEN(results, search.IMGCNT, search.FUND, "*.*", search.root, search.language);
  EXPECT_EQ(report.size(), 22u);
  for (const std::string& line : report) EXPECT_EQ(FirstControlByte(line), -1) << line;
  // The list box lines of the top folder's image list.
  const std::vector<PFILES>& top_list = search.image_lists.at(0);
  const std::vector<std::string> list = ZEIGEPCFILES(top_list, top_list.size());
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(list[1], "[SUB\\r\\t\\x1B]");
  for (const std::string& line : list) EXPECT_EQ(FirstControlByte(line), -1) << line;
}

TEST(HostileFolders, AFolderThatVanishesDuringTheSearchIsSkipped) {
  // B vanishes before the first image is read, on the one reader: before B
  // is listed when that image is the root's (the folders below are listed
  // after the root's images), after B was listed when it is A's (the
  // listings of the next folders are queued before the images of the first).
  struct Case {
    const char* what;
    bool image_in_root;
    bool link_out_of_the_tree;  // B's place then holds a link to other images
  };
  const Case cases[] = {
      {"removed before its listing", true, false},
      {"replaced by a link before its listing", true, true},
      {"removed after its listing", false, false},
      {"replaced by a link after its listing", false, true},
  };
  for (const Case& c : cases) {
    TempFolder tree;
    TempFolder outside;
    std::vector<std::string> expected;
    if (c.image_in_root) {
      tree.Write("ROOT.ATR", ImageHolding("ROOT"));
      expected.push_back(HitLine("ROOT.ATR", "ROOT.COM"));
    }
    tree.Write("A/A.ATR", ImageHolding("A"));
    for (const char* name : {"B1.ATR", "B2.ATR", "B3.ATR"}) {
      tree.Write(std::string("B/") + name, ImageHolding("B"));
      outside.Write(name, ImageHolding("OUTSIDE"));
    }
    tree.Write("C/C.ATR", ImageHolding("C"));
    expected.push_back(HitLine("A.ATR", "A.COM"));
    expected.push_back(HitLine("C.ATR", "C.COM"));

    Search search(tree.Folder());
    search.threads = 1;
    search.before_first_image = [&] {
      fs::remove_all(tree.path() / "B");
      if (c.link_out_of_the_tree) fs::create_directory_symlink(outside.path(), tree.path() / "B");
    };
    search.Run();

    EXPECT_EQ(search.Hits(), expected) << c.what;
    EXPECT_TRUE(search.boxes.errors.empty()) << c.what << ": " << search.boxes.errors.front();
    EXPECT_EQ(search.IMGCNT, static_cast<std::int64_t>(expected.size())) << c.what;
  }
}

// The command-line search lists without a look at each file, the main
// window with one; both pass over the same entries that hold no disk, and
// report the same. Links are looked at either way, never followed as folders.
TEST(HostileFolders, ListingsWithAndWithoutSizesReportTheSame) {
  TempFolder tree;
  TempFolder elsewhere;
  const Bytes image = ImageHolding("GAME");
  tree.Write("GAME.ATR", image);
  tree.Write("EMPTY.ATR", Bytes());
  tree.Write("JUNK.XFD", Bytes(7, 0x55));
  tree.Write("SUB/INNER.ATR", ImageHolding("INNER"));
  tree.Write("SUB/EMPTY.XFD", Bytes());
  tree.MakeFolder("FOLDER.ATR");
  elsewhere.Write("FAR.ATR", ImageHolding("FAR"));
  elsewhere.MakeFolder("AWAY");
  elsewhere.Write("AWAY/AWAY.ATR", ImageHolding("AWAY"));
  fs::create_symlink(elsewhere.path() / "FAR.ATR", tree.path() / "LINK.ATR");
  fs::create_symlink(elsewhere.path() / "AWAY", tree.path() / "TOFOLDER.ATR");
  fs::create_directory_symlink(elsewhere.path() / "AWAY", tree.path() / "SUB" / "AWAY");
  fs::create_symlink(tree.path() / "MISSING.ATR", tree.path() / "GONE.ATR");
  fs::create_symlink(tree.Folder() + "EMPTY.ATR", tree.path() / "TOEMPTY.ATR");
  ASSERT_EQ(::mkfifo((tree.path() / "PIPE.ATR").c_str(), 0600), 0);

  Search with_sizes(tree.Folder());
  with_sizes.shows_sizes = true;
  with_sizes.Run();
  Search without_sizes(tree.Folder());
  without_sizes.Run();

  EXPECT_EQ(without_sizes.Hits(),
            (std::vector<std::string>{HitLine("GAME.ATR", "GAME.COM"), HitLine("LINK.ATR", "FAR.COM"),
                                      HitLine("INNER.ATR", "INNER.COM")}));
  EXPECT_EQ(without_sizes.results.ERRLISTE, std::vector<std::string>{"JUNK.XFD"});
  EXPECT_EQ(without_sizes.IMGCNT, 3);  // JUNK.XFD is named, not counted
  EXPECT_TRUE(without_sizes.boxes.errors.empty()) << without_sizes.boxes.errors.front();
  EXPECT_EQ(with_sizes.results.RLISTE, without_sizes.results.RLISTE);
  EXPECT_EQ(with_sizes.results.ERRLISTE, without_sizes.results.ERRLISTE);
  EXPECT_EQ(with_sizes.results.EXCLISTE, without_sizes.results.EXCLISTE);
  EXPECT_EQ(with_sizes.boxes.errors, without_sizes.boxes.errors);
  EXPECT_EQ(with_sizes.IMGCNT, without_sizes.IMGCNT);
  EXPECT_EQ(with_sizes.folders, without_sizes.folders);

  // The same entries in both image lists; sizes differ only for regular
  // files, which are left to the open without sizes. Links always have theirs.
  ASSERT_EQ(with_sizes.image_lists.size(), without_sizes.image_lists.size());
  for (std::size_t folder = 0; folder < with_sizes.image_lists.size(); ++folder) {
    const std::vector<PFILES>& shown = with_sizes.image_lists[folder];
    const std::vector<PFILES>& unsized = without_sizes.image_lists[folder];
    ASSERT_EQ(shown.size(), unsized.size());
    for (std::size_t k = 0; k < shown.size(); ++k) {
      const std::string& name = shown[k].NAME;
      EXPECT_EQ(name, unsized[k].NAME);
      const bool regular_file = fs::is_regular_file(fs::symlink_status(
          fs::path(with_sizes.folders[folder]) / name));
      EXPECT_EQ(unsized[k].SIZE, regular_file ? kSizeAtOpen : shown[k].SIZE) << name;
    }
  }
  const std::vector<PFILES>& top = with_sizes.image_lists.at(0);
  const auto size_of = [&top](const std::string& name) {
    const auto found = std::find_if(top.begin(), top.end(),
                                    [&name](const PFILES& entry) { return entry.NAME == name; });
    return found == top.end() ? std::int64_t{-2} : found->SIZE;
  };
  EXPECT_EQ(size_of("GAME.ATR"), static_cast<std::int64_t>(image.size()));
  EXPECT_EQ(size_of("LINK.ATR"), static_cast<std::int64_t>(ImageHolding("FAR").size()));
  for (const char* none : {"EMPTY.ATR", "TOFOLDER.ATR", "GONE.ATR", "TOEMPTY.ATR", "PIPE.ATR",
                           "FOLDER.ATR", "[FOLDER.ATR]", "[SUB]"}) {
    EXPECT_EQ(size_of(none), 0) << none;
  }
}

TEST(HostileFolders, AWideTreeKeepsFewFoldersOpen) {
  // 150 folders with an image each, searched with few descriptors to spare:
  // each folder's handle must be closed once its images are taken.
  TempFolder tree;
  std::vector<std::string> expected;
  for (int i = 0; i < 150; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "F%03d", i);
    tree.Write(std::string(name) + "/" + name + ".ATR", ImageHolding(name));
    expected.push_back(HitLine(std::string(name) + ".ATR", std::string(name) + ".COM"));
  }
  const auto open_now = static_cast<rlim_t>(
      std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  rlimit few = before;
  few.rlim_cur = std::min(before.rlim_cur, open_now + 60);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);

  Search search(tree.Folder());
  search.Run();
  ::setrlimit(RLIMIT_NOFILE, &before);

  EXPECT_EQ(search.Hits(), expected);
  EXPECT_TRUE(search.boxes.errors.empty()) << search.boxes.errors.front();
}

}  // namespace
}  // namespace brenvik
