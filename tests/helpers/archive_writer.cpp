#include "tests/helpers/archive_writer.h"

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace brenvik::testing {
namespace {

struct WriterCloser {
  void operator()(archive* handle) const { archive_write_free(handle); }
};

la_ssize_t AppendBytes(archive*, void* data, const void* buffer, size_t length) {
  Bytes& out = *static_cast<Bytes*>(data);
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  out.insert(out.end(), bytes, bytes + length);
  return static_cast<la_ssize_t>(length);
}

void Check(archive* handle, int status, const char* step) {
  if (status < ARCHIVE_WARN) {
    const char* reason = archive_error_string(handle);
    throw std::runtime_error(std::string(step) + ": " + (reason != nullptr ? reason : "?"));
  }
}

void WriteData(archive* handle, const ArchiveFile& file) {
  if (!file.bytes.empty()) {
    Check(handle, static_cast<int>(archive_write_data(handle, file.bytes.data(), file.bytes.size())),
          "write data");
  }
  const Bytes zeros(64 * 1024, 0);
  for (std::int64_t left = file.trailing_zeros; left > 0;) {
    const std::size_t piece = static_cast<std::size_t>(
        std::min<std::int64_t>(left, static_cast<std::int64_t>(zeros.size())));
    Check(handle, static_cast<int>(archive_write_data(handle, zeros.data(), piece)), "write zeros");
    left -= static_cast<std::int64_t>(piece);
  }
}

// The thread's locale for the life of the object: libarchive's writers take
// names in its character set. "C" stores a name's bytes as they are (and
// marks no zip name as UTF-8); "C.UTF-8" reads them as UTF-8.
class ThreadLocale {
 public:
  explicit ThreadLocale(const char* name)
      : locale_(newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0))) {
    if (locale_ == static_cast<locale_t>(0)) throw std::runtime_error(std::string("no locale ") + name);
    previous_ = uselocale(locale_);
  }
  ~ThreadLocale() {
    uselocale(previous_);
    freelocale(locale_);
  }
  ThreadLocale(const ThreadLocale&) = delete;
  ThreadLocale& operator=(const ThreadLocale&) = delete;

 private:
  locale_t locale_;
  locale_t previous_;
};

// Writes FILES with a writer that SET_UP has given its format, filters and
// options, taking the names in the character set of LOCALE.
Bytes Write(const std::vector<ArchiveFile>& files, void (*set_up)(archive*),
            const std::string& passphrase = "", const char* locale = "C") {
  const ThreadLocale names(locale);
  std::unique_ptr<archive, WriterCloser> owner(archive_write_new());
  archive* handle = owner.get();
  set_up(handle);
  if (!passphrase.empty()) {
    Check(handle, archive_write_set_options(handle, "zip:encryption=zipcrypt"), "encryption");
    Check(handle, archive_write_set_passphrase(handle, passphrase.c_str()), "passphrase");
  }
  Check(handle, archive_write_set_bytes_in_last_block(handle, 1), "block");
  Bytes out;
  Check(handle, archive_write_open(handle, &out, nullptr, AppendBytes, nullptr), "open");
  for (const ArchiveFile& file : files) {
    std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(),
                                                                   archive_entry_free);
    archive_entry_copy_pathname(entry.get(), file.name.c_str());
    const bool folder = !file.name.empty() && file.name.back() == '/';
    archive_entry_set_filetype(entry.get(), folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry.get(), folder ? 0755 : 0644);
    archive_entry_set_size(entry.get(), folder ? 0
                                               : static_cast<la_int64_t>(file.bytes.size()) +
                                                     file.trailing_zeros);
    Check(handle, archive_write_header(handle, entry.get()), "header");
    if (!folder) WriteData(handle, file);
  }
  Check(handle, archive_write_close(handle), "close");
  return out;
}

}  // namespace

Bytes ZipArchive(const std::vector<ArchiveFile>& files, const std::string& passphrase) {
  return Write(files, [](archive* handle) { archive_write_set_format_zip(handle); }, passphrase);
}

Bytes StoredZipArchive(const std::vector<ArchiveFile>& files) {
  return Write(files, [](archive* handle) {
    archive_write_set_format_zip(handle);
    archive_write_set_options(handle, "zip:compression=store");
  });
}

Bytes Utf8ZipArchive(const std::vector<ArchiveFile>& files) {
  return Write(files, [](archive* handle) { archive_write_set_format_zip(handle); }, "", "C.UTF-8");
}

Bytes SevenZipArchive(const std::vector<ArchiveFile>& files) {
  return Write(files, [](archive* handle) { archive_write_set_format_7zip(handle); }, "", "C.UTF-8");
}

Bytes GzipFile(const ArchiveFile& file) {
  ArchiveFile unnamed = file;
  unnamed.name = "data";
  Bytes out = Write({unnamed}, [](archive* handle) {
    archive_write_set_format_raw(handle);
    archive_write_add_filter_gzip(handle);
  });
  if (!file.name.empty()) {
    // The header's FNAME field: flag bit 3, the name and a zero byte after the
    // 10 fixed bytes. The trailer's CRC covers the data only, so it stays valid.
    constexpr std::size_t kFixedHeaderLength = 10;
    if (out.size() < kFixedHeaderLength || out[3] != 0) throw std::runtime_error("gzip header");
    out[3] |= 0x08;
    Bytes name(file.name.begin(), file.name.end());
    name.push_back(0);
    out.insert(out.begin() + kFixedHeaderLength, name.begin(), name.end());
  }
  return out;
}

}  // namespace brenvik::testing
