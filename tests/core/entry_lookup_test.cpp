// Every entry of an image has a path of its own, and the path a user types
// finds it: by its bytes first, in any letter case only where that is unique.
#include "core/search/entry_lookup.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/text/shown_name.h"

namespace brenvik {
namespace {

DirectoryEntry Entry(const std::string& name, const std::string& extension, std::int32_t parent,
                     bool is_directory = false) {
  DirectoryEntry entry;
  entry.raw_name = name + std::string(8 - name.size(), ' ') + extension +
                   std::string(3 - extension.size(), ' ');
  entry.parent = parent;
  entry.is_directory = is_directory;
  return entry;
}

// A root with a repeated DOS.SYS, case twins, a name holding "/" and one
// holding "#1", and two sub-directories of one name, each with a file.
std::vector<DirectoryEntry> Disk() {
  return {
      Entry("DOS", "SYS", -1),         // 0
      Entry("DOS", "SYS", -1),         // 1
      Entry("_HELP", "R", -1),         // 2
      Entry("_HELP", "r", -1),         // 3
      Entry("A/B", "TXT", -1),         // 4
      Entry("A#1", "", -1),            // 5
      Entry("GAMES", "", -1, true),    // 6
      Entry("ZAXXON", "COM", 6),       // 7
      Entry("GAMES", "", -1, true),    // 8
      Entry("ZAXXON", "COM", 8),       // 9
      Entry("A", "", -1),              // 10
      Entry("DOS", "SYS", -1),         // 11
  };
}

TEST(UniqueEntryPaths, RepeatedNamesAreNumberedAndOwnSeparatorsEscaped) {
  const std::vector<std::string> expected = {
      "DOS.SYS",   "DOS.SYS#2",        "_HELP.R",  "_HELP.r",          "A\\x2FB.TXT", "A\\x231",
      "GAMES",     "GAMES/ZAXXON.COM", "GAMES#2",  "GAMES#2/ZAXXON.COM", "A",       "DOS.SYS#3"};
  EXPECT_EQ(UniqueEntryPaths(Disk()), expected);
}

TEST(FindEntryByPath, BytesFirstThenAnyCaseWhereUnique) {
  const std::vector<DirectoryEntry> disk = Disk();
  struct Case {
    std::string typed;
    bool found;
    std::size_t index;
    std::size_t count;
  };
  const Case cases[] = {
      {"DOS.SYS", true, 0, 1},
      {"/DOS.SYS#2", true, 1, 1},
      {"dos.sys#3", true, 11, 1},
      {"DOS.SYS#4", false, 0, 0},
      {"_HELP.r", true, 3, 1},
      {"_HELP.R", true, 2, 1},
      {"_help.r", false, 0, 2},  // two entries in other letter cases: neither
      {"A\\x2FB.TXT", true, 4, 1},
      {"a\\x2fb.txt", true, 4, 1},
      {"A/B.TXT", false, 0, 0},  // a directory A holds no B.TXT
      {"A\\x231", true, 5, 1},
      {"A#1", false, 0, 0},      // the first A is A itself
      {"A", true, 10, 1},
      {"GAMES#2/ZAXXON.COM", true, 9, 1},
      {"games/zaxxon.com", true, 7, 1},
  };
  for (const Case& c : cases) {
    const EntryLookup lookup = FindEntryByPath(disk, c.typed);
    EXPECT_EQ(lookup.found, c.found) << c.typed;
    if (c.found) {
      EXPECT_EQ(lookup.index, c.index) << c.typed;
    }
    EXPECT_EQ(lookup.same_path_count, c.count) << c.typed;
  }
}

// Whatever the names, no two entries of one directory share a path: names
// made of the bytes that could be mistaken for separators, escapes and
// numbers, each met up to three times.
TEST(UniqueEntryPaths, NoTwoEntriesShareAPath) {
  const std::string alphabet = "\\/#1x";
  std::vector<std::string> names{""};
  for (std::size_t start = 0; start < names.size(); ++start) {
    if (names[start].size() < 4) {
      for (char c : alphabet) names.push_back(names[start] + c);
    }
  }
  std::vector<DirectoryEntry> entries;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    for (int copy = 0; copy < 3; ++copy) entries.push_back(Entry(name, "", -1));
  }
  const std::vector<std::string> paths = UniqueEntryPaths(entries);
  const std::set<std::string> distinct(paths.begin(), paths.end());
  EXPECT_EQ(distinct.size(), paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    ASSERT_EQ(paths[i].find('/'), std::string::npos) << paths[i];
    const EntryLookup lookup = FindEntryByPath(entries, paths[i]);
    ASSERT_TRUE(lookup.found) << paths[i];
    ASSERT_EQ(lookup.index, i) << paths[i];
  }
}

}  // namespace
}  // namespace brenvik
