// An index never makes a search worse: a damaged, cut-off or foreign database
// is moved aside and made anew, an unwritable or full cache folder or a lock
// held by another program leaves the search without the index (one line says
// so), two searches at once both answer right, and no file's content is kept.
#include <gtest/gtest.h>

#include "core/index/packed_image.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/index/index_database.h"
#include "core/index/sqlite_database.h"
#include "core/text/file_names.h"
#include "tests/core/index_search_pair.h"
#include "tests/helpers/archive_writer.h"
#include "tests/helpers/disk_image_builder.h"
#include "tests/helpers/small_file_system.h"
#include "tests/helpers/temp_folder.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::DiskImageBuilder;
using testing::IndexSearchPair;
using testing::TempFolder;

const std::vector<std::string> kTexts = {"*.*", "ZAXXON.COM", "*.COM"};

Bytes DiskWith(const std::string& name, const std::string& payload) {
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  disk.StoredFile(361, name, "COM", 0x42, 10, Bytes(payload.begin(), payload.end()))
      .RootFile("ZAXXON", "COM");
  return disk.Atr();
}

void WriteCollection(const TempFolder& tree) {
  tree.Write("A.ATR", DiskWith("ALPHA", "first file's data"));
  tree.Write("NOMARK.ATR", Bytes(92176, 0));  // a message box every search
  tree.Write("sub/B.ATR", DiskWith("BETA", "second file's data"));
  tree.Write("sub/C.ZIP", testing::ZipArchive({{"C.ATR", DiskWith("GAMMA", "third")}}));
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class IndexFailureTest : public ::testing::Test {
 protected:
  IndexFailureTest() : pair(tree.Folder(), Database()) { WriteCollection(tree); }

  std::string Database() const { return BytesFromPath(cache.path() / "index.sqlite"); }

  TempFolder tree;
  TempFolder cache;
  IndexSearchPair pair;
};

struct Damage {
  const char* what;
  std::function<void(const fs::path& database)> apply;
};

const Damage kDamages[] = {
    {"garbage", [](const fs::path& database) {
       std::ofstream(database, std::ios::binary | std::ios::trunc) << std::string(5000, 'x');
     }},
    {"cut to half its size",
     [](const fs::path& database) { fs::resize_file(database, fs::file_size(database) / 2); }},
    {"cut after its first page", [](const fs::path& database) { fs::resize_file(database, 4096); }},
    {"another program's database",
     [](const fs::path& database) {
       fs::remove(database);
       brenvik::Database other(BytesFromPath(database), true, 1000);
       ASSERT_TRUE(other.Execute("CREATE TABLE notes(text); INSERT INTO notes VALUES('mine')"));
     }},
    {"a table missing",
     [](const fs::path& database) {
       brenvik::Database other(BytesFromPath(database), false, 1000);
       ASSERT_TRUE(other.Execute("DROP TABLE image"));
     }},
    {"a column more",
     [](const fs::path& database) {
       brenvik::Database other(BytesFromPath(database), false, 1000);
       ASSERT_TRUE(other.Execute("ALTER TABLE folder ADD COLUMN extra"));
     }},
    {"an index of another version",
     [](const fs::path& database) {
       brenvik::Database other(BytesFromPath(database), false, 1000);
       ASSERT_TRUE(other.Execute("PRAGMA user_version=99"));
     }},
};

TEST_F(IndexFailureTest, ADamagedOrForeignDatabaseIsMovedAsideAndMadeAnew) {
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.what);
    fs::remove_all(cache.path());
    fs::create_directories(cache.path());
    ASSERT_EQ(pair.Compare({"*.*"}), "");
    damage.apply(cache.path() / "index.sqlite");

    IndexUse use;
    ASSERT_EQ(pair.Compare({"*.*"}, &use), "");
    EXPECT_NE(use.notice.find("damaged"), std::string::npos) << use.notice;
    EXPECT_TRUE(fs::exists(cache.path() / "index.sqlite.damaged"));
    // At most one more search reads the images; then the index answers again.
    ASSERT_EQ(pair.Compare(kTexts, &use), "");
    ASSERT_EQ(pair.Compare(kTexts, &use), "");
    EXPECT_EQ(use.notice, "");
    EXPECT_EQ(use.read, 0u);
    EXPECT_EQ(use.answered, 4u);
  }
}

// Changes the packed value of every image the index holds with CHANGE.
void ChangeValues(const std::string& database,
                  const std::function<std::string(std::string)>& change) {
  brenvik::Database db(database, false, 1000);
  std::vector<std::pair<std::int64_t, std::string>> values;
  {
    Statement rows(db, "SELECT id, packed FROM image");
    while (rows.Step()) values.emplace_back(rows.Integer(0), rows.Blob(1));
  }
  ASSERT_FALSE(values.empty());
  Statement update(db, "UPDATE image SET packed = ?2 WHERE id = ?1");
  for (auto& [id, packed] : values) {
    ASSERT_TRUE(update.Bind(1, id).BindBlob(2, change(packed)).Run());
  }
}

TEST_F(IndexFailureTest, AChangedValueIsNotUsedTheImageIsReadAgainAndKeptAnew) {
  struct Change {
    const char* what;
    std::function<std::string(std::string)> apply;
  };
  const Change changes[] = {
      // A flipped bit anywhere: the checksum catches it.
      {"a flipped byte", [](std::string packed) {
         packed[packed.size() / 2] = static_cast<char>(packed[packed.size() / 2] ^ 0x04);
         return packed;
       }},
      {"cut short", [](std::string packed) { return packed.substr(0, packed.size() - 3); }},
      {"another version", [](std::string packed) {
         packed[0] = static_cast<char>(kPackedImageVersion + 1);
         return packed;
       }},
      // Counts that lie, resealed: the decoder's bounds catch them.
      {"an entry count of 2^31", [](std::string packed) {
         return testing::Resealed(testing::WithEntryCount(packed, std::uint64_t{1} << 31));
       }},
      {"an entry count of three", [](std::string packed) {
         return testing::Resealed(testing::WithEntryCount(packed, 3));
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    fs::remove_all(cache.path());
    fs::create_directories(cache.path());
    ASSERT_EQ(pair.Compare({"*.*"}), "");
    ChangeValues(Database(), change.apply);
    IndexUse use;
    ASSERT_EQ(pair.Compare(kTexts, &use), "");
    // The first of them read every image again and kept it anew.
    ASSERT_EQ(pair.Compare(kTexts, &use), "");
    EXPECT_EQ(use.read, 0u);
    EXPECT_EQ(use.answered, 4u);
    EXPECT_EQ(use.notice, "");
    ChangeValues(Database(), change.apply);
    use = pair.Indexed("*.*").use;
    EXPECT_EQ(use.read, 4u);
    EXPECT_NE(use.notice.find("damaged"), std::string::npos) << use.notice;
    // --cached leaves them out rather than show what they say.
    ChangeValues(Database(), change.apply);
    EXPECT_TRUE(pair.Cached("*.*").report.size() < pair.Plain("*.*").report.size());
  }
}

#ifndef _WIN32
TEST_F(IndexFailureTest, ALinkAtTheIndexOrItsJournalsIsMovedAsideNeverFollowed) {
  TempFolder outside;
  for (const char* suffix : {"", "-wal", "-shm"}) {
    SCOPED_TRACE(std::string("index.sqlite") + suffix);
    fs::remove_all(cache.path());
    fs::create_directories(cache.path());
    if (*suffix != '\0') {
      ASSERT_EQ(pair.Compare({"*.*"}), "");
    }
    const fs::path target = outside.path() / (std::string("target") + suffix);
    const fs::path link = cache.path() / (std::string("index.sqlite") + suffix);
    fs::create_symlink(target, link);
    IndexUse use;
    ASSERT_EQ(pair.Compare({"*.*"}, &use), "");
    EXPECT_TRUE(use.used) << use.notice;
    EXPECT_NE(use.notice.find("link"), std::string::npos) << use.notice;
    EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    EXPECT_TRUE(fs::is_symlink(link.string() + ".damaged"));
    ASSERT_EQ(pair.Compare(kTexts, &use), "");
    EXPECT_EQ(use.notice, "");
  }
  EXPECT_TRUE(fs::is_empty(outside.path()));
}
#endif

TEST_F(IndexFailureTest, AFullDiskMeansNoIndexButTheRightReport) {
  // Full from the start: there is no index.
  testing::SmallFileSystem full(1 << 20);
  if (!full.skip_reason().empty()) GTEST_SKIP() << full.skip_reason();
  full.FillUp();
  IndexSearchPair on_full(tree.Folder(), BytesFromPath(full.path() / "index.sqlite"));
  IndexUse use;
  ASSERT_EQ(on_full.Compare({"*.*"}, &use), "");
  EXPECT_FALSE(use.used);
  EXPECT_NE(use.notice.find("full"), std::string::npos) << use.notice;

  // Full once the index was made: new images are not kept.
  testing::SmallFileSystem small(1 << 20);
  IndexSearchPair on_small(tree.Folder(), BytesFromPath(small.path() / "index.sqlite"));
  ASSERT_EQ(on_small.Compare({"*.*"}), "");
  small.FillUp();
  for (int i = 0; i < 20; ++i) {
    tree.Write("new/N" + std::to_string(i) + ".ATR",
               DiskWith("NEW" + std::to_string(i), std::string(5000, static_cast<char>('a' + i))));
  }
  ASSERT_EQ(on_small.Compare(kTexts, &use), "");
  EXPECT_NE(use.notice.find("full"), std::string::npos) << use.notice;
  // No log is left behind to keep the disk full (an empty one that a
  // connection failing to open leaves takes no room).
  const auto log_bytes = [](const fs::path& folder) {
    std::error_code error;
    const auto bytes = fs::file_size(folder / "index.sqlite-wal", error);
    return error ? 0 : bytes;
  };
  EXPECT_EQ(log_bytes(small.path()), 0u);
  EXPECT_EQ(log_bytes(full.path()), 0u);
}

TEST_F(IndexFailureTest, AWriteThatFailsOnAFullDiskLeavesNoLog) {
  testing::SmallFileSystem small(1 << 20);
  if (!small.skip_reason().empty()) GTEST_SKIP() << small.skip_reason();
  IndexSearchPair on_small(tree.Folder(), BytesFromPath(small.path() / "index.sqlite"));
  ASSERT_EQ(on_small.Compare({"*.*"}), "");
  // Room for the log to grow a little, then none: many new images to write.
  for (int i = 0; i < 200; ++i) {
    tree.Write("new/N" + std::to_string(i) + ".ATR",
               DiskWith("NEW" + std::to_string(i), std::string(100, static_cast<char>('a' + i % 26))));
  }
  small.FillUp();
  fs::resize_file(small.path() / "filler", fs::file_size(small.path() / "filler") - 40000);
  IndexUse use;
  ASSERT_EQ(on_small.Compare({"*.*"}, &use), "");
  EXPECT_NE(use.notice.find("full"), std::string::npos) << use.notice;
  std::error_code error;
  const auto log = fs::file_size(small.path() / "index.sqlite-wal", error);
  EXPECT_TRUE(error || log == 0) << log;
  ASSERT_EQ(on_small.Compare(kTexts, &use), "");
}

TEST_F(IndexFailureTest, ALockHeldPastTheTimeoutMeansNoIndexAndNoWait) {
  ASSERT_EQ(pair.Compare({"*.*"}), "");
  pair.options.busy_timeout_ms = 300;
  tree.Write("sub/NEW.ATR", DiskWith("NEWER", "new"));
  {
    // Another program writing: the index still answers, but is not updated.
    brenvik::Database other(Database(), false, 1000);
    ASSERT_TRUE(other.Execute("BEGIN IMMEDIATE; DELETE FROM folder WHERE 0"));
    IndexUse use;
    ASSERT_EQ(pair.Compare(kTexts, &use), "");
    EXPECT_NE(use.notice.find("locked"), std::string::npos) << use.notice;
    EXPECT_EQ(use.answered, 4u);
  }
  {
    // Another program holding the file for itself: no index at all.
    brenvik::Database other(Database(), false, 1000);
    ASSERT_TRUE(other.Execute("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;"
                              " DELETE FROM folder WHERE 0"));
    const auto start = std::chrono::steady_clock::now();
    IndexUse use;
    ASSERT_EQ(pair.Compare({"*.*"}, &use), "");
    EXPECT_FALSE(use.used);
    EXPECT_NE(use.notice.find("locked"), std::string::npos) << use.notice;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  }
  IndexUse use;
  ASSERT_EQ(pair.Compare(kTexts, &use), "");
  EXPECT_EQ(use.notice, "");
}

TEST_F(IndexFailureTest, TwoSearchesAtOnceBothAnswerRight) {
  const std::vector<std::function<void()>> rounds = {
      [] {},  // an empty index: both read and write everything
      [this] {
        tree.Write("sub/D.ATR", DiskWith("DELTA", "fourth"));
        fs::remove(tree.path() / "A.ATR");
      },
      [] {},  // nothing changed: both answer from the index
  };
  for (const auto& change : rounds) {
    change();
    const testing::SeenSearch expected = pair.Plain("*.*");
    testing::SeenSearch first, second;
    std::thread one([&] { first = pair.Indexed("*.*"); });
    std::thread two([&] { second = pair.Indexed("*.*"); });
    one.join();
    two.join();
    EXPECT_EQ(testing::Difference(expected, first), "");
    EXPECT_EQ(testing::Difference(expected, second), "");
    EXPECT_EQ(first.use.notice + second.use.notice, "");
  }
  IndexUse use;
  ASSERT_EQ(pair.Compare(kTexts, &use), "");
  EXPECT_EQ(use.read, 0u);
}

TEST_F(IndexFailureTest, TheIndexHoldsNamesAndDigestsButNoFileContents) {
  const std::string payload = "Only-on-the-disk:7d1f02c9";
  tree.Write("SECRET.ATR", DiskWith("SECRET", payload + payload));
  ASSERT_EQ(pair.Compare({"*.*"}), "");
  std::string stored;
  for (const fs::directory_entry& file : fs::directory_iterator(cache.path())) {
    stored += ReadAll(file.path());
  }
  EXPECT_NE(stored.find("SECRET"), std::string::npos);
  EXPECT_EQ(stored.find("Only-on-the-disk"), std::string::npos);
}

#ifndef _WIN32
// Runs CHECK (which returns a problem, or empty) where permissions bind: as
// the user "nobody" in a child process when the tests run as root. FOLDERS
// and all they hold are given to that user first.
void ExpectAsUnprivileged(const std::vector<fs::path>& folders,
                          const std::function<std::string()>& check) {
  if (::geteuid() != 0) {
    EXPECT_EQ(check(), "");
    return;
  }
  constexpr uid_t kNobody = 65534;
  for (const fs::path& folder : folders) {
    // The way down to the folder must be open to that user.
    for (fs::path part = folder.parent_path(); part != part.root_path();
         part = part.parent_path()) {
      struct stat info {};
      if (::stat(part.c_str(), &info) == 0 && (info.st_mode & S_IXOTH) == 0) {
        ::chmod(part.c_str(), info.st_mode | S_IXOTH);
      }
    }
    ASSERT_EQ(::lchown(folder.c_str(), kNobody, kNobody), 0);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      ::lchown(entry.path().c_str(), kNobody, kNobody);
    }
  }
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
    const std::string problem = check();
    if (!problem.empty()) std::fprintf(stderr, "as nobody: %s\n", problem.c_str());
    ::_exit(problem.empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(IndexFailureTest, AnImageMadeUnreadableIsReadAgainAndReportedAsWithoutTheIndex) {
  ExpectAsUnprivileged({tree.path(), cache.path()}, [this]() -> std::string {
    std::string problem = pair.Compare({"*.*"});
    if (!problem.empty()) return problem;
    ::chmod((tree.path() / "A.ATR").c_str(), 0);
    IndexUse use;
    problem = pair.Compare(kTexts, &use);
    if (!problem.empty()) return problem;
    if (pair.Plain("*.*").boxes.size() != 2) return "no message about the unreadable image";
    if (::geteuid() != 0 && ::access((tree.path() / "A.ATR").c_str(), R_OK) == 0) {
      return "the image is still readable";
    }
    if (use.read != 1 || !use.notice.empty()) return "read " + std::to_string(use.read) + " " + use.notice;
    return std::string();
  });
}

TEST_F(IndexFailureTest, ACacheFolderThatCannotBeWrittenMeansNoIndex) {
  ASSERT_EQ(pair.Compare({"*.*"}), "");  // an index made by another user
  TempFolder unwritable;
  fs::copy_file(cache.path() / "index.sqlite", unwritable.path() / "existing.sqlite");
  ExpectAsUnprivileged({tree.path(), cache.path(), unwritable.path()}, [&]() -> std::string {
    ::chmod(unwritable.path().c_str(), 0555);
    for (const std::string& database :
         {BytesFromPath(unwritable.path() / "index.sqlite"),
          BytesFromPath(unwritable.path() / "new" / "index.sqlite"),
          BytesFromPath(unwritable.path() / "existing.sqlite")}) {
      IndexSearchPair elsewhere(tree.Folder(), database);
      IndexUse use;
      const std::string problem = elsewhere.Compare(kTexts, &use);
      if (!problem.empty()) return problem;
      if (use.used || use.notice.find("not used") == std::string::npos) {
        return "expected the index not to be used: " + use.notice;
      }
    }
    return std::string();
  });
  ::chmod(unwritable.path().c_str(), 0755);
}
#endif

}  // namespace
}  // namespace brenvik
