// SHA-1 digests of file contents and disk sectors, computed with OpenSSL's
// libcrypto (which uses the processor's SHA instructions where it has them).
// This is the only part of the program that sees OpenSSL.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>

namespace brenvik {

using ContentHash = std::array<unsigned char, 20>;

// The digest as 40 lower-case hexadecimal digits.
std::string HashText(const ContentHash& hash);
// The digest's 20 bytes as a string (how the index stores it); a string of any
// other length gives false.
bool HashFromBytes(const std::string& bytes, ContentHash& hash);
inline std::string HashBytes(const ContentHash& hash) {
  return std::string(reinterpret_cast<const char*>(hash.data()), hash.size());
}

// Hashes a run of bytes given in pieces. One hasher is used by one thread.
class ContentHasher {
 public:
  ContentHasher();
  ~ContentHasher();
  ContentHasher(const ContentHasher&) = delete;
  ContentHasher& operator=(const ContentHasher&) = delete;

  // Starts a new digest.
  void Start();
  void Add(const void* bytes, std::size_t length);
  // The digest of everything added since Start(). False when the library failed.
  bool Finish(ContentHash& out);

 private:
  struct Context;
  std::unique_ptr<Context> context_;
  bool good_ = false;
};

}  // namespace brenvik
