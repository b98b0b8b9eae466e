#include "core/image/archive_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "core/image/gzip_members.h"
#include "core/image/image_formats.h"
#include "core/text/code_page_437.h"

namespace brenvik {
namespace {

// Bytes asked of the file at a time, and of libarchive when passing over.
constexpr std::size_t kChunkLength = 64 * 1024;
// Bytes asked of libarchive at a time when an entry is kept.
constexpr std::size_t kKeptPiece = 1024 * 1024;
// The room an image of unknown size grows by, at least.
constexpr std::size_t kGrowth = 1024 * 1024;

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

// The size of the image a gzip file SOURCE holds, as its trailer states it
// (modulo 4 GiB, and only for its last member), or -1 when the trailer
// cannot be read. A hint for the room to ask for first, never trusted further.
std::int64_t GzipSizeHint(ByteSource& source) {
  const std::int64_t size = source.Size();
  if (size < 18) return -1;  // header and trailer
  unsigned char trailer[4] = {};
  int error = 0;
  if (source.ReadAt(size - 4, trailer, sizeof trailer, &error) != 4) return -1;
  return static_cast<std::int64_t>(trailer[0]) | (static_cast<std::int64_t>(trailer[1]) << 8) |
         (static_cast<std::int64_t>(trailer[2]) << 16) | (static_cast<std::int64_t>(trailer[3]) << 24);
}

// A path inside a container: PATH (the container's own, empty for the
// outermost one) and NAME joined with "/".
std::string JoinInside(const std::string& path, const std::string& name) {
  return path.empty() ? name : path + "/" + name;
}

// NAME without the "./" that some archivers put before every member.
std::string WithoutLeadingDotSlash(std::string name) {
  while (name.size() > 2 && name[0] == '.' && name[1] == '/') name.erase(0, 2);
  return name;
}

// True for a member that macOS adds to the archives it makes: anything in a
// "__MACOSX" folder, and AppleDouble files ("._NAME", a file's resource fork).
bool IsMacMetadata(const std::string& name) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = name.find('/', start);
    const std::string part = name.substr(start, end == std::string::npos ? end : end - start);
    if (part == "__MACOSX") return true;
    if (end == std::string::npos) return part.rfind("._", 0) == 0;
    start = end + 1;
  }
}

// libarchive converts member names to the character set of the calling
// thread's locale, which it learns once per handle (when an option is set
// or the first header is read). While it does so the thread takes a UTF-8
// locale, so that every name comes out as UTF-8 whatever locale the program
// runs in; the user's locale is back as soon as libarchive returns. Without
// a UTF-8 locale on the system, names stay as libarchive gives them.
class Utf8Names {
 public:
  Utf8Names() {
    static const locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (utf8 != static_cast<locale_t>(0)) previous_ = uselocale(utf8);
  }
  ~Utf8Names() {
    if (previous_ != static_cast<locale_t>(0)) uselocale(previous_);
  }
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;

 private:
  locale_t previous_ = static_cast<locale_t>(0);
};

int OpenHandle(archive* handle) {
  const Utf8Names utf8;
  return archive_read_open1(handle);
}

int NextHeader(archive* handle, archive_entry** entry) {
  const Utf8Names utf8;
  return archive_read_next_header(handle, entry);
}

// The entry's name as the archive stores it, as UTF-8. A 7z stores UTF-16,
// which libarchive turns into UTF-8; so it does with a zip name whose entry
// is flagged as UTF-8. Any other zip name comes as its bytes: UTF-8 when
// they are valid UTF-8 (as zip on Linux and macOS writes them, without the
// flag), else code page 437, the character set of DOS and Windows zips.
// "?" when libarchive can give no name.
std::string EntryName(archive_entry* entry) {
  const Utf8Names utf8;
  const char* name = archive_entry_pathname_utf8(entry);
  if (name == nullptr) name = archive_entry_pathname(entry);
  if (name == nullptr) return "?";
  const std::string stored = name;
  return IsUtf8(stored) ? stored : Cp437ToUtf8(stored);
}

// True when BYTES, an image's first bytes, begin like something libarchive
// reads as an archive or another gzip file once it has taken off the gzip
// wrapper: the mark of a gzip, zip or 7z file, or "PK" (its zip reader takes
// the other "PK" records too). Such a gzip file is left to libarchive.
bool BeginsLikePackedData(const ImageBuffer& bytes) {
  constexpr std::size_t kMarkLength = 8;
  const std::size_t length = std::min(bytes.size(), kMarkLength);
  if (length >= 2 && bytes.data()[0] == 'P' && bytes.data()[1] == 'K') return true;
  return KindOf(std::vector<unsigned char>(bytes.data(), bytes.data() + length)) !=
         ContainerKind::kNone;
}

bool IsSet(const std::atomic<bool>* flag) {
  return flag != nullptr && flag->load(std::memory_order_relaxed);
}

// A buffer of kChunkLength bytes that is not zero-filled: every byte in it
// is written (by a read, or by libarchive) before it is used.
using ChunkBuffer = std::unique_ptr<unsigned char[]>;
ChunkBuffer NewChunkBuffer() { return ChunkBuffer(new unsigned char[kChunkLength]); }

// libarchive reads a ByteSource through these callbacks, with positioned
// reads. They never throw: their buffer is made before libarchive calls them.
struct SourceReader {
  SourceReader(ByteSource& byte_source, const std::atomic<bool>* stop_flag)
      : source(byte_source), stop(stop_flag), buffer(NewChunkBuffer()) {}
  ByteSource& source;
  const std::atomic<bool>* stop;
  std::int64_t position = 0;
  ChunkBuffer buffer;
  int io_error = 0;  // errno of the first failed read
};

la_ssize_t ReadCallback(archive* handle, void* data, const void** block) {
  SourceReader& reader = *static_cast<SourceReader*>(data);
  // A stop ends the reading between two pieces of the file, also while
  // libarchive unpacks an entry it was asked to pass over.
  if (IsSet(reader.stop)) {
    archive_set_error(handle, ECANCELED, "stopped");
    return ARCHIVE_FATAL;
  }
  int error = 0;
  const std::int64_t got =
      reader.source.ReadAt(reader.position, reader.buffer.get(), kChunkLength, &error);
  if (got < 0) {
    if (reader.io_error == 0) reader.io_error = error;
    archive_set_error(handle, error, "read error");
    return ARCHIVE_FATAL;
  }
  reader.position += got;
  *block = reader.buffer.get();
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

// How a read of an entry's data ended.
enum class Data {
  kComplete,     // the whole entry was read
  kCut,          // the wanted length was reached; more may follow
  kDamagedEnd,   // read to its end, but the end did not check out (a bad CRC)
  kUnreadable,   // libarchive cannot unpack this entry; the next may be fine
  kFatal,        // the archive cannot be read on
  kNoRoom,       // no memory for the entry's bytes; the entry may be passed over
  kStopped,      // the search was stopped
};

// How ReadData tells a read that gave no byte: the end, damage, or a stop.
Data EndOfData(la_ssize_t got, const std::atomic<bool>* stop) {
  if (got == 0) return Data::kComplete;
  if (got == ARCHIVE_WARN) return Data::kDamagedEnd;
  if (got == ARCHIVE_FATAL) return IsSet(stop) ? Data::kStopped : Data::kFatal;
  return Data::kUnreadable;
}

// A zip member that a helper may read ahead: a file that by its name is a
// disk image, not encrypted, of a stored size within BOUND.
bool MayReadAhead(archive_entry* entry, std::int64_t bound) {
  if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_is_encrypted(entry)) return false;
  if (archive_entry_size_is_set(entry) == 0) return false;
  const std::int64_t size = archive_entry_size(entry);
  if (size <= 0 || size > bound) return false;
  const std::string name = WithoutLeadingDotSlash(EntryName(entry));
  return !IsMacMetadata(name) && (HasDiskImageExtension(name) || IsGzipImageName(name));
}

// Helpers of the reading thread for a zip archive: each on a thread of its
// own, with a libarchive handle of its own over the same file, inflates its
// turn of the members (with H helpers, member I is the reading thread's when
// I is a multiple of H + 1, else helper I mod (H + 1) - 1's), so that the
// members of one archive are inflated on several cores. The reading thread
// still takes every member in the archive's order and judges each as
// before; a helper only saves it the inflating of a member that is a disk
// image by its name.
//
// A helper runs ahead of the reading thread by at most kMembersAhead of its
// members, so that neither waits for the other at every member. Its buffers
// are counted in the memory budget as the reading thread's, and taken only
// while the budget has room for the largest image besides, without waiting:
// a helper never waits for memory, and the reading thread holds at most
// kMembersAhead members per helper more than it would alone. A member a
// helper could not read whole, or had no room for, is read by the reading
// thread as before.
class ZipReadAhead {
 public:
  // Made on the reading thread, which the helpers' buffers are counted for.
  ZipReadAhead(ByteSource& source, const ArchiveLimits& limits, MemoryBudget* memory)
      : source_(source), limits_(limits), memory_(memory), reading_thread_(std::this_thread::get_id()) {}
  ~ZipReadAhead() { Quit(); }
  ZipReadAhead(const ZipReadAhead&) = delete;
  ZipReadAhead& operator=(const ZipReadAhead&) = delete;

  // Starts up to COUNT helper threads; false when none could be started
  // (the reading thread then reads every member itself, as it would without).
  bool Start(int count);
  // Ends the helpers and waits for them.
  void Quit();

  // Whether a helper inflates the member at INDEX.
  bool IsHelpers(std::int64_t index) const { return OwnerOf(index) >= 0; }
  // The reading thread, at the member at INDEX (called for every member, in
  // order): the helpers may go on to their members up to kMembersAhead turns on.
  void ReachedMember(std::int64_t index);
  // The reading thread, at a helper's member at INDEX named NAME of
  // STORED_SIZE bytes: its bytes and how their reading ended, when the
  // helper read it whole; false when the reading thread is to read it itself.
  bool Take(std::int64_t index, const std::string& name, std::int64_t stored_size,
            const std::atomic<bool>* stop, ImageBuffer& bytes, Data& data);

  // Members a helper reads ahead of the reading thread at most. Four keep
  // both cores busy on a zip of small images; one left a core idle a third
  // of the time, as each side waited for the other at every member.
  static constexpr std::int64_t kMembersAhead = 4;

 private:
  struct Member {
    std::int64_t index = -1;
    std::string name;
    std::int64_t size = 0;
  };
  struct ReadMember {
    Member member;
    ImageBuffer bytes;
    Data data = Data::kFatal;
  };
  // One helper's state; all but the thread guarded by mutex_.
  struct Helper {
    std::thread thread;
    std::int64_t passed = -1;     // done with every member up to this index
    bool ended = false;           // reads no more
    std::deque<ReadMember> read;  // members read whole, in order, not yet taken
  };

  int OwnerOf(std::int64_t index) const {
    if (helpers_.empty()) return -1;
    const auto turn = static_cast<int>(index % static_cast<std::int64_t>(helpers_.size() + 1));
    return turn - 1;
  }
  void Run(int slot);
  // Reads a member into ROOM, as far as its room goes.
  Data Fill(archive* handle, ImageBuffer& room, unsigned char* scratch);
  // Room for the member of SIZE bytes, counted as the reading thread's;
  // none when the budget is short of it.
  ImageBuffer RoomFor(std::int64_t size);
  // Waits on the condition until DONE holds; false when the reading
  // thread's STOP is set or the helpers quit first.
  template <typename Done>
  bool WaitFor(std::unique_lock<std::mutex>& lock, const std::atomic<bool>* stop, Done done);

  ByteSource& source_;
  const ArchiveLimits& limits_;
  MemoryBudget* memory_;
  const std::thread::id reading_thread_;
  std::atomic<bool> quit_{false};

  std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false;        // every helper that could be started is, and knows its turn
  std::int64_t may_read_to_ = -1;  // the helpers may read the members up to this index
  std::vector<std::unique_ptr<Helper>> helpers_;
};

bool ZipReadAhead::Start(int count) {
#if defined(_WIN32)
  (void)count;
  return false;  // a file there is read with a seek and a read: not from two threads
#else
  const std::int64_t stack = ThreadStackBytes();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    try {
      helpers_.reserve(static_cast<std::size_t>(std::max(count, 0)));
    } catch (const std::bad_alloc&) {
      count = 0;
    }
    for (int slot = 0; slot < count; ++slot) {
      // Under a limit on the address space, a helper's stack must leave room
      // for the images, as a reader of the pool would.
      const std::int64_t left = AddressSpaceLeft();
      if (left >= 0 && left < stack + limits_.max_image_bytes + kAddressSpaceReserve) break;
      try {
        auto helper = std::make_unique<Helper>();
        helper->thread = std::thread([this, slot] { Run(slot); });
        helpers_.push_back(std::move(helper));  // within the room reserved: does not throw
      } catch (const std::system_error&) {
        break;  // no thread: the helpers started so far go on alone
      } catch (const std::bad_alloc&) {
        break;
      }
    }
    started_ = true;
  }
  changed_.notify_all();
  return !helpers_.empty();
#endif
}

void ZipReadAhead::Quit() {
  quit_.store(true);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    changed_.notify_all();
  }
  for (const std::unique_ptr<Helper>& helper : helpers_) {
    if (helper->thread.joinable()) helper->thread.join();
  }
}

template <typename Done>
bool ZipReadAhead::WaitFor(std::unique_lock<std::mutex>& lock, const std::atomic<bool>* stop,
                           Done done) {
  constexpr auto kStopPoll = std::chrono::milliseconds(20);
  while (!done()) {
    if (IsSet(stop) || quit_.load()) return false;
    changed_.wait_for(lock, kStopPoll);
  }
  return true;
}

void ZipReadAhead::ReachedMember(std::int64_t index) {
  const std::int64_t turns = static_cast<std::int64_t>(helpers_.size()) + 1;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::int64_t to = index + kMembersAhead * turns;
    if (to <= may_read_to_) return;
    may_read_to_ = to;
  }
  changed_.notify_all();
}

ImageBuffer ZipReadAhead::RoomFor(std::int64_t size) {
  ImageBuffer room(memory_, reading_thread_);
  const bool plenty =
      memory_ == nullptr || memory_->limit() - memory_->in_use() >= size + limits_.max_image_bytes;
  // Asked for without waiting: a flag that is set makes the budget answer at once.
  const std::atomic<bool> at_once{true};
  if (plenty && room.Reserve(static_cast<std::size_t>(size), &at_once) == MemoryAnswer::kGranted) {
    return room;
  }
  return ImageBuffer();
}

bool ZipReadAhead::Take(std::int64_t index, const std::string& name, std::int64_t stored_size,
                        const std::atomic<bool>* stop, ImageBuffer& bytes, Data& data) {
  const int owner = OwnerOf(index);
  if (owner < 0) return false;
  Helper& helper = *helpers_[static_cast<std::size_t>(owner)];
  ReadMember taken;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!WaitFor(lock, stop, [&] { return helper.ended || helper.passed >= index; })) return false;
    // Members the reading thread passed without asking for them (it judged
    // them by their name or header alone) are let go here.
    while (!helper.read.empty() && helper.read.front().member.index < index) {
      helper.read.pop_front();
    }
    if (helper.read.empty() || helper.read.front().member.index != index) return false;
    taken = std::move(helper.read.front());
    helper.read.pop_front();
  }
  changed_.notify_all();
  // The same member as the reading thread's, read whole: anything else is
  // the reading thread's to read.
  const bool same = taken.member.name == name && taken.member.size == stored_size;
  const bool whole = taken.data == Data::kComplete || taken.data == Data::kDamagedEnd;
  if (!same || !whole) return false;
  bytes = std::move(taken.bytes);
  data = taken.data;
  return true;
}

void ZipReadAhead::Run(int slot) {
  Helper* me = nullptr;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return started_; });
    me = helpers_[static_cast<std::size_t>(slot)].get();
  }
  Helper& helper = *me;
  const auto end = [&] {
    std::lock_guard<std::mutex> lock(mutex_);
    helper.ended = true;
    changed_.notify_all();
  };
  try {
    ArchiveHandle owner(archive_read_new());
    archive* handle = owner.get();
    if (handle == nullptr) return end();
    archive_read_support_format_zip(handle);
    SourceReader reader(source_, &quit_);
    ChunkBuffer scratch = NewChunkBuffer();
    archive_read_set_callback_data(handle, &reader);
    archive_read_set_read_callback(handle, ReadCallback);
    archive_read_set_seek_callback(handle, SeekCallback);
    archive_read_set_skip_callback(handle, SkipCallback);
    if (OpenHandle(handle) < ARCHIVE_WARN) return end();
    const std::int64_t bound = std::min(limits_.max_image_bytes, limits_.max_container_bytes);
    for (std::int64_t index = 0; !quit_.load(); ++index) {
      archive_entry* entry = nullptr;
      const int status = NextHeader(handle, &entry);
      if (status == ARCHIVE_EOF || status == ARCHIVE_FATAL) break;
      const bool mine =
          OwnerOf(index) == slot && status >= ARCHIVE_WARN && MayReadAhead(entry, bound);
      ReadMember read;
      if (mine) {
        {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!WaitFor(lock, nullptr, [&] { return index <= may_read_to_; })) break;
        }
        read.member.index = index;
        read.member.name = WithoutLeadingDotSlash(EntryName(entry));
        read.member.size = archive_entry_size(entry);
        read.bytes = RoomFor(read.member.size);
      }
      const bool filled = read.bytes.capacity() > 0;
      if (filled) read.data = Fill(handle, read.bytes, scratch.get());
      const Data data = read.data;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (filled) helper.read.push_back(std::move(read));
        helper.passed = index;
      }
      changed_.notify_all();
      if (filled && (data == Data::kFatal || data == Data::kStopped)) break;  // the handle reads no more
    }
  } catch (const std::bad_alloc&) {
  }
  end();
}

Data ZipReadAhead::Fill(archive* handle, ImageBuffer& room, unsigned char* scratch) {
  while (room.size() < room.capacity()) {
    const std::size_t want = std::min(kKeptPiece, room.capacity() - room.size());
    const la_ssize_t got = archive_read_data(handle, room.data() + room.size(), want);
    if (got <= 0) return EndOfData(got, &quit_);
    room.Resize(room.size() + static_cast<std::size_t>(got));
  }
  // At the stored size, the member should end.
  const la_ssize_t got = archive_read_data(handle, scratch, kChunkLength);
  if (got > 0) return Data::kCut;  // it stated too little: the reading thread reads it
  return EndOfData(got, &quit_);
}

// One reading of a container and the containers nested in it, with the bounds
// they share.
class ContainerWalk {
 public:
  ContainerWalk(const ArchiveItemSink& sink, const std::atomic<bool>* stop,
                const ArchiveLimits& limits, MemoryBudget* memory)
      : sink_(sink), stop_(stop), limits_(limits), memory_(memory), scratch_(NewChunkBuffer()) {}

  // Reads the container SOURCE named NAME that lies at PATH inside the
  // outermost one (empty for that one itself), DEPTH levels down.
  void Read(ByteSource& source, const std::string& name, const std::string& path, int depth);

  // Names the container "not enough memory": the system had none for the
  // walk's own small buffers.
  void ReportNoMemory() { Report(std::string(), ImageProblem::kNotEnoughMemory); }

  const ArchiveReadSummary& summary() const { return summary_; }

 private:
  enum class Next { kGoOn, kEndArchive };

  // Reads the entry at INDEX of the archive; AHEAD, when given, is the
  // helper that may have inflated it already.
  Next ReadEntry(archive* handle, archive_entry* entry, const SourceReader& reader,
                 const std::string& path, int depth, ZipReadAhead* ahead, std::int64_t index);
  // A helper for the members of the outermost zip archive read through
  // HANDLE from SOURCE, when one can be started.
  std::unique_ptr<ZipReadAhead> StartReadAhead(archive* handle, ByteSource& source,
                                               ContainerKind kind, int depth);
  void ReadGzipImage(archive* handle, const SourceReader& reader, ByteSource& source,
                     const std::string& name, const std::string& path, int depth);
  // How inflating a gzip file with zlib ended.
  enum class Inflated {
    kComplete,       // every member whole and checked
    kDamaged,        // the bytes before the damage are kept
    kTooLarge,       // more than the image bound
    kNoRoom,         // no room in the memory budget
    kFailed,         // a read of the file failed, or zlib had no memory
    kStopped,        // the search was stopped
    kForLibarchive,  // it holds an archive or another gzip file: nothing kept
  };
  // The gzip file SOURCE, named NAME, at PATH, inflated with zlib straight
  // into the image's buffer and handed on. False, with nothing reported, for
  // a file that is libarchive's to read: one that does not begin with a
  // plain member header, or that holds an archive or another gzip file.
  bool ReadGzipWithZlib(ByteSource& source, const std::string& name, const std::string& path);
  // Inflates MEMBERS into OUT within the image bound, its first room EXPECTED
  // bytes when that is known (growing as ReadData grows it).
  Inflated InflateGzip(GzipMembers& members, ImageBuffer& out, std::int64_t expected);
  // Appends the entry's next bytes to OUT until it holds UNTIL bytes. OUT's
  // first room is EXPECTED bytes when that is known (the stored size), and
  // grows by steps after that, never past UNTIL.
  Data ReadData(archive* handle, ImageBuffer& out, std::size_t until, std::int64_t expected);
  // After a read that was cut at the bound: whether the entry holds more.
  // The bytes looked at count as passed over.
  Data MoreAfterBound(archive* handle);
  // Leaves an entry whose reading ended with DATA; BYTES_READ of it were
  // unpacked and are not kept.
  Next LeaveEntry(Data data, std::int64_t bytes_read, archive* handle, archive_entry* entry,
                  const SourceReader& reader, const std::string& path);
  // Goes past the rest of an entry; see the bounds in the header.
  Next PassOver(archive* handle, archive_entry* entry, const SourceReader& reader,
                const std::string& path);
  // Counts BYTES unpacked only to be passed over; false, with the container
  // at PATH named too large, when that passes the bound.
  bool CountSkipped(std::int64_t bytes, const std::string& path);

  void HandImage(const std::string& inner_path, const std::string& format_name,
                 ImageBuffer bytes, ImageProblem problem);
  void Report(const std::string& inner_path, OpenedImage image);
  void Report(const std::string& inner_path, ImageProblem problem);
  // A container that could not be read on: damaged, out of memory, or an I/O
  // error. Nothing when the search was stopped.
  void ReportFailure(archive* handle, const std::string& path, const SourceReader& reader);
  bool Stopped() const { return IsSet(stop_); }
  // Whether a container of KIND found DEPTH levels down is opened.
  bool MayOpen(ContainerKind kind, int depth) const {
    return depth <= limits_.max_depth ||
           (depth == limits_.max_depth + 1 && kind == ContainerKind::kGzip);
  }

  const ArchiveItemSink& sink_;
  const std::atomic<bool>* stop_;
  const ArchiveLimits& limits_;
  MemoryBudget* memory_;
  ArchiveReadSummary summary_;
  ChunkBuffer scratch_;  // kChunkLength bytes
  // A bound of the whole reading was passed: every level ends.
  bool ended_ = false;
};

void ContainerWalk::Read(ByteSource& source, const std::string& name, const std::string& path,
                         int depth) {
  const ContainerKind kind = KindOf(source.Head());
  if (kind == ContainerKind::kNone) return;
  if (kind == ContainerKind::kGzip && ReadGzipWithZlib(source, name, path)) return;
  ArchiveHandle owner(archive_read_new());
  archive* handle = owner.get();
  if (handle == nullptr) {
    Report(path, ImageProblem::kNotEnoughMemory);
    return;
  }
  switch (kind) {
    case ContainerKind::kGzip:
      // A gzip file holds one image (libarchive's raw format) or a zip archive.
      // Raw takes any bytes, so it is only offered behind the gzip mark. Below
      // the deepest level that opens archives, only the image is looked for.
      archive_read_support_filter_gzip(handle);
      archive_read_support_format_raw(handle);
      if (depth <= limits_.max_depth) archive_read_support_format_zip(handle);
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
  SourceReader reader(source, stop_);
  archive_read_set_callback_data(handle, &reader);
  archive_read_set_read_callback(handle, ReadCallback);
  archive_read_set_seek_callback(handle, SeekCallback);
  archive_read_set_skip_callback(handle, SkipCallback);
  if (OpenHandle(handle) < ARCHIVE_WARN) {
    ReportFailure(handle, path, reader);
    return;
  }
  std::unique_ptr<ZipReadAhead> ahead;
  for (std::int64_t index = 0; !Stopped() && !ended_; ++index) {
    archive_entry* entry = nullptr;
    const int status = NextHeader(handle, &entry);
    if (status == ARCHIVE_EOF) return;
    if (status == ARCHIVE_FATAL) {
      ReportFailure(handle, path, reader);
      return;
    }
    if (++summary_.entries > limits_.max_entries) {
      Report(path, ImageProblem::kTooLarge);
      ended_ = true;
      return;
    }
    if (index == 0) ahead = StartReadAhead(handle, source, kind, depth);
    if (ahead != nullptr) ahead->ReachedMember(index);
    if (status < ARCHIVE_WARN) continue;  // this header is unusable; the next may be fine
    if (archive_format(handle) == ARCHIVE_FORMAT_RAW) {
      // The one image of a gzip file. Nothing follows it, and going past its
      // end would unpack it all.
      ReadGzipImage(handle, reader, source, name, path, depth);
      return;
    }
    if (archive_entry_filetype(entry) != AE_IFREG) continue;  // folders, links
    if (ReadEntry(handle, entry, reader, path, depth, ahead.get(), index) == Next::kEndArchive) {
      return;
    }
  }
}

std::unique_ptr<ZipReadAhead> ContainerWalk::StartReadAhead(archive* handle, ByteSource& source,
                                                            ContainerKind kind, int depth) {
  // Only the outermost archive, a zip that is not compressed as a whole: its
  // members lie apart and are passed over by seeking.
  const bool zip = (archive_format(handle) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP;
  if (limits_.zip_threads < 2 || depth != 0 || kind != ContainerKind::kZip || !zip ||
      archive_filter_count(handle) != 1) {
    return nullptr;
  }
  try {
    auto ahead = std::make_unique<ZipReadAhead>(source, limits_, memory_);
    if (ahead->Start(limits_.zip_threads - 1)) return ahead;
  } catch (const std::bad_alloc&) {
  }
  return nullptr;  // the walk reads every member itself
}

ContainerWalk::Next ContainerWalk::ReadEntry(archive* handle, archive_entry* entry,
                                             const SourceReader& reader, const std::string& path,
                                             int depth, ZipReadAhead* ahead, std::int64_t index) {
  const std::string name = WithoutLeadingDotSlash(EntryName(entry));
  // macOS's additions are no images: passed over without a word.
  if (IsMacMetadata(name)) return PassOver(handle, entry, reader, path);
  const std::string inner = JoinInside(path, name);
  const bool named_image = HasDiskImageExtension(name) || IsGzipImageName(name);
  if (archive_entry_is_encrypted(entry)) {
    // Its bytes cannot be read, so only its name can say it is an image.
    if (named_image) Report(inner, ImageProblem::kEncrypted);
    return Next::kGoOn;
  }
  const std::int64_t stored_size =
      archive_entry_size_is_set(entry) != 0 ? archive_entry_size(entry) : -1;
  if (named_image && stored_size > limits_.max_image_bytes) {
    Report(inner, ImageProblem::kTooLarge);
    return PassOver(handle, entry, reader, path);
  }

  ImageBuffer bytes(memory_);
  Data data = Data::kCut;
  bool read_ahead = false;  // the helper inflated the whole entry
  const std::int64_t ahead_bound = std::min(limits_.max_image_bytes, limits_.max_container_bytes);
  if (ahead != nullptr && ahead->IsHelpers(index) && MayReadAhead(entry, ahead_bound)) {
    read_ahead = ahead->Take(index, name, stored_size, stop_, bytes, data);
    if (read_ahead) {
      // An image, or a container opened here; anything else costs what its
      // first bytes cost, so it is read from the start as below.
      const ContainerKind kind = KindOf(std::vector<unsigned char>(
          bytes.data(), bytes.data() + std::min(bytes.size(), ByteSource::kHeadLength)));
      if (kind != ContainerKind::kNone && !MayOpen(kind, depth + 1)) {
        read_ahead = false;
        bytes.Clear();
      } else {
        summary_.bytes_unpacked += static_cast<std::int64_t>(bytes.size());
        ++summary_.members_read_ahead;
      }
    }
  }
  // The first bytes tell a container or an image by its mark.
  if (!read_ahead) {
    data = ReadData(handle, bytes, ByteSource::kHeadLength,
                    std::min<std::int64_t>(stored_size, ByteSource::kHeadLength));
  }
  const std::vector<unsigned char> head(
      bytes.data(), bytes.data() + std::min(bytes.size(), ByteSource::kHeadLength));
  const ContainerKind kind = KindOf(head);
  const bool container = kind != ContainerKind::kNone;
  const bool image = !container && (named_image || RecognisedByContent(head, stored_size));
  const auto leave = [&](Data how) {
    const std::int64_t read = static_cast<std::int64_t>(bytes.size());
    bytes.Clear();
    return LeaveEntry(how, read, handle, entry, reader, path);
  };
  if (data == Data::kNoRoom) {
    if (container || image) Report(inner, ImageProblem::kNotEnoughMemory);
    return leave(Data::kCut);
  }
  if (!container && !image) return leave(data);
  if (container && !MayOpen(kind, depth + 1)) {
    Report(inner, OpenedImage());  // too deep: named among the unreadable images
    return leave(data);
  }
  const std::int64_t bound = container ? limits_.max_container_bytes : limits_.max_image_bytes;
  if (stored_size > bound) {
    Report(inner, ImageProblem::kTooLarge);
    return leave(data);
  }
  if (data == Data::kCut) {
    data = ReadData(handle, bytes, static_cast<std::size_t>(bound), stored_size);
    if (data == Data::kCut) data = MoreAfterBound(handle);
  }

  switch (data) {
    case Data::kStopped:
      return Next::kEndArchive;
    case Data::kCut:  // more than the bound
      Report(inner, ImageProblem::kTooLarge);
      return leave(Data::kCut);
    case Data::kNoRoom:
      Report(inner, ImageProblem::kNotEnoughMemory);
      return leave(Data::kCut);
    case Data::kFatal:
      if (reader.io_error != 0 || archive_errno(handle) == ENOMEM) {
        ReportFailure(handle, path, reader);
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
    case Data::kDamagedEnd:
    case Data::kComplete:
      break;
  }
  const bool whole = data == Data::kComplete;
  if (container) {
    // Opened from memory; whatever damage it has shows when it is read.
    bytes.ShrinkToFit();
    MemoryByteSource nested(std::move(bytes));
    Read(nested, name, inner, depth + 1);
    return ended_ ? Next::kEndArchive : Next::kGoOn;
  }
  HandImage(inner, name, std::move(bytes), whole ? ImageProblem::kNone : ImageProblem::kDamaged);
  return Next::kGoOn;
}

void ContainerWalk::ReadGzipImage(archive* handle, const SourceReader& reader,
                                  ByteSource& source, const std::string& name,
                                  const std::string& path, int depth) {
  std::string format_name = GzipStoredName(source.Head());
  if (format_name.empty()) format_name = NameInsideGzip(name);
  ImageBuffer bytes(memory_);
  // The trailer's size is the room asked for first: an image of the size it
  // states is read into room asked for once. One that states more than the
  // bound will be read up to the bound: that room is asked for at once, so
  // that readers of such files take turns rather than each holding a part.
  const std::int64_t expected = std::min(GzipSizeHint(source), limits_.max_image_bytes);
  Data data = ReadData(handle, bytes, static_cast<std::size_t>(limits_.max_image_bytes), expected);
  if (data == Data::kCut) data = MoreAfterBound(handle);
  // Below the deepest level that opens archives, an archive compressed with
  // gzip is named, not opened.
  if (depth > limits_.max_depth && data != Data::kStopped &&
      KindOf(std::vector<unsigned char>(
          bytes.data(), bytes.data() + std::min<std::size_t>(bytes.size(), 8))) !=
          ContainerKind::kNone) {
    Report(path, OpenedImage());
    return;
  }
  switch (data) {
    case Data::kStopped:
      return;
    case Data::kCut:  // more than the bound
      Report(path, ImageProblem::kTooLarge);
      return;
    case Data::kNoRoom:
      Report(path, ImageProblem::kNotEnoughMemory);
      return;
    case Data::kFatal:
      if (reader.io_error != 0 || archive_errno(handle) == ENOMEM) {
        ReportFailure(handle, path, reader);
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
    case Data::kComplete:
      HandImage(path, format_name, std::move(bytes), ImageProblem::kNone);
      return;
  }
}

bool ContainerWalk::ReadGzipWithZlib(ByteSource& source, const std::string& name,
                                     const std::string& path) {
  GzipMembers members(source, stop_);
  if (!members.ReadFirstHeader()) return false;
  ImageBuffer bytes(memory_);
  // The room asked for first, as ReadGzipImage asks for it.
  const std::int64_t expected = std::min(GzipSizeHint(source), limits_.max_image_bytes);
  const Inflated inflated = InflateGzip(members, bytes, expected);
  if (inflated == Inflated::kForLibarchive) return false;
  // The one entry of a gzip file, counted as an archive's entries are.
  if (++summary_.entries > limits_.max_entries) {
    Report(path, ImageProblem::kTooLarge);
    ended_ = true;
    return true;
  }
  std::string format_name = GzipStoredName(source.Head());
  if (format_name.empty()) format_name = NameInsideGzip(name);
  switch (inflated) {
    case Inflated::kStopped:
    case Inflated::kForLibarchive:
      return true;
    case Inflated::kTooLarge:
      Report(path, ImageProblem::kTooLarge);
      return true;
    case Inflated::kNoRoom:
      Report(path, ImageProblem::kNotEnoughMemory);
      return true;
    case Inflated::kFailed:
      if (Stopped()) return true;
      if (members.state() == GzipMembers::State::kReadError) {
        OpenedImage unreadable;
        unreadable.io_error = members.io_error();
        Report(path, std::move(unreadable));
      } else {
        Report(path, ImageProblem::kNotEnoughMemory);
      }
      return true;
    case Inflated::kDamaged:
    case Inflated::kComplete:
      break;
  }
  // A file that gives no byte at all holds no image: the file is damaged.
  if (bytes.empty()) {
    Report(path, ImageProblem::kDamaged);
    return true;
  }
  HandImage(path, format_name, std::move(bytes),
            inflated == Inflated::kComplete ? ImageProblem::kNone : ImageProblem::kDamaged);
  return true;
}

ContainerWalk::Inflated ContainerWalk::InflateGzip(GzipMembers& members, ImageBuffer& out,
                                                   std::int64_t expected) {
  const auto bound = static_cast<std::size_t>(std::max<std::int64_t>(limits_.max_image_bytes, 0));
  constexpr std::size_t kMarkLength = 8;  // the bytes BeginsLikePackedData looks at
  bool marks_looked_at = false;
  while (out.size() < bound) {
    if (Stopped()) return Inflated::kStopped;
    std::size_t got = 0;  // bytes in scratch_ that go after the buffer's
    if (out.size() == out.capacity()) {
      // At the size the trailer states, the file should end: a look into the
      // small scratch buffer tells, before more room is asked for.
      if (expected >= 0 && static_cast<std::int64_t>(out.size()) >= expected) {
        got = members.Inflate(scratch_.get(), std::min(kChunkLength, bound - out.size()));
        if (got == 0) break;
        expected = -1;  // it stated too little: on in steps
      }
      std::size_t room = out.capacity() + std::max(kGrowth, out.capacity() / 2);
      if (expected > static_cast<std::int64_t>(out.size())) room = static_cast<std::size_t>(expected);
      switch (out.Reserve(std::min(room, bound), stop_)) {
        case MemoryAnswer::kGranted: break;
        case MemoryAnswer::kStopped: return Inflated::kStopped;
        case MemoryAnswer::kNoRoom: return Inflated::kNoRoom;
      }
    }
    if (got > 0) {
      std::memcpy(out.data() + out.size(), scratch_.get(), got);
    } else {
      got = members.Inflate(out.data() + out.size(),
                            std::min(out.capacity() - out.size(), bound - out.size()));
      if (got == 0) break;
    }
    out.Resize(out.size() + got);
    if (!marks_looked_at && out.size() >= kMarkLength) {
      marks_looked_at = true;
      if (BeginsLikePackedData(out)) return Inflated::kForLibarchive;
    }
  }
  // At the bound: whether more follows is told by the rest of the 64 KiB
  // piece of output that holds the bound's end. (Damage is judged by whole
  // pieces, below.)
  std::int64_t past_bound = 0;
  if (out.size() >= bound && members.state() == GzipMembers::State::kInflating) {
    const std::uint64_t piece_end = (bound / kChunkLength + 1) * kChunkLength;
    while (members.inflated() < piece_end) {
      const std::size_t got = members.Inflate(
          scratch_.get(), static_cast<std::size_t>(std::min<std::uint64_t>(
                              kChunkLength, piece_end - members.inflated())));
      if (got == 0) break;
      past_bound += static_cast<std::int64_t>(got);
    }
  }
  summary_.bytes_unpacked += static_cast<std::int64_t>(out.size()) + past_bound;
  summary_.bytes_skipped += past_bound;
  if (!marks_looked_at && BeginsLikePackedData(out)) return Inflated::kForLibarchive;
  switch (members.state()) {
    case GzipMembers::State::kInflating:  // more than the bound
      return Inflated::kTooLarge;
    case GzipMembers::State::kEnd:
      return members.inflated() > bound ? Inflated::kTooLarge : Inflated::kComplete;
    case GzipMembers::State::kDamaged: {
      // Bad deflate data may show only some way past where it went wrong,
      // so the 64 KiB piece of output in which damage shows is not kept.
      // A trailer that does not match tells nothing of where: all is kept.
      std::uint64_t kept = members.inflated();
      if (members.damage() == GzipMembers::Damage::kStream) kept -= kept % kChunkLength;
      if (kept > bound) return Inflated::kTooLarge;
      out.Resize(std::min<std::size_t>(out.size(), static_cast<std::size_t>(kept)));
      return Inflated::kDamaged;
    }
    case GzipMembers::State::kReadError:
    case GzipMembers::State::kNoMemory:
      return Inflated::kFailed;
    case GzipMembers::State::kStopped:
      return Inflated::kStopped;
  }
  return Inflated::kFailed;
}

Data ContainerWalk::ReadData(archive* handle, ImageBuffer& out,
                                            std::size_t until, std::int64_t expected) {
  const auto ended = [this](la_ssize_t got) { return EndOfData(got, stop_); };
  while (out.size() < until) {
    if (Stopped()) return Data::kStopped;
    std::size_t extra = 0;  // bytes in scratch_ that go after the buffer's
    if (out.size() == out.capacity()) {
      // At the size the entry states, it should end: a look into the small
      // scratch buffer tells, before more room is asked for.
      if (expected >= 0 && static_cast<std::int64_t>(out.size()) >= expected) {
        const la_ssize_t got = archive_read_data(
            handle, scratch_.get(), std::min(kChunkLength, until - out.size()));
        if (got <= 0) return ended(got);
        extra = static_cast<std::size_t>(got);
        summary_.bytes_unpacked += got;
        expected = -1;  // it stated too little: on in steps
      }
      // The stated size when it is known and not yet reached; else a step.
      // Growing moves no bytes (see ImageBuffer), so steps cost little.
      std::size_t room = out.capacity() + std::max(kGrowth, out.capacity() / 2);
      if (expected > static_cast<std::int64_t>(out.size())) room = static_cast<std::size_t>(expected);
      switch (out.Reserve(std::min(room, until), stop_)) {
        case MemoryAnswer::kGranted: break;
        case MemoryAnswer::kStopped: return Data::kStopped;
        case MemoryAnswer::kNoRoom: return Data::kNoRoom;
      }
      if (extra > 0) {
        std::memcpy(out.data() + out.size(), scratch_.get(), extra);
        out.Resize(out.size() + extra);
        continue;
      }
    }
    const std::size_t have = out.size();
    const std::size_t want = std::min({kKeptPiece, out.capacity() - have, until - have});
    const la_ssize_t got = archive_read_data(handle, out.data() + have, want);
    if (got <= 0) return ended(got);
    out.Resize(have + static_cast<std::size_t>(got));
    summary_.bytes_unpacked += got;
  }
  return Data::kCut;
}

Data ContainerWalk::MoreAfterBound(archive* handle) {
  const la_ssize_t got = archive_read_data(handle, scratch_.get(), kChunkLength);
  if (got > 0) {
    summary_.bytes_unpacked += got;
    summary_.bytes_skipped += got;
    return Data::kCut;
  }
  return EndOfData(got, stop_);
}

bool ContainerWalk::CountSkipped(std::int64_t bytes, const std::string& path) {
  summary_.bytes_skipped += bytes;
  if (summary_.bytes_skipped <= limits_.max_skipped_bytes) return true;
  Report(path, ImageProblem::kTooLarge);
  ended_ = true;
  return false;
}

ContainerWalk::Next ContainerWalk::LeaveEntry(Data data, std::int64_t bytes_read,
                                              archive* handle, archive_entry* entry,
                                              const SourceReader& reader,
                                              const std::string& path) {
  if (!CountSkipped(bytes_read, path)) return Next::kEndArchive;
  switch (data) {
    case Data::kCut:
    case Data::kNoRoom:
      return PassOver(handle, entry, reader, path);
    case Data::kFatal:
      ReportFailure(handle, path, reader);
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
  // Anything else libarchive would unpack to go past it (every entry before
  // the wanted one in a solid 7z block), so it is read here, where the bytes
  // count against the archive's bound.
  for (;;) {
    if (Stopped()) return Next::kEndArchive;
    const la_ssize_t got = archive_read_data(handle, scratch_.get(), kChunkLength);
    if (got == ARCHIVE_FATAL) {
      ReportFailure(handle, path, reader);
      return Next::kEndArchive;
    }
    if (got <= 0) return Next::kGoOn;
    summary_.bytes_unpacked += got;
    if (!CountSkipped(got, path)) return Next::kEndArchive;
  }
}

void ContainerWalk::HandImage(const std::string& inner_path, const std::string& format_name,
                              ImageBuffer bytes, ImageProblem problem) {
  bytes.ShrinkToFit();
  auto source = std::make_shared<MemoryByteSource>(std::move(bytes));
  OpenedImage opened = OpenDiskImage(source, format_name, stop_, memory_);
  // A decoded disk holds its own sectors: the packed bytes go before the walk.
  source.reset();
  if (problem != ImageProblem::kNone && opened.problem != ImageProblem::kNotEnoughMemory) {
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

void ContainerWalk::ReportFailure(archive* handle, const std::string& path,
                                  const SourceReader& reader) {
  if (Stopped()) return;
  if (reader.io_error != 0) {
    OpenedImage unreadable;
    unreadable.io_error = reader.io_error;
    Report(path, std::move(unreadable));
  } else if (archive_errno(handle) == ENOMEM) {
    Report(path, ImageProblem::kNotEnoughMemory);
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
                                 const ArchiveLimits& limits, MemoryBudget* memory) {
  std::unique_ptr<ContainerWalk> walk;
  try {
    walk = std::make_unique<ContainerWalk>(sink, stop, limits, memory);
  } catch (const std::bad_alloc&) {
    OpenedImage refused;
    refused.problem = ImageProblem::kNotEnoughMemory;
    sink(ArchiveItem{std::string(), std::move(refused)});
    return ArchiveReadSummary();
  }
  // The walk's own buffers and names are small; should the system have no
  // memory even for them, the rest of the container is named so.
  try {
    walk->Read(source, name, std::string(), 0);
  } catch (const std::bad_alloc&) {
    walk->ReportNoMemory();
  }
  return walk->summary();
}

}  // namespace brenvik
