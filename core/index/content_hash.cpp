#include "core/index/content_hash.h"

#include <openssl/evp.h>

namespace brenvik {
namespace {

// The algorithm is looked up once: a lookup per digest would cost more than
// hashing a small file.
const EVP_MD* Sha1() {
  static EVP_MD* const kSha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
  return kSha1;
}

}  // namespace

struct ContentHasher::Context {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  ~Context() { EVP_MD_CTX_free(context); }
};

ContentHasher::ContentHasher() : context_(std::make_unique<Context>()) {}
ContentHasher::~ContentHasher() = default;

void ContentHasher::Start() {
  good_ = context_->context != nullptr && Sha1() != nullptr &&
          EVP_DigestInit_ex2(context_->context, Sha1(), nullptr) == 1;
}

void ContentHasher::Add(const void* bytes, std::size_t length) {
  if (good_ && length > 0) good_ = EVP_DigestUpdate(context_->context, bytes, length) == 1;
}

bool ContentHasher::Finish(ContentHash& out) {
  unsigned int length = 0;
  if (!good_ || EVP_DigestFinal_ex(context_->context, out.data(), &length) != 1 ||
      length != out.size()) {
    good_ = false;
    return false;
  }
  good_ = false;
  return true;
}

std::string HashText(const ContentHash& hash) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(hash.size() * 2);
  for (unsigned char byte : hash) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0F]);
  }
  return text;
}

bool HashFromBytes(const std::string& bytes, ContentHash& hash) {
  if (bytes.size() != hash.size()) return false;
  for (std::size_t i = 0; i < hash.size(); ++i) hash[i] = static_cast<unsigned char>(bytes[i]);
  return true;
}

}  // namespace brenvik
