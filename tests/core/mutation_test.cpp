// Damaged images: valid images of every kind are flipped, cut, extended and
// re-pointed in many ways with a fixed seed, and each variant is searched with
// "*.*". Only invariants are checked: the search ends, the image lands on exactly
// one outcome, every hit names an entry that stands in the image's bytes, and
// the hits (and with them the memory) stay within what the image can hold;
// reading the file of every entry stays bounded too.
// The images of the other file systems and of the DCM, ATX and PRO decoders
// are examined from memory and held to the invariants of reader_checks.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "core/fs/dos2_fs.h"
#include "core/fs/dos3_fs.h"
#include "core/fs/dosxe_fs.h"
#include "core/fs/litedos_fs.h"
#include "core/fs/sparta_fs.h"
#include "core/image/byte_source.h"
#include "core/image/image_formats.h"
#include "core/image/memory_disk.h"
#include "core/search/image_record.h"
#include "core/text/file_names.h"
#include "core/program_state.h"
#include "core/search/search_run.h"
#include "tests/helpers/disk_contents.h"
#include "tests/helpers/disk_image_builder.h"
#include "tests/helpers/dos3_image_builder.h"
#include "tests/helpers/dosxe_image_builder.h"
#include "tests/helpers/litedos_image_builder.h"
#include "tests/helpers/image_outcome.h"
#include "tests/helpers/memory_disks.h"
#include "tests/helpers/reader_checks.h"
#include "tests/helpers/reader_samples.h"
#include "tests/helpers/recording_window.h"
#include "tests/helpers/sample_images.h"
#include "tests/helpers/sparta_image_builder.h"
#include "tests/helpers/temp_folder.h"

namespace brenvik {
namespace {

using testing::Bytes;
using testing::DiskImageBuilder;
using testing::SearchOutcome;
using testing::SampleImage;

constexpr std::size_t kAtrHeaderLength = 16;
constexpr std::size_t kEntryLength = 16;

bool IsAtr(const std::string& name) { return name.size() >= 3 && name.substr(name.size() - 3) != "XFD"; }

// Searches a folder that holds one image at a time; one program state serves
// all variants, as one serves every search of the program.
class OneImageSearcher {
 public:
  OneImageSearcher() : state_(std::make_unique<ProgramState>()) {
    state_->language.INITSPRACHEN();
    state_->language.SPRACHEWAEHLEN();
    state_->folders.STAMMPFAD = BytesFromPath(work_.path());
  }

  // Puts BYTES as the folder's only image NAME, searches it and returns what is
  // inconsistent (empty when nothing is).
  std::string Search(const std::string& name, const Bytes& bytes, SearchOutcome* outcome) {
    if (name != current_name_) {
      if (!current_name_.empty()) ::unlink((images_.path() / current_name_).c_str());
      current_name_ = name;
    }
    Overwrite(images_.path() / name, bytes);

    ProgramState& state = *state_;
    state.main = MainWindowState();
    state.main.WORK_DIR = images_.Folder();
    state.main.LabelPcDirectory = state.main.WORK_DIR.substr(0, state.main.WORK_DIR.size() - 1);
    state.main.SUCHTEXT = "*.*";
    state.images.PPUFFERCLEAR();
    state.main.PLIST_LN = state.images.GETPCLISTE(state.main.WORK_DIR);
    window_.errors.clear();
    SearchRun(state, window_).Run();
    return testing::CheckOneImageSearch(state, window_.errors, name, bytes, outcome);
  }

  const ProgramState& state() const { return *state_; }

 private:
  // Overwrites in place and cuts to length: truncating to zero first would make
  // the file system flush every variant to disk when it is closed.
  static void Overwrite(const std::filesystem::path& path, const Bytes& bytes) {
    const int handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(handle, 0);
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t put = ::pwrite(handle, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(done));
      ASSERT_GT(put, 0);
      done += static_cast<std::size_t>(put);
    }
    ASSERT_EQ(::ftruncate(handle, static_cast<off_t>(bytes.size())), 0);
    ::close(handle);
  }

  testing::TempFolder images_;
  testing::TempFolder work_;
  std::unique_ptr<ProgramState> state_;
  testing::RecordingWindow window_;
  std::string current_name_;
};

// Makes damaged variants of one valid image.
class Mutator {
 public:
  Mutator(const SampleImage& base, std::mt19937& random) : base_(base), random_(random) {
    const std::size_t start = IsAtr(base.file_name) ? kAtrHeaderLength : 0;
    for (std::size_t at = start; at + kEntryLength <= base.bytes.size(); at += kEntryLength) {
      if (base.bytes[at] != 0) entries_.push_back(at);
    }
    sector_count_ = static_cast<int>((base.bytes.size() - start) / 128);
  }

  // One variant: its file name (the extension may change) and its bytes. The
  // caller's buffers are reused, so that no variant costs a fresh allocation.
  void Next(std::string& name, Bytes& bytes) {
    name = base_.file_name;
    bytes.assign(base_.bytes.begin(), base_.bytes.end());
    const int steps = Pick(4) == 0 ? 2 + Pick(3) : 1;
    for (int step = 0; step < steps; ++step) Mutate(name, bytes);
  }

 private:
  int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
  std::uint8_t AnyByte() { return static_cast<std::uint8_t>(Pick(256)); }

  // A directory entry of the image (or any 16-byte slot when it has none left).
  std::size_t AnyEntry(const Bytes& bytes) {
    std::size_t at = entries_.empty() ? 0 : entries_[static_cast<std::size_t>(Pick(static_cast<int>(entries_.size())))];
    if (at + kEntryLength > bytes.size()) at = bytes.size() >= kEntryLength ? bytes.size() - kEntryLength : 0;
    return at;
  }

  // Sector numbers and counts that meet the edges of the image and of the fields.
  int EdgeNumber() {
    const int edges[] = {0, 1, 2, 3, 4, 8, 9, 360, 361, 362, 368, 369,
                         sector_count_ - 1, sector_count_, sector_count_ + 1, 0x7FFF, 0xFFFF};
    return Pick(3) == 0 ? Pick(0x10000) : edges[Pick(static_cast<int>(sizeof edges / sizeof edges[0]))];
  }

  void SetWord(Bytes& bytes, std::size_t at, int value) {
    if (at + 1 >= bytes.size()) return;
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
  }

  void Mutate(std::string& name, Bytes& bytes) {
    switch (Pick(10)) {
      case 0: {  // flip bits anywhere
        const int flips = 1 + Pick(8);
        for (int i = 0; i < flips && !bytes.empty(); ++i) {
          bytes[static_cast<std::size_t>(Pick(static_cast<int>(bytes.size())))] ^= static_cast<std::uint8_t>(1u << Pick(8));
        }
        break;
      }
      case 1: {  // random bytes inside a directory entry
        const std::size_t at = AnyEntry(bytes);
        const int count = 1 + Pick(4);
        for (int i = 0; i < count && at + kEntryLength <= bytes.size(); ++i) {
          bytes[at + static_cast<std::size_t>(Pick(kEntryLength))] = AnyByte();
        }
        break;
      }
      case 2: {  // an entry's sector count or start sector at an edge
        const std::size_t at = AnyEntry(bytes);
        SetWord(bytes, at + (Pick(2) == 0 ? 1 : 3), EdgeNumber());
        break;
      }
      case 3: {  // an entry becomes a sub-directory somewhere, or loses its flag
        const std::size_t at = AnyEntry(bytes);
        if (at >= bytes.size()) break;
        const std::uint8_t flags[] = {0x10, 0x30, 0x00, 0x80, 0x42, 0x46, AnyByte()};
        bytes[at] = flags[Pick(7)];
        if (Pick(2) == 0) SetWord(bytes, at + 3, EdgeNumber());
        break;
      }
      case 4: {  // cut short: at the edges of the header, the root and anywhere
        const std::size_t edges[] = {0, 1, 15, 16, 17, 128, 360 * 128, 361 * 128 + 16, 368 * 128 + 16,
                                     bytes.size() / 2, bytes.size() - 1, bytes.size() - 15};
        const std::size_t length = Pick(2) == 0 ? edges[Pick(12)] : static_cast<std::size_t>(Pick(static_cast<int>(bytes.size()) + 1));
        if (length < bytes.size()) bytes.resize(length);
        break;
      }
      case 5: {  // extended by zeros or noise, by a few bytes or whole sectors
        const int extra = Pick(2) == 0 ? 1 + Pick(20) : 128 * (1 + Pick(400));
        const std::size_t old_size = bytes.size();
        bytes.resize(old_size + static_cast<std::size_t>(extra), 0);
        if (Pick(2) == 0) {
          for (std::size_t i = old_size; i < bytes.size(); ++i) bytes[i] = AnyByte();
        }
        break;
      }
      case 6: {  // ATR header: sector length and data length
        if (bytes.size() < kAtrHeaderLength) break;
        const int lengths[] = {0, 1, 16, 127, 128, 129, 256, 512, 8192, 0xFFFF};
        switch (Pick(4)) {
          case 0: SetWord(bytes, 4, lengths[Pick(10)]); break;
          case 1: SetWord(bytes, 2, Pick(0x10000)); break;
          case 2: bytes[6] = AnyByte(); break;
          default: bytes[static_cast<std::size_t>(Pick(2))] = AnyByte(); break;
        }
        break;
      }
      case 7: {  // the same bytes under the other extension
        const std::string stem = name.substr(0, name.size() - 3);
        name = stem + (IsAtr(name) ? "XFD" : "ATR");
        break;
      }
      case 8: {  // a sub-directory pointing at itself, its parent, the root or sector 0
        const std::size_t at = AnyEntry(bytes);
        if (at + kEntryLength > bytes.size()) break;
        bytes[at] = 0x10;
        const int targets[] = {361, 0, EdgeNumber(), static_cast<int>(at / 128)};
        SetWord(bytes, at + 3, targets[Pick(4)]);
        SetWord(bytes, at + 1, Pick(2) == 0 ? 8 : EdgeNumber());
        break;
      }
      default: {  // the SpartaDOS mark, or a whole sector of noise
        const std::size_t start = IsAtr(name) ? kAtrHeaderLength : 0;
        if (Pick(2) == 0 && bytes.size() > start + 7) {
          bytes[start + 7] ^= 0x80;
        } else if (!bytes.empty()) {
          const std::size_t at = AnyEntry(bytes) & ~std::size_t{127};
          for (std::size_t i = at; i < std::min(bytes.size(), at + 128); ++i) bytes[i] = AnyByte();
        }
        break;
      }
    }
  }

  const SampleImage& base_;
  std::mt19937& random_;
  std::vector<std::size_t> entries_;
  int sector_count_ = 0;
};

// Opens a variant as the search does and, when it gives a disk, walks it as
// DOS 2 whatever the detection says and reads the file of every entry, held
// to the invariants of reader_checks.h.
std::string Dos2ReaderProblem(const std::string& name, const Bytes& bytes) {
  OpenedImage opened = OpenDiskImage(std::make_shared<MemoryByteSource>(bytes), name);
  if (opened.disk == nullptr) return std::string();
  return testing::ReaderProblem(Dos2FileSystem(), *opened.disk);
}

long PeakResidentKilobytes() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(MutationTest, EveryDamagedVariantLandsOnOneOutcome) {
  constexpr int kVariantsPerImage = 2400;
  std::mt19937 random(0x5EED1234u);
  OneImageSearcher searcher;
  std::map<SearchOutcome, int> outcomes;
  double slowest_seconds = 0;
  int variants = 0;

  for (const SampleImage& base : testing::SampleImages()) {
    // The untouched image is searched and finds its files.
    SearchOutcome outcome = SearchOutcome::kNotLoaded;
    ASSERT_EQ(searcher.Search(base.file_name, base.bytes, &outcome), "") << base.file_name;
    ASSERT_EQ(outcome, base.file_name == "SPARTA.ATR" ? SearchOutcome::kExcluded : SearchOutcome::kSearched)
        << base.file_name;

    Mutator mutator(base, random);
    std::string name;
    Bytes bytes;
    bytes.reserve(base.bytes.size() + 128 * 401);
    for (int i = 0; i < kVariantsPerImage; ++i) {
      mutator.Next(name, bytes);
      const auto start = std::chrono::steady_clock::now();
      const std::string problem = searcher.Search(name, bytes, &outcome);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      slowest_seconds = std::max(slowest_seconds, seconds);
      ASSERT_EQ(problem, "") << base.file_name << " variant " << i << " as " << name << ", "
                             << bytes.size() << " bytes";
      ASSERT_EQ(Dos2ReaderProblem(name, bytes), "")
          << base.file_name << " variant " << i << " as " << name << " walked and read as DOS 2";
      ++outcomes[outcome];
      ++variants;
    }
  }

  EXPECT_GE(variants, 20000);
  // The mutations reach every outcome a damaged image can have.
  EXPECT_GT(outcomes[SearchOutcome::kSearched], 1000);
  EXPECT_GT(outcomes[SearchOutcome::kExcluded], 100);
  EXPECT_GT(outcomes[SearchOutcome::kRejected], 1000);
  EXPECT_GT(outcomes[SearchOutcome::kNotLoaded], 0);
  EXPECT_LT(slowest_seconds, 2.0) << "one variant took too long";
  EXPECT_LT(PeakResidentKilobytes(), 1024L * 1024L) << "memory grew with the damage";
}

// Every slot of a disk holds a sub-directory that starts one sector further on
// and reaches to the end of the disk: each entered directory re-reads most of
// the disk. The walk must stay linear in the size of the image.
TEST(MutationTest, OverlappingSubDirectoriesAreReadAtMostOnceInTotal) {
  for (const bool double_density : {false, true}) {
    DiskImageBuilder disk = double_density ? DiskImageBuilder(256, 1440) : DiskImageBuilder::SingleDensity();
    const int last = double_density ? 1440 : 720;
    int start = 362;
    for (int sector = 361; sector < last; ++sector) {
      for (int index = 0; index < 8; ++index) {
        disk.Entry(sector, index, 0x10, "D" + std::to_string(start), "", last, start);
        start = start + 1 < last ? start + 1 : 362;
      }
    }
    const std::string name = double_density ? "OVERLAP.XFD" : "OVERLAP.ATR";
    const Bytes bytes = double_density ? disk.Xfd() : disk.Atr();
    OneImageSearcher searcher;
    SearchOutcome outcome = SearchOutcome::kNotLoaded;
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(searcher.Search(name, bytes, &outcome), "") << name;
    EXPECT_EQ(outcome, SearchOutcome::kSearched) << name;
    // The directories that found the budget spent are not read: damage, reported.
    EXPECT_EQ(searcher.state().results.ERRLISTE, std::vector<std::string>{name});
    EXPECT_GT(searcher.state().main.FUND, 1000);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(), 2.0);
  }
}

// Makes damaged variants of one valid image of another reader. The sectors
// that hold anything (for a decoder's file: its 128-byte blocks) are where the
// tables, maps, links and entries lie, so most changes land there.
class ReaderMutator {
 public:
  ReaderMutator(const testing::ReaderSample& base, std::mt19937& random)
      : base_(base), random_(random) {
    const bool file_system = base.file_name.substr(base.file_name.size() - 3) == "ATR";
    DiskGeometry geometry;
    if (file_system) {
      const testing::SectorData sectors = testing::SectorDataOfAtr(base.bytes);
      geometry.sector_length = sectors.sector_length;
      geometry.short_boot_sectors = sectors.short_boot_sectors;
    }
    const std::size_t start = file_system ? kAtrHeaderLength : 0;
    for (std::int64_t n = 1;; ++n) {
      const std::size_t at = start + static_cast<std::size_t>(SectorOffset(geometry, n));
      if (at >= base.bytes.size()) break;
      const std::size_t length = geometry.short_boot_sectors && n <= 3 ? 128 : static_cast<std::size_t>(geometry.sector_length);
      const std::size_t end = std::min(base.bytes.size(), at + length);
      if (std::any_of(base.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      base.bytes.begin() + static_cast<std::ptrdiff_t>(end),
                      [](std::uint8_t byte) { return byte != 0; })) {
        used_.push_back({n, at, end - at});
      }
      sector_count_ = n;
    }
  }

  void Next(Bytes& bytes) {
    bytes.assign(base_.bytes.begin(), base_.bytes.end());
    const int steps = Pick(4) == 0 ? 2 + Pick(3) : 1;
    for (int step = 0; step < steps; ++step) Mutate(bytes);
  }

 private:
  struct Block {
    std::int64_t sector;  // its number on the disk (a decoder's file: the block's)
    std::size_t at;       // where it starts in the file
    std::size_t length;
  };

  int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
  std::size_t PickBelow(std::size_t count) {
    return count == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, count - 1)(random_);
  }
  const Block& AnyUsed() { return used_[PickBelow(used_.size())]; }

  // A sector or cluster number a link may be re-pointed to: a block that
  // holds something (a loop or a cross-link), the same as a DOS XE cluster of
  // 128-byte sectors, or an edge of the disk or of a 16-bit word.
  int LinkTarget() {
    const int sector = static_cast<int>(AnyUsed().sector);
    const int count = static_cast<int>(sector_count_);
    const int targets[] = {sector, sector / 2, sector + 1, 0, 1, 2, 4, 5,
                           count - 1, count, count + 1, 0x7FFF, 0xFFFF, Pick(0x10000)};
    return targets[Pick(static_cast<int>(sizeof targets / sizeof targets[0]))];
  }

  // A place in a used block where a link or a number may stand: a map's
  // links and first entries, a DOS XE cluster's link, a SpartaDOS entry's map,
  // a DOS XE entry's first cluster, a DOS 2 entry's start, or anywhere.
  std::size_t LinkPlace(const Block& block) {
    const std::size_t places[] = {0, 2, 4, 6, 9, 11, 16, 248, 23 * PickBelow(11) + 1,
                                  49 * PickBelow(5) + 19, 16 * PickBelow(8) + 3, PickBelow(block.length)};
    return block.at + places[PickBelow(sizeof places / sizeof places[0])] % block.length;
  }

  static void SetWord(Bytes& bytes, std::size_t at, int value) {
    if (at + 1 >= bytes.size()) return;
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
  }

  void Mutate(Bytes& bytes) {
    if (bytes.empty() || used_.empty()) return;
    switch (Pick(7)) {
      case 0: {  // flip bits, mostly in the structures
        const int flips = 1 + Pick(8);
        for (int i = 0; i < flips; ++i) {
          const Block& block = AnyUsed();
          const std::size_t at = Pick(4) == 0 ? PickBelow(bytes.size()) : block.at + PickBelow(block.length);
          if (at < bytes.size()) bytes[at] ^= static_cast<std::uint8_t>(1u << Pick(8));
        }
        break;
      }
      case 1: {  // a few random bytes in a structure
        const Block& block = AnyUsed();
        const int count = 1 + Pick(4);
        for (int i = 0; i < count; ++i) {
          const std::size_t at = block.at + PickBelow(block.length);
          if (at < bytes.size()) bytes[at] = static_cast<std::uint8_t>(Pick(256));
        }
        break;
      }
      case 2:  // a link or a number re-pointed
        SetWord(bytes, LinkPlace(AnyUsed()), LinkTarget());
        break;
      case 3: {  // cut short: in the header, just before or inside a structure, anywhere
        const Block& block = AnyUsed();
        const std::size_t edges[] = {0, 1, 15, 16, 17, block.at, block.at + block.length / 2,
                                     PickBelow(bytes.size() + 1), bytes.size() - 1};
        const std::size_t length = edges[PickBelow(sizeof edges / sizeof edges[0])];
        if (length < bytes.size()) bytes.resize(length);
        break;
      }
      case 4: {  // one structure copied over another: repeated and cross-linked ones
        const Block& from = AnyUsed();
        const Block& to = AnyUsed();
        for (std::size_t i = 0; i < std::min(from.length, to.length); ++i) {
          if (to.at + i < bytes.size()) bytes[to.at + i] = base_.bytes[from.at + i];
        }
        break;
      }
      case 5: {  // extended by zeros or noise
        const std::size_t extra = Pick(2) == 0 ? 1 + PickBelow(20) : 128 * (1 + PickBelow(40));
        const std::size_t old_size = bytes.size();
        bytes.resize(old_size + extra, 0);
        if (Pick(2) == 0) {
          for (std::size_t i = old_size; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(Pick(256));
        }
        break;
      }
      default: {  // a structure wiped or filled with noise
        const Block& block = AnyUsed();
        const bool noise = Pick(2) == 0;
        for (std::size_t i = block.at; i < std::min(bytes.size(), block.at + block.length); ++i) {
          bytes[i] = noise ? static_cast<std::uint8_t>(Pick(256)) : 0;
        }
        break;
      }
    }
  }

  const testing::ReaderSample& base_;
  std::mt19937& random_;
  std::vector<Block> used_;
  std::int64_t sector_count_ = 0;
};

// The file system a reader sample is for; null for the decoders.
const FileSystem* FileSystemOf(const std::string& reader) {
  static const Dos2FileSystem dos2;
  static const SpartaFileSystem sparta;
  static const Dos3FileSystem dos3;
  static const LiteDosFileSystem litedos;
  static const DosXeFileSystem dosxe;
  if (reader == "dos2") return &dos2;
  if (reader == "sparta") return &sparta;
  if (reader == "dos3") return &dos3;
  if (reader == "litedos") return &litedos;
  if (reader == "dosxe") return &dosxe;
  return nullptr;
}

// The sector data of an ATR variant as a disk with the sample's sector length,
// counting the sectors the data begins, as the ATR reader does.
std::unique_ptr<MemoryDisk> DiskOfVariant(const testing::SectorData& sample, const Bytes& variant) {
  Bytes data;
  if (variant.size() > kAtrHeaderLength) data.assign(variant.begin() + kAtrHeaderLength, variant.end());
  DiskGeometry geometry;
  geometry.sector_length = sample.sector_length;
  geometry.short_boot_sectors = sample.short_boot_sectors;
  const auto size = static_cast<std::int64_t>(data.size());
  const std::int64_t length = sample.sector_length;
  geometry.sector_count = !sample.short_boot_sectors ? (size + length - 1) / length
                          : size <= 384 ? (size + 127) / 128
                                        : 3 + (size - 384 + length - 1) / length;
  return std::make_unique<MemoryDisk>(geometry, std::move(data));
}

Bytes AtrOf(const Bytes& sector_data, int sector_length) {
  Bytes image = testing::AtrHeader(static_cast<std::int64_t>(sector_data.size()), sector_length);
  image.insert(image.end(), sector_data.begin(), sector_data.end());
  return image;
}

Bytes Filler(std::size_t length) {
  Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + 5);
  return bytes;
}

// Disks whose files hold data over long chains, so that the damage reaches
// the maps, links and allocation tables that reading a file follows.
std::vector<testing::ReaderSample> SamplesWithFileData() {
  std::vector<testing::ReaderSample> samples;
  for (const int sector_length : {128, 512}) {
    testing::SpartaImageBuilder disk(sector_length, sector_length == 128 ? 720 : 256);
    Bytes sparse = Filler(3000);
    std::fill(sparse.begin() + 1024, sparse.begin() + 1536, 0);
    disk.AddStoredFile(disk.root(), "SPARSE", "DAT", sparse, sector_length == 128 ? std::vector<int>{8, 9} : std::vector<int>{2});
    const int tools = disk.AddDirectory(disk.root(), "TOOLS");
    disk.AddStoredFile(tools, "LONG", "DAT", Filler(70 * static_cast<std::size_t>(sector_length)));
    disk.AddStoredFile(tools, "EMPTY", "", Bytes());
    samples.push_back({"sparta", "SPARTAFILES" + std::to_string(sector_length) + ".ATR",
                       AtrOf(testing::AllSectorContents(*disk.Disk()), sector_length)});
  }
  testing::Dos3ImageBuilder dos3;
  dos3.StoredFile("FIRST", "DAT", Filler(3000), {5, 2, 9});
  dos3.StoredFile("SECOND", "DAT", Filler(10000), {10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
  samples.push_back({"dos3", "DOS3FILES.ATR", AtrOf(dos3.data(), 128)});
  testing::LiteDosImageBuilder lite = testing::LiteDosImageBuilder::VariantB(8);
  lite.StoredFile(361, 0, 0x42, "FIRST", "DAT", 20, Filler(2000), 0);
  lite.StoredFile(361, 1, 0x46, "SECOND", "DAT", 40, Filler(1000), 1);
  samples.push_back({"litedos", "LITEFILES.ATR", AtrOf(lite.data(), 128)});
  testing::DosXeImageBuilder dosxe(256, 720);
  dosxe.StoredFile(testing::DosXeImageBuilder::kRoot, "LONG", "DAT", Filler(130 * 250));
  const int sub = dosxe.SubDirectory(testing::DosXeImageBuilder::kRoot, "SUB");
  dosxe.StoredFile(sub, "SHORT", "DAT", Filler(600));
  samples.push_back({"dosxe", "DOSXEFILES.ATR", AtrOf(dosxe.data(), 256)});
  return samples;
}

// Every other reader's damaged variants are examined from memory as the search
// does, and a file system's also walked without its detection, so that damage
// the detection turns away still reaches the walk and the reading of each
// file. DOS 2 images are damaged by the test above; its read budget has a
// case of its own below.
TEST(MutationTest, DamagedImagesOfEveryReaderKeepTheReaderInvariants) {
  constexpr int kVariantsPerSample = 400;
  std::mt19937 random(0x5EED5678u);
  std::map<std::string, int> searched_in_full;
  std::map<std::string, int> damaged_or_refused;
  double slowest_seconds = 0;

  std::vector<testing::ReaderSample> samples = testing::ReaderSamples();
  for (testing::ReaderSample& sample : SamplesWithFileData()) samples.push_back(std::move(sample));
  for (const testing::ReaderSample& sample : samples) {
    if (sample.reader == "dos2") continue;
    ImageGrade grade = ImageGrade::kRejected;
    ASSERT_EQ(testing::ExaminationProblem(sample.bytes, sample.file_name, &grade), "") << sample.file_name;
    ASSERT_EQ(grade, ImageGrade::kSearched) << sample.file_name;

    const FileSystem* file_system = FileSystemOf(sample.reader);
    const testing::SectorData sectors = testing::SectorDataOfAtr(sample.bytes);
    ReaderMutator mutator(sample, random);
    Bytes bytes;
    for (int i = 0; i < kVariantsPerSample; ++i) {
      mutator.Next(bytes);
      const auto start = std::chrono::steady_clock::now();
      ASSERT_EQ(testing::ExaminationProblem(bytes, sample.file_name, &grade), "")
          << sample.file_name << " variant " << i << ", " << bytes.size() << " bytes";
      if (file_system != nullptr) {
        const std::unique_ptr<MemoryDisk> disk = DiskOfVariant(sectors, bytes);
        ASSERT_EQ(testing::ReaderProblem(*file_system, *disk), "")
            << sample.file_name << " variant " << i << " walked without detection";
      }
      slowest_seconds = std::max(
          slowest_seconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      ++(grade == ImageGrade::kSearched ? searched_in_full : damaged_or_refused)[sample.reader];
    }
  }

  // The damage leaves some variants whole and breaks others, for every reader.
  for (const std::string reader : {"sparta", "dos3", "litedos", "dosxe", "dcm", "atx", "pro"}) {
    EXPECT_GT(searched_in_full[reader], 20) << reader;
    EXPECT_GT(damaged_or_refused[reader], 20) << reader;
  }
  EXPECT_LT(slowest_seconds, 1.0) << "one variant took too long";
}

// The overlapping sub-directories of the test above, on a double-density
// disk: the walk's budget for them counts the disk's sectors, not its bytes
// in 128-byte steps, which would let it read the disk twice over.
TEST(MutationTest, OverlappingSubDirectoriesReadNoMoreSectorsThanTheDiskHas) {
  DiskImageBuilder disk(256, 1440);
  int start = 362;
  for (int sector = 361; sector < 1440; ++sector) {
    for (int index = 0; index < 8; ++index) {
      disk.Entry(sector, index, 0x10, "D" + std::to_string(start), "", 1440, start);
      start = start + 1 < 1440 ? start + 1 : 362;
    }
  }
  EXPECT_EQ(testing::ReaderProblem(Dos2FileSystem(), *testing::Dos2Disk(disk)), "");
}


}  // namespace
}  // namespace brenvik
