#include "core/image/archive_reader.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <memory>
#include <utility>

#include "core/image/image_formats.h"

namespace brenvik {
namespace {

// Bytes asked of the file, and of libarchive, at a time.
constexpr std::size_t kChunkLength = 64 * 1024;

enum class ContainerKind { kNone, kGzip, kZip, kSevenZip };

template <std::size_t N>
bool StartsWith(const std::vector<unsigned char>& head, const std::array<unsigned char, N>& magic) {
  return head.size() >= N && std::equal(magic.begin(), magic.end(), head.begin());
}

ContainerKind KindOf(const std::vector<unsigned char>& head) {
  constexpr std::array<unsigned char, 2> kGzip = {0x1F, 0x8B};
  constexpr std::array<unsigned char, 4> kZipEntry = {0x50, 0x4B, 0x03, 0x04};
  constexpr std::array<unsigned char, 4> kZipEmpty = {0x50, 0x4B, 0x05, 0x06};
  constexpr std::array<unsigned char, 6> kSevenZip = {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C};
  if (StartsWith(head, kGzip)) return ContainerKind::kGzip;
  if (StartsWith(head, kZipEntry) || StartsWith(head, kZipEmpty)) return ContainerKind::kZip;
  if (StartsWith(head, kSevenZip)) return ContainerKind::kSevenZip;
  return ContainerKind::kNone;
}

// The original file name a gzip header stores (its FNAME field), empty when it
// stores none within HEAD. Used only to pick the image format, never shown.
std::string GzipStoredName(const std::vector<unsigned char>& head) {
  constexpr std::size_t kFixedHeaderLength = 10;
  constexpr unsigned char kExtraField = 0x04;
  constexpr unsigned char kNameField = 0x08;
  if (head.size() < kFixedHeaderLength) return std::string();
  const unsigned char flags = head[3];
  std::size_t at = kFixedHeaderLength;
  if ((flags & kExtraField) != 0) {
    if (head.size() - at < 2) return std::string();
    const std::size_t extra_length = head[at] + 256u * head[at + 1];
    if (head.size() - at - 2 < extra_length) return std::string();
    at += 2 + extra_length;
  }
  if ((flags & kNameField) == 0) return std::string();
  std::string name;
  for (; at < head.size(); ++at) {
    if (head[at] == 0) return name;
    name.push_back(static_cast<char>(head[at]));
  }
  return std::string();  // the name runs on past the head
}

// A path inside a container: PATH (the container's own, empty for the
// outermost one) and NAME joined with "/".
std::string JoinInside(const std::string& path, const std::string& name) {
  return path.empty() ? name : path + "/" + name;
}

// The entry's name as the archive stores it: its bytes in the current locale's
// form, else as UTF-8, else "?" when libarchive can give neither.
std::string EntryName(archive_entry* entry) {
  if (const char* name = archive_entry_pathname(entry)) return name;
  if (const char* name = archive_entry_pathname_utf8(entry)) return name;
  return "?";
}

// libarchive reads a ByteSource through these callbacks, with positioned reads.
struct SourceReader {
  explicit SourceReader(ByteSource& byte_source) : source(byte_source) {}
  ByteSource& source;
  std::int64_t position = 0;
  std::vector<unsigned char> buffer;
  int io_error = 0;  // errno of the first failed read
};

la_ssize_t ReadCallback(archive* handle, void* data, const void** block) {
  SourceReader& reader = *static_cast<SourceReader*>(data);
  reader.buffer.resize(kChunkLength);
  int error = 0;
  const std::int64_t got = reader.source.ReadAt(reader.position, reader.buffer.data(),
                                                reader.buffer.size(), &error);
  if (got < 0) {
    if (reader.io_error == 0) reader.io_error = error;
    archive_set_error(handle, error, "read error");
    return ARCHIVE_FATAL;
  }
  reader.position += got;
  *block = reader.buffer.data();
  return static_cast<la_ssize_t>(got);
}

la_int64_t SeekCallback(archive*, void* data, la_int64_t offset, int whence) {
  SourceReader& reader = *static_cast<SourceReader*>(data);
  std::int64_t base = 0;
  if (whence == SEEK_CUR) base = reader.position;
  if (whence == SEEK_END) base = reader.source.Size();
  if ((offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset) ||
      base + offset < 0) {
    return ARCHIVE_FATAL;
  }
  reader.position = base + offset;
  return reader.position;
}

la_int64_t SkipCallback(archive*, void* data, la_int64_t request) {
  SourceReader& reader = *static_cast<SourceReader*>(data);
  const std::int64_t left = std::max<std::int64_t>(0, reader.source.Size() - reader.position);
  const std::int64_t step = std::clamp<std::int64_t>(request, 0, left);
  reader.position += step;
  return step;
}

struct ArchiveCloser {
  void operator()(archive* handle) const { archive_read_free(handle); }
};
using ArchiveHandle = std::unique_ptr<archive, ArchiveCloser>;

// One reading of a container and the containers nested in it, with the bounds
// they share.
class ContainerWalk {
 public:
  ContainerWalk(const ArchiveItemSink& sink, const std::atomic<bool>* stop,
                const ArchiveLimits& limits)
      : sink_(sink), stop_(stop), limits_(limits) {}

  // Reads the container SOURCE named NAME that lies at PATH inside the
  // outermost one (empty for that one itself), DEPTH levels down.
  void Read(ByteSource& source, const std::string& name, const std::string& path, int depth);

  const ArchiveReadSummary& summary() const { return summary_; }

 private:
  // How a read of an entry's data ended.
  enum class Data {
    kComplete,     // the whole entry was read
    kCut,          // the wanted length was reached; more may follow
    kDamagedEnd,   // read to its end, but the end did not check out (a bad CRC)
    kUnreadable,   // libarchive cannot unpack this entry; the next may be fine
    kFatal,        // the archive cannot be read on
    kOverBudget,   // the archive's bound on unpacked bytes was passed
    kStopped,      // the search was stopped
  };
  enum class Next { kGoOn, kEndArchive };

  Next ReadEntry(archive* handle, archive_entry* entry, const SourceReader& reader,
                 const std::string& path, int depth);
  void ReadGzipImage(archive* handle, const SourceReader& reader, ByteSource& source,
                     const std::string& name, const std::string& path);
  // Appends the entry's next bytes to OUT until it holds UNTIL bytes.
  Data ReadData(archive* handle, std::vector<unsigned char>& out, std::int64_t until);
  // Leaves an entry whose reading ended with DATA.
  Next LeaveEntry(Data data, archive* handle, archive_entry* entry, const SourceReader& reader,
                  const std::string& path);
  // Goes past the rest of an entry; see the bounds in the header.
  Next PassOver(archive* handle, archive_entry* entry, const SourceReader& reader,
                const std::string& path);

  void HandImage(const std::string& inner_path, const std::string& format_name,
                 std::vector<unsigned char> bytes, ImageProblem problem);
  void Report(const std::string& inner_path, OpenedImage image);
  void Report(const std::string& inner_path, ImageProblem problem);
  // A container that could not be read on: damaged, or an I/O error.
  void ReportFailure(const std::string& path, const SourceReader& reader);
  bool Stopped() const { return stop_ != nullptr && stop_->load(std::memory_order_relaxed); }

  const ArchiveItemSink& sink_;
  const std::atomic<bool>* stop_;
  const ArchiveLimits& limits_;
  ArchiveReadSummary summary_;
  std::vector<unsigned char> scratch_;
};

void ContainerWalk::Read(ByteSource& source, const std::string& name, const std::string& path,
                         int depth) {
  const ContainerKind kind = KindOf(source.Head());
  if (kind == ContainerKind::kNone) return;
  ArchiveHandle owner(archive_read_new());
  archive* handle = owner.get();
  if (handle == nullptr) return;
  switch (kind) {
    case ContainerKind::kGzip:
      // A gzip file holds one image (libarchive's raw format) or a zip archive.
      // Raw takes any bytes, so it is only offered behind the gzip mark.
      archive_read_support_filter_gzip(handle);
      archive_read_support_format_raw(handle);
      archive_read_support_format_zip(handle);
      break;
    case ContainerKind::kZip:
      archive_read_support_format_zip(handle);
      break;
    case ContainerKind::kSevenZip:
      archive_read_support_format_7zip(handle);
      break;
    case ContainerKind::kNone:
      return;
  }
  SourceReader reader(source);
  archive_read_set_callback_data(handle, &reader);
  archive_read_set_read_callback(handle, ReadCallback);
  archive_read_set_seek_callback(handle, SeekCallback);
  archive_read_set_skip_callback(handle, SkipCallback);
  if (archive_read_open1(handle) < ARCHIVE_WARN) {
    ReportFailure(path, reader);
    return;
  }
  while (!Stopped()) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(handle, &entry);
    if (status == ARCHIVE_EOF) return;
    if (status == ARCHIVE_FATAL) {
      ReportFailure(path, reader);
      return;
    }
    if (++summary_.entries > limits_.max_entries) {
      Report(path, ImageProblem::kTooLarge);
      return;
    }
    if (status < ARCHIVE_WARN) continue;  // this header is unusable; the next may be fine
    if (archive_format(handle) == ARCHIVE_FORMAT_RAW) {
      // The one image of a gzip file. Nothing follows it, and going past its
      // end would unpack it all.
      ReadGzipImage(handle, reader, source, name, path);
      return;
    }
    if (archive_entry_filetype(entry) != AE_IFREG) continue;  // folders, links
    if (ReadEntry(handle, entry, reader, path, depth) == Next::kEndArchive) return;
  }
}

ContainerWalk::Next ContainerWalk::ReadEntry(archive* handle, archive_entry* entry,
                                             const SourceReader& reader, const std::string& path,
                                             int depth) {
  const std::string name = EntryName(entry);
  const std::string inner = JoinInside(path, name);
  const bool named_image = HasDiskImageExtension(name) || IsGzipImageName(name);
  if (archive_entry_is_encrypted(entry)) {
    // Its bytes cannot be read, so only its name can say it is an image.
    if (named_image) Report(inner, ImageProblem::kEncrypted);
    return Next::kGoOn;
  }
  const bool over_size = archive_entry_size_is_set(entry) != 0 &&
                         archive_entry_size(entry) > limits_.max_image_bytes;
  if (named_image && over_size) {
    Report(inner, ImageProblem::kTooLarge);
    return PassOver(handle, entry, reader, path);
  }

  // The first bytes tell a container or an image by its mark.
  std::vector<unsigned char> bytes;
  const std::int64_t head_length =
      std::min<std::int64_t>(ByteSource::kHeadLength, limits_.max_image_bytes + 1);
  Data data = ReadData(handle, bytes, head_length);
  const bool container = KindOf(bytes) != ContainerKind::kNone;
  const std::int64_t stored_size =
      archive_entry_size_is_set(entry) != 0 ? archive_entry_size(entry) : -1;
  const bool image = !container && (named_image || RecognisedByContent(bytes, stored_size));
  if (!container && !image) return LeaveEntry(data, handle, entry, reader, path);
  if (container && depth >= limits_.max_depth) {
    Report(inner, OpenedImage());  // too deep: named among the unreadable images
    return LeaveEntry(data, handle, entry, reader, path);
  }
  if (over_size) {
    Report(inner, ImageProblem::kTooLarge);
    return LeaveEntry(data, handle, entry, reader, path);
  }
  if (data == Data::kCut) {
    if (archive_entry_size_is_set(entry) != 0) {
      bytes.reserve(static_cast<std::size_t>(std::max<la_int64_t>(archive_entry_size(entry), 0)));
    }
    data = ReadData(handle, bytes, limits_.max_image_bytes + 1);
  }
  if (static_cast<std::int64_t>(bytes.size()) > limits_.max_image_bytes) {
    Report(inner, ImageProblem::kTooLarge);
    return LeaveEntry(data, handle, entry, reader, path);
  }

  switch (data) {
    case Data::kStopped:
      return Next::kEndArchive;
    case Data::kOverBudget:
      Report(path, ImageProblem::kTooLarge);
      return Next::kEndArchive;
    case Data::kFatal:
      if (reader.io_error != 0) {
        ReportFailure(path, reader);
      } else if (image) {
        HandImage(inner, name, std::move(bytes), ImageProblem::kDamaged);
      } else {
        Report(inner, ImageProblem::kDamaged);
      }
      return Next::kEndArchive;
    case Data::kUnreadable:
      if (bytes.empty()) {
        Report(inner, ImageProblem::kUnsupportedCompression);
        return Next::kGoOn;
      }
      break;  // cut short after some bytes: damaged, as below
    case Data::kCut:  // not reached: the image bound was checked above
    case Data::kDamagedEnd:
    case Data::kComplete:
      break;
  }
  const bool whole = data == Data::kComplete;
  if (container) {
    // Opened from memory; whatever damage it has shows when it is read.
    MemoryByteSource nested(std::move(bytes));
    Read(nested, name, inner, depth + 1);
  } else {
    HandImage(inner, name, std::move(bytes), whole ? ImageProblem::kNone : ImageProblem::kDamaged);
  }
  return Next::kGoOn;
}

void ContainerWalk::ReadGzipImage(archive* handle, const SourceReader& reader,
                                  ByteSource& source, const std::string& name,
                                  const std::string& path) {
  std::string format_name = GzipStoredName(source.Head());
  if (format_name.empty()) format_name = NameInsideGzip(name);
  std::vector<unsigned char> bytes;
  const Data data = ReadData(handle, bytes, limits_.max_image_bytes + 1);
  if (static_cast<std::int64_t>(bytes.size()) > limits_.max_image_bytes) {
    Report(path, ImageProblem::kTooLarge);
    return;
  }
  switch (data) {
    case Data::kStopped:
      return;
    case Data::kOverBudget:
      Report(path, ImageProblem::kTooLarge);
      return;
    case Data::kFatal:
      if (reader.io_error != 0) {
        ReportFailure(path, reader);
        return;
      }
      HandImage(path, format_name, std::move(bytes), ImageProblem::kDamaged);
      return;
    case Data::kUnreadable:
      if (bytes.empty()) {
        Report(path, ImageProblem::kUnsupportedCompression);
        return;
      }
      HandImage(path, format_name, std::move(bytes), ImageProblem::kDamaged);
      return;
    case Data::kDamagedEnd:
      HandImage(path, format_name, std::move(bytes), ImageProblem::kDamaged);
      return;
    case Data::kCut:  // not reached: the image bound was checked above
    case Data::kComplete:
      HandImage(path, format_name, std::move(bytes), ImageProblem::kNone);
      return;
  }
}

ContainerWalk::Data ContainerWalk::ReadData(archive* handle, std::vector<unsigned char>& out,
                                            std::int64_t until) {
  const std::size_t limit = static_cast<std::size_t>(std::max<std::int64_t>(until, 0));
  while (out.size() < limit) {
    if (Stopped()) return Data::kStopped;
    const std::size_t have = out.size();
    const std::size_t want = std::min(kChunkLength, limit - have);
    // Grows by doubling, but never past the limit: memory stays bounded by it.
    if (have + want > out.capacity()) {
      out.reserve(std::min(limit, std::max(2 * out.capacity(), have + want)));
    }
    out.resize(have + want);
    const la_ssize_t got = archive_read_data(handle, out.data() + have, want);
    out.resize(have + static_cast<std::size_t>(std::max<la_ssize_t>(got, 0)));
    if (got == 0) return Data::kComplete;
    if (got == ARCHIVE_WARN) return Data::kDamagedEnd;
    if (got == ARCHIVE_FATAL) return Data::kFatal;
    if (got < 0) return Data::kUnreadable;
    summary_.bytes_unpacked += got;
    if (summary_.bytes_unpacked > limits_.max_total_bytes) return Data::kOverBudget;
  }
  return Data::kCut;
}

ContainerWalk::Next ContainerWalk::LeaveEntry(Data data, archive* handle, archive_entry* entry,
                                              const SourceReader& reader,
                                              const std::string& path) {
  switch (data) {
    case Data::kCut:
      return PassOver(handle, entry, reader, path);
    case Data::kFatal:
      ReportFailure(path, reader);
      return Next::kEndArchive;
    case Data::kOverBudget:
      Report(path, ImageProblem::kTooLarge);
      return Next::kEndArchive;
    case Data::kStopped:
      return Next::kEndArchive;
    case Data::kComplete:
    case Data::kDamagedEnd:
    case Data::kUnreadable:
      return Next::kGoOn;
  }
  return Next::kGoOn;
}

ContainerWalk::Next ContainerWalk::PassOver(archive* handle, archive_entry* entry,
                                            const SourceReader& reader,
                                            const std::string& path) {
  // A zip entry with a stored size is passed over by seeking, or by reading its
  // packed bytes; libarchive does that on the next header. Not so in a zip
  // that is gzip-compressed as a whole: there the packed bytes are unpacked.
  const bool zip = (archive_format(handle) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP;
  const bool unfiltered = archive_filter_count(handle) == 1;  // the "none" filter alone
  if (zip && unfiltered && archive_entry_size_is_set(entry) != 0) return Next::kGoOn;
  // Anything else libarchive would unpack to go past it, so it is read here,
  // where the bytes count against the archive's bound.
  scratch_.resize(kChunkLength);
  for (;;) {
    if (Stopped()) return Next::kEndArchive;
    const la_ssize_t got = archive_read_data(handle, scratch_.data(), scratch_.size());
    if (got == ARCHIVE_FATAL) {
      ReportFailure(path, reader);
      return Next::kEndArchive;
    }
    if (got <= 0) return Next::kGoOn;
    summary_.bytes_unpacked += got;
    if (summary_.bytes_unpacked > limits_.max_total_bytes) {
      Report(path, ImageProblem::kTooLarge);
      return Next::kEndArchive;
    }
  }
}

void ContainerWalk::HandImage(const std::string& inner_path, const std::string& format_name,
                              std::vector<unsigned char> bytes, ImageProblem problem) {
  auto source = std::make_shared<MemoryByteSource>(std::move(bytes));
  OpenedImage opened = OpenDiskImage(source, format_name);
  if (problem != ImageProblem::kNone) {
    opened.problem = problem;
    opened.damaged = opened.disk != nullptr;
  }
  Report(inner_path, std::move(opened));
}

void ContainerWalk::Report(const std::string& inner_path, OpenedImage image) {
  sink_(ArchiveItem{inner_path, std::move(image)});
}

void ContainerWalk::Report(const std::string& inner_path, ImageProblem problem) {
  OpenedImage refused;
  refused.problem = problem;
  Report(inner_path, std::move(refused));
}

void ContainerWalk::ReportFailure(const std::string& path, const SourceReader& reader) {
  if (reader.io_error != 0) {
    OpenedImage unreadable;
    unreadable.io_error = reader.io_error;
    Report(path, std::move(unreadable));
  } else {
    Report(path, ImageProblem::kDamaged);
  }
}

}  // namespace

bool LooksLikeContainer(const std::vector<unsigned char>& head) {
  return KindOf(head) != ContainerKind::kNone;
}

ArchiveReadSummary ReadContainer(ByteSource& source, const std::string& name,
                                 const ArchiveItemSink& sink, const std::atomic<bool>* stop,
                                 const ArchiveLimits& limits) {
  ContainerWalk walk(sink, stop, limits);
  walk.Read(source, name, std::string(), 0);
  return walk.summary();
}

}  // namespace brenvik
