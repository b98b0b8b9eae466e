#include "core/search/line_store.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace brenvik {
namespace {

// Large enough that the blocks' own bookkeeping is nothing beside the lines,
// small enough that the last block's unused room is nothing beside a report.
constexpr std::size_t kBlockBytes = 256 * 1024;

}  // namespace

LineStore::LineStore(std::initializer_list<std::string_view> lines) { *this = lines; }

LineStore& LineStore::operator=(std::initializer_list<std::string_view> lines) {
  clear();
  for (std::string_view line : lines) push_back(line);
  return *this;
}

LineStore::LineStore(const LineStore& other) { *this = other; }

LineStore& LineStore::operator=(const LineStore& other) {
  if (this == &other) return *this;
  clear();
  line_ends_.reserve(other.size());
  for (std::string_view line : other) push_back(line);
  return *this;
}

const LineStore::Block& LineStore::BlockOf(std::size_t k) const {
  // The last block whose first line is at most K; most look-ups are of the
  // last block, where the lines are added.
  if (blocks_.back().first_line <= k) return blocks_.back();
  const auto after = std::upper_bound(
      blocks_.begin(), blocks_.end(), k,
      [](std::size_t line, const Block& block) { return line < block.first_line; });
  return *(after - 1);
}

std::string_view LineStore::operator[](std::size_t k) const {
  const Block& block = BlockOf(k);
  const std::size_t begin = k == block.first_line ? 0 : line_ends_[k - 1];
  return std::string_view(block.bytes.get() + begin, line_ends_[k] - begin);
}

char* LineStore::Append(std::size_t length) {
  // A line lies whole in one block, so that it can be handed out as one
  // piece; a line longer than a block has a block of its own size.
  if (length > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("line too long");
  if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < length) {
    Block& added = blocks_.emplace_back();
    added.capacity = std::max(kBlockBytes, length);
    // Not cleared: only the bytes written are touched.
    added.bytes.reset(new char[added.capacity]);
    added.first_line = line_ends_.size();
  }
  Block& block = blocks_.back();
  char* at = block.bytes.get() + block.used;
  block.used += length;
  line_ends_.push_back(static_cast<std::uint32_t>(block.used));
  return at;
}

void LineStore::push_back(std::string_view line) {
  char* at = Append(line.size());
  if (!line.empty()) std::memcpy(at, line.data(), line.size());
}

void LineStore::clear() {
  std::vector<Block>().swap(blocks_);
  std::vector<std::uint32_t>().swap(line_ends_);
}

std::vector<std::string> LineStore::Lines() const {
  std::vector<std::string> lines;
  lines.reserve(size());
  for (std::string_view line : *this) lines.emplace_back(line);
  return lines;
}

bool operator==(const LineStore& store, const std::vector<std::string>& lines) {
  return store.size() == lines.size() && std::equal(store.begin(), store.end(), lines.begin());
}

bool operator==(const LineStore& a, const LineStore& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace brenvik
