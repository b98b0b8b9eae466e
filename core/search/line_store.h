// An append-only list of text lines (byte strings) kept compact: the bytes of
// all lines lie one after another in large blocks, and a line costs its bytes
// and four of index. A report of millions of hit lines then takes little more
// memory than its text, where a string per line would take three times that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brenvik {

class LineStore {
 public:
  LineStore() = default;
  LineStore(std::initializer_list<std::string_view> lines);
  LineStore& operator=(std::initializer_list<std::string_view> lines);
  LineStore(LineStore&&) noexcept = default;
  LineStore& operator=(LineStore&&) noexcept = default;
  LineStore(const LineStore& other);
  LineStore& operator=(const LineStore& other);

  std::size_t size() const { return line_ends_.size(); }
  bool empty() const { return line_ends_.empty(); }
  // Line K (below size()); valid until the store is cleared or destroyed.
  std::string_view operator[](std::size_t k) const;
  std::string_view back() const { return (*this)[size() - 1]; }

  void push_back(std::string_view line);
  // Adds a line of LENGTH bytes and gives its bytes to be written in place.
  char* Append(std::size_t length);
  // Forgets every line and gives the memory back.
  void clear();

  // The lines as strings: for comparisons in tests and small reports.
  std::vector<std::string> Lines() const;

  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    const_iterator() = default;
    const_iterator(const LineStore* store, std::size_t k) : store_(store), k_(k) {}
    std::string_view operator*() const { return (*store_)[k_]; }
    std::string_view operator[](difference_type n) const { return (*store_)[Index(n)]; }
    const_iterator& operator++() { ++k_; return *this; }
    const_iterator operator++(int) { const_iterator was = *this; ++k_; return was; }
    const_iterator& operator--() { --k_; return *this; }
    const_iterator operator--(int) { const_iterator was = *this; --k_; return was; }
    const_iterator& operator+=(difference_type n) { k_ = Index(n); return *this; }
    const_iterator& operator-=(difference_type n) { k_ = Index(-n); return *this; }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
      return static_cast<difference_type>(a.k_) - static_cast<difference_type>(b.k_);
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.k_ == b.k_; }
    friend bool operator!=(const const_iterator& a, const const_iterator& b) { return a.k_ != b.k_; }
    friend bool operator<(const const_iterator& a, const const_iterator& b) { return a.k_ < b.k_; }
    friend bool operator>(const const_iterator& a, const const_iterator& b) { return a.k_ > b.k_; }
    friend bool operator<=(const const_iterator& a, const const_iterator& b) { return a.k_ <= b.k_; }
    friend bool operator>=(const const_iterator& a, const const_iterator& b) { return a.k_ >= b.k_; }

   private:
    std::size_t Index(difference_type n) const {
      return static_cast<std::size_t>(static_cast<difference_type>(k_) + n);
    }
    const LineStore* store_ = nullptr;
    std::size_t k_ = 0;
  };
  using iterator = const_iterator;
  using value_type = std::string_view;
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size()); }

 private:
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    std::size_t used = 0;
    std::size_t first_line = 0;  // the index of the block's first line
  };
  // The block that holds line K.
  const Block& BlockOf(std::size_t k) const;

  std::vector<Block> blocks_;
  // Per line, where it ends in its block; it begins where the line before it
  // ends, or at 0 for a block's first line.
  std::vector<std::uint32_t> line_ends_;
};

bool operator==(const LineStore& store, const std::vector<std::string>& lines);
inline bool operator==(const std::vector<std::string>& lines, const LineStore& store) {
  return store == lines;
}
inline bool operator!=(const LineStore& store, const std::vector<std::string>& lines) {
  return !(store == lines);
}
bool operator==(const LineStore& a, const LineStore& b);

}  // namespace brenvik
