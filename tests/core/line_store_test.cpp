#include "core/search/line_store.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <string>
#include <vector>

namespace brenvik {
namespace {

// A line of LENGTH bytes that tells its number K.
std::string NumberedLine(std::size_t k, std::size_t length) {
  std::string line = std::to_string(k) + ":";
  line.resize(std::max(line.size(), length), static_cast<char>('a' + k % 26));
  return line;
}

TEST(LineStore, KeepsEveryLineAcrossBlocks) {
  // Short lines, empty ones and lines longer than a block in between; the
  // lines fill many blocks, so some begin a block and some end one.
  const std::size_t lengths[] = {0, 1, 31, 4000, 300 * 1024, 0, 17, 1024 * 1024, 2};
  std::vector<std::string> expected;
  LineStore store;
  EXPECT_TRUE(store.empty());
  for (std::size_t k = 0; k < 20000; ++k) {
    const std::size_t length = k % 997 == 5 ? lengths[(k / 997) % 9] : lengths[k % 4];
    expected.push_back(NumberedLine(k, length).substr(0, length == 0 ? 0 : std::string::npos));
    store.push_back(expected.back());
  }
  ASSERT_EQ(store.size(), expected.size());
  EXPECT_TRUE(store == expected);
  // Random access, from the back and the front, as a view reads the lines.
  for (std::size_t k = expected.size(); k-- > 0;) ASSERT_EQ(store[k], expected[k]) << k;
  EXPECT_EQ(store.back(), expected.back());
  EXPECT_EQ(store.Lines(), expected);
  EXPECT_EQ(store.end() - store.begin(), static_cast<std::ptrdiff_t>(expected.size()));
  EXPECT_EQ(std::find(store.begin(), store.end(), expected[12345]) - store.begin(), 12345);
  // A changed line is told from the rest.
  expected[7].push_back('x');
  EXPECT_FALSE(store == expected);
  expected.pop_back();
  EXPECT_FALSE(store == expected);
}

TEST(LineStore, AppendWritesInPlaceCopiesAreEqualAndClearEmpties) {
  LineStore store{"first", "", "third"};
  char* at = store.Append(5);
  std::copy_n("hello", 5, at);
  store.push_back("last");
  EXPECT_EQ(store, (std::vector<std::string>{"first", "", "third", "hello", "last"}));

  const LineStore copy = store;
  EXPECT_TRUE(copy == store);
  LineStore moved = std::move(store);
  EXPECT_TRUE(moved == copy);

  moved = {"new"};
  EXPECT_EQ(moved, std::vector<std::string>{"new"});
  moved.clear();
  EXPECT_TRUE(moved.empty());
  EXPECT_EQ(moved.begin(), moved.end());
  moved.push_back("again");
  EXPECT_EQ(moved[0], "again");
}

// The point of the store: a line costs its bytes and a few of index, where a
// string per line takes its bytes, the string and the heap's own overhead
// (about 80 bytes for a hit line of 30).
TEST(LineStore, ALineCostsLittleMoreThanItsBytes) {
  constexpr std::size_t kLines = 200000;
  constexpr std::size_t kLength = 30;
  const auto heap = [] {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
  };
  const std::size_t before = heap();
  LineStore store;
  for (std::size_t k = 0; k < kLines; ++k) store.push_back(NumberedLine(k, kLength));
  const std::size_t held = heap() - before;
  // The index grows by doubling, so it may hold up to twice its lines.
  EXPECT_LE(static_cast<double>(held) / kLines, kLength + 2 * 4 + 1.0);
  EXPECT_EQ(store[kLines - 1], NumberedLine(kLines - 1, kLength));
}

}  // namespace
}  // namespace brenvik
