#include "core/image/archive_reader.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <utility>

#include "core/search/entry_display.h"
#include "core/search/image_record.h"
#include "core/search/problem_messages.h"
#include "tests/helpers/archive_writer.h"
#include "tests/helpers/dcm_writer.h"
#include "tests/helpers/disk_image_builder.h"
#include "tests/helpers/pro_writer.h"
#include "tests/helpers/slow_source.h"

namespace brenvik {
namespace {

using testing::ArchiveFile;
using testing::Bytes;
using testing::DiskImageBuilder;
using Lines = std::vector<std::string>;

constexpr int kDamaged = 4;
constexpr int kEncrypted = 5;
constexpr int kUnsupportedCompression = 6;
constexpr int kTooLarge = 7;

// A single-density DOS 2 disk whose root holds the one file NAME.COM.
DiskImageBuilder DiskWith(const std::string& name) {
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  disk.RootFile(name, "COM");
  return disk;
}
Bytes AtrWith(const std::string& name) { return DiskWith(name).Atr(); }

// One line per item, "PATH: what": the root's names for a disk (then
// "+damaged N" when it carries message N), "message N" for a refused entry,
// "io" for a read error.
std::string Describe(ArchiveItem item) {
  std::string line = item.inner_path + ":";
  if (item.image.io_error != 0) return line + " io";
  if (item.image.disk == nullptr) return line + " message " + std::to_string(ProblemMessage(item.image.problem));
  const int message = ProblemMessage(item.image.problem);
  const ImageRecord outcome = ExamineDisk(std::move(item.image), "X", "X");
  for (const ShownEntry& entry : ShowEntries(outcome.entries)) line += " " + entry.name;
  if (message != 0) line += " +damaged " + std::to_string(message);
  return line;
}

// True when LINE names PATH as damaged: refused, or searched as far as its
// bytes go (libarchive may withhold the last bytes read before the fault).
bool NamedDamaged(const std::string& line, const std::string& path) {
  const std::string start = path + ":";
  const std::string searched_end = " +damaged 4";
  const bool searched = line.size() >= searched_end.size() &&
                        line.compare(line.size() - searched_end.size(), searched_end.size(),
                                     searched_end) == 0;
  return line.rfind(start, 0) == 0 && (line == start + " message 4" || searched);
}

struct Reading {
  Lines items;
  ArchiveReadSummary summary;
};

Reading Read(const Bytes& container, const std::string& name = "ARCHIVE",
             const ArchiveLimits& limits = ArchiveLimits()) {
  MemoryByteSource source(container);
  Reading reading;
  reading.summary = ReadContainer(
      source, name, [&](ArchiveItem item) { reading.items.push_back(Describe(std::move(item))); },
      nullptr, limits);
  return reading;
}

TEST(ArchiveReader, ContainersAreKnownByTheirFirstBytes) {
  struct Case { Bytes head; bool container; };
  const Case cases[] = {
      {{0x1F, 0x8B, 0x08}, true},
      {{0x50, 0x4B, 0x03, 0x04}, true},
      {{0x50, 0x4B, 0x05, 0x06}, true},   // an empty zip
      {{0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C, 0x00}, true},
      {{0x50, 0x4B, 0x01, 0x02}, false},  // a central directory record alone
      {{0x37, 0x7A, 0xBC, 0xAF, 0x27}, false},
      {{0x1F}, false},
      {{0x96, 0x02}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LooksLikeContainer(c.head), c.container) << ::testing::PrintToString(c.head);
  }
}

// Images in folders come in the archive's order; folders, other files and
// files without a mark are passed over; an image is known by its name or mark.
TEST(ArchiveReader, ImagesOfZipAnd7zInTheArchivesOrder) {
  const std::vector<ArchiveFile> files = {
      {"ACTION/", {}},
      {"ACTION/ZAXXON.ATR", AtrWith("ZAXXON")},
      {"README.TXT", Bytes(3000, 'x')},
      {"SPORTS/golf.xfd", DiskWith("GOLF").Xfd()},
      {"ACTION/BLASTER", AtrWith("BLASTER")},  // no extension: the ATR mark tells
      {"NOTES.DOC", Bytes{0x96}},
      {"../../ESCAPE.ATR", AtrWith("ESCAPE")},  // a name, never a path here
      {"ACTION/ALIEN.ATR", AtrWith("ALIEN")},
  };
  const Lines expected = {
      "ACTION/ZAXXON.ATR: ZAXXON.COM", "SPORTS/golf.xfd: GOLF.COM",
      "ACTION/BLASTER: BLASTER.COM",   "../../ESCAPE.ATR: ESCAPE.COM",
      "ACTION/ALIEN.ATR: ALIEN.COM",
  };
  EXPECT_EQ(Read(testing::ZipArchive(files)).items, expected);
  EXPECT_EQ(Read(testing::StoredZipArchive(files)).items, expected);
  EXPECT_EQ(Read(testing::SevenZipArchive(files)).items, expected);
}

// DCM and PRO files are known by their names and, without one, by their
// content (a PRO file by its header and its stored size).
// Member names come out as UTF-8 as the archive stores them: a zip's in
// UTF-8 where its flag says so or its bytes are UTF-8, in code page 437
// otherwise, a 7z's in UTF-16; whatever the locale of the thread that reads
// them, which is its own again afterwards.
TEST(ArchiveReader, MemberNamesAreUtf8AsTheArchiveStoresThem) {
  const std::string fuer = "Spiele f\xC3\xBCr Kinder.atr";  // "für"
  const std::string aemter = "\xC3\x84mter/x.atr";          // "Ämter"
  const Bytes atr = AtrWith("GAME");
  const Lines expected = {fuer + ": GAME.COM", aemter + ": GAME.COM"};
  struct Case {
    const char* label;
    Bytes archive;
  };
  const std::vector<Case> cases = {
      {"zip with the UTF-8 flag", testing::Utf8ZipArchive({{fuer, atr}, {aemter, atr}})},
      {"zip in code page 437", testing::ZipArchive({{"Spiele f\x81r Kinder.atr", atr}, {"\x8Emter/x.atr", atr}})},
      {"zip of UTF-8 names without the flag, as zip on Linux writes them",
       testing::ZipArchive({{fuer, atr}, {aemter, atr}})},
      {"7z", testing::SevenZipArchive({{fuer, atr}, {aemter, atr}})},
  };
  for (const char* locale_name : {"C", "C.UTF-8"}) {
    const locale_t locale = newlocale(LC_ALL_MASK, locale_name, static_cast<locale_t>(0));
    ASSERT_NE(locale, static_cast<locale_t>(0)) << locale_name;
    const locale_t before = uselocale(locale);
    for (const Case& each : cases) {
      SCOPED_TRACE(std::string(each.label) + " read under " + locale_name);
      EXPECT_EQ(Read(each.archive).items, expected);
      EXPECT_EQ(uselocale(static_cast<locale_t>(0)), locale);
    }
    uselocale(before);
    freelocale(locale);
  }
}

TEST(ArchiveReader, DecodedFormatsByNameOrContent) {
  const Bytes sectors = DiskWith("PACKED").SectorData();
  const Bytes dcm = testing::EncodeDcm(sectors, testing::DcmDensity::kSingle, 720);
  const Bytes pro = testing::EncodePro(sectors, '2');
  const std::vector<ArchiveFile> files = {
      {"A.DCM", dcm}, {"B", dcm}, {"C.PRO", pro}, {"D", pro}};
  EXPECT_EQ(Read(testing::ZipArchive(files)).items,
            (Lines{"A.DCM: PACKED.COM", "B: PACKED.COM", "C.PRO: PACKED.COM", "D: PACKED.COM"}));
}

TEST(ArchiveReader, EmptyArchivesHoldNothing) {
  EXPECT_EQ(Read(testing::ZipArchive({})).items, Lines{});
  EXPECT_EQ(Read(testing::ZipArchive({{"README.TXT", Bytes(10, 'x')}})).items, Lines{});
}

// A gzip file holds one image, shown under the file's own name. Its format
// follows the name in the gzip header, else the file's name without .gz.
TEST(ArchiveReader, GzipFileHoldsOneImage) {
  const Bytes atr = AtrWith("ZAXXON");
  const Bytes xfd = DiskWith("ZAXXON").Xfd();
  struct Case { const char* file_name; const char* stored_name; Bytes bytes; };
  const Case cases[] = {
      {"ZAXXON.ATR.GZ", "", atr},
      {"zaxxon.atz", "", atr},
      {"ZAXXON.XFD.GZ", "", xfd},
      {"ZAXXON.XFZ", "", xfd},
      {"ZAXXON.GZ", "zaxxon.xfd", xfd},
      {"DISK.BIN", "ZAXXON.ATR", atr},
      {"DISK", "", atr},  // no name says ATR, the mark does
      {"TWICE.ATR.GZ", "", testing::GzipFile({"", atr})},  // gzip-compressed twice over
  };
  for (const Case& c : cases) {
    const Bytes gzip = testing::GzipFile({c.stored_name, c.bytes});
    EXPECT_EQ(Read(gzip, c.file_name).items, Lines{": ZAXXON.COM"}) << c.file_name;
  }
}

// A gzip file of several members holds their bytes one after the other,
// also when a member ends exactly where the room first asked for ends (the
// trailer states the last member's size only). One cut short anywhere is
// named damaged. A trailer whose CRC or length does not match does not make
// the image damaged: the reader never took the trailer's word for that, and
// the reports stay as they were.
TEST(ArchiveReader, GzipMembersFollowEachOtherAndACutOrABadTrailerIsNamedDamaged) {
  const Bytes atr = AtrWith("ZAXXON");
  const auto gzip_of = [](const Bytes& bytes, std::size_t from, std::size_t to) {
    return testing::GzipFile({"", Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                        bytes.begin() + static_cast<std::ptrdiff_t>(to))});
  };
  const auto joined = [](Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
  };
  const std::size_t half = atr.size() / 2;
  const Bytes whole = gzip_of(atr, 0, atr.size());
  const Bytes halves = joined(gzip_of(atr, 0, half), gzip_of(atr, half, 2 * half));
  ASSERT_EQ(2 * half, atr.size());
  const Bytes three = joined(joined(gzip_of(atr, 0, 100), gzip_of(atr, 100, half)),
                             gzip_of(atr, half, atr.size()));
  const Bytes with_empty_member = joined(gzip_of(atr, 0, atr.size()), gzip_of(atr, 0, 0));
  Bytes bad_crc = whole;
  bad_crc[bad_crc.size() - 8] ^= 0x01;
  Bytes bad_length = whole;
  bad_length[bad_length.size() - 4] ^= 0x01;
  struct Case { const char* what; Bytes gzip; };
  const Case whole_cases[] = {
      {"one member", whole}, {"two halves", halves}, {"three members", three},
      {"an empty member last", with_empty_member},
      {"bytes after the last member", joined(whole, Bytes{'N', 'O', 'T', ' ', 'G', 'Z'})},
      {"a header cut short after the last member", joined(whole, Bytes{0x1F, 0x8B, 0x08})},
  };
  for (const Case& c : whole_cases) {
    EXPECT_EQ(Read(c.gzip, "Z.ATR.GZ").items, Lines{": ZAXXON.COM"}) << c.what;
  }
  // A trailer that does not match its member: every byte inflated is
  // searched, and the image is named damaged.
  const Case bad_trailer_cases[] = {
      {"a CRC that does not match", bad_crc},
      {"a length that does not match", bad_length},
  };
  for (const Case& c : bad_trailer_cases) {
    EXPECT_EQ(Read(c.gzip, "Z.ATR.GZ").items, Lines{": ZAXXON.COM +damaged 4"}) << c.what;
  }
  // The reading ends at the first member whose trailer does not match: the
  // half image before it is too short to open.
  Bytes first_bad = halves;
  first_bad[gzip_of(atr, 0, half).size() - 8] ^= 0x01;
  EXPECT_EQ(Read(first_bad, "Z.ATR.GZ").items, Lines{": message 4"});
  const std::size_t first_member = gzip_of(atr, 0, half).size();
  const Case cut_cases[] = {
      {"cut in the trailer", Bytes(whole.begin(), whole.end() - 3)},
      {"cut in the data", Bytes(whole.begin(), whole.begin() + whole.size() / 2)},
      {"cut in the second member's data",
       Bytes(halves.begin(), halves.begin() + static_cast<std::ptrdiff_t>(first_member + 40))},
  };
  for (const Case& c : cut_cases) {
    const Lines items = Read(c.gzip, "Z.ATR.GZ").items;
    ASSERT_EQ(items.size(), 1u) << c.what;
    EXPECT_TRUE(NamedDamaged(items[0], "")) << c.what << ": " << items[0];
  }
}

// A gzip image of exactly the image bound is read whole, one byte more is
// too large, also when its members end at the bound; a gzip file that holds
// no byte at all is damaged.
TEST(ArchiveReader, GzipImageAtTheBoundAndAnEmptyGzipFile) {
  const Bytes atr = AtrWith("ZAXXON");
  const std::size_t half = atr.size() / 2;
  Bytes halves = testing::GzipFile({"", Bytes(atr.begin(), atr.begin() + static_cast<std::ptrdiff_t>(half))});
  const Bytes second = testing::GzipFile({"", Bytes(atr.begin() + static_cast<std::ptrdiff_t>(half), atr.end())});
  halves.insert(halves.end(), second.begin(), second.end());
  const auto size = static_cast<std::int64_t>(atr.size());
  struct Case { const char* what; Bytes gzip; std::int64_t bound; Lines items; };
  const Case cases[] = {
      {"at the bound", testing::GzipFile({"", atr}), size, {": ZAXXON.COM"}},
      {"one byte over", testing::GzipFile({"", atr}), size - 1, {": message 7"}},
      {"two members at the bound", halves, size, {": ZAXXON.COM"}},
      {"two members, one byte over", halves, size - 1, {": message 7"}},
      {"no byte", testing::GzipFile({"", Bytes()}), size, {": message 4"}},
  };
  for (const Case& c : cases) {
    ArchiveLimits limits;
    limits.max_image_bytes = c.bound;
    EXPECT_EQ(Read(c.gzip, "Z.ATR.GZ", limits).items, c.items) << c.what;
  }
}

// An archive, or a gzip file, in an archive is opened from memory, one level
// deep; a container below that is named but not opened.
TEST(ArchiveReader, ContainersInsideAnArchiveOneLevelDeep) {
  const Bytes inner_zip = testing::ZipArchive({{"A/B.ATR", AtrWith("INZIP")}});
  const Bytes inner_7z = testing::SevenZipArchive({{"C.ATR", AtrWith("IN7Z")}});
  const Bytes deeper = testing::ZipArchive({{"DEEP.ZIP", inner_zip}, {"D.ATR", AtrWith("LEVEL1")}});
  const std::vector<ArchiveFile> files = {
      {"FIRST.ATR", AtrWith("FIRST")},
      {"INNER.ZIP", inner_zip},
      {"GAME.ATR.GZ", testing::GzipFile({"", AtrWith("GZIPPED")})},
      {"SEVEN.7Z", inner_7z},
      {"NESTED.ZIP", deeper},
      {"LAST.ATR", AtrWith("LAST")},
  };
  const Lines expected = {
      "FIRST.ATR: FIRST.COM",     "INNER.ZIP/A/B.ATR: INZIP.COM",
      "GAME.ATR.GZ: GZIPPED.COM", "SEVEN.7Z/C.ATR: IN7Z.COM",
      "NESTED.ZIP/DEEP.ZIP: message 0", "NESTED.ZIP/D.ATR: LEVEL1.COM",
      "LAST.ATR: LAST.COM",
  };
  EXPECT_EQ(Read(testing::ZipArchive(files)).items, expected);
  EXPECT_EQ(Read(testing::SevenZipArchive(files)).items, expected);
  // A zip compressed as a whole with gzip is read as the zip.
  EXPECT_EQ(Read(testing::GzipFile({"", inner_zip}), "INNER.ZIP.GZ").items,
            Lines{"A/B.ATR: INZIP.COM"});
}

TEST(ArchiveReader, EncryptedEntriesAreNamedAndTheArchiveGoesOn) {
  const Bytes zip = testing::ZipArchive(
      {{"SECRET.ATR", AtrWith("SECRET")}, {"NOTES.TXT", Bytes(50, 'n')}, {"MORE.XFD", DiskWith("X").Xfd()}},
      "swordfish");
  EXPECT_EQ(Read(zip).items, (Lines{"SECRET.ATR: message 5", "MORE.XFD: message 5"}));
}

TEST(ArchiveReader, UnknownCompressionMethodIsNamedAndTheArchiveGoesOn) {
  Bytes zip = testing::StoredZipArchive({{"ODD.ATR", AtrWith("ODD")}, {"NEXT.ATR", AtrWith("NEXT")}});
  // Method 97 (WavPack), which no zip reader here unpacks, in the first entry's
  // local header and in its central directory record.
  zip[8] = 97;
  bool patched = false;
  for (std::size_t at = 0; at + 4 <= zip.size(); ++at) {
    if (zip[at] == 'P' && zip[at + 1] == 'K' && zip[at + 2] == 1 && zip[at + 3] == 2) {
      zip[at + 10] = 97;
      patched = true;
      break;
    }
  }
  ASSERT_TRUE(patched);
  EXPECT_EQ(Read(zip).items, (Lines{"ODD.ATR: message 6", "NEXT.ATR: NEXT.COM"}));
}

// Where the packed data of the zip entry INDEX (from 0) begins, and where the
// next entry's local header begins (the size of ZIP when there is none).
std::pair<std::size_t, std::size_t> LocalEntry(const Bytes& zip, int index) {
  std::vector<std::size_t> headers;
  for (std::size_t at = 0; at + 30 <= zip.size(); ++at) {
    if (zip[at] == 'P' && zip[at + 1] == 'K' && zip[at + 2] == 3 && zip[at + 3] == 4) {
      headers.push_back(at);
    }
  }
  const std::size_t at = headers.at(static_cast<std::size_t>(index));
  const std::size_t data = at + 30 + zip[at + 26] + 256u * zip[at + 27] + zip[at + 28] + 256u * zip[at + 29];
  const std::size_t next =
      static_cast<std::size_t>(index) + 1 < headers.size() ? headers[static_cast<std::size_t>(index) + 1] : zip.size();
  return {data, next};
}

// A fatal error ends the archive: what was found before it stays, and the
// entry being read, or the archive, is named as damaged.
TEST(ArchiveReader, DamagedArchivesKeepWhatWasFoundBefore) {
  const std::vector<ArchiveFile> files = {
      {"ONE.ATR", AtrWith("ONE")}, {"TWO.ATR", AtrWith("TWO")}, {"THREE.ATR", AtrWith("THREE")}};

  // Cut within the second entry's packed data.
  const Bytes zip = testing::ZipArchive(files);
  const auto [data, next] = LocalEntry(zip, 1);
  ASSERT_LT(data + 20, next);
  const Bytes cut(zip.begin(), zip.begin() + static_cast<std::ptrdiff_t>((data + next) / 2));
  EXPECT_EQ(Read(cut).items, (Lines{"ONE.ATR: ONE.COM", "TWO.ATR: message 4"}));

  // A zip mark followed by nothing readable; a 7z cut short.
  Bytes garbage = {0x50, 0x4B, 0x03, 0x04};
  garbage.resize(200, 0xEE);
  EXPECT_EQ(Read(garbage).items, Lines{": message 4"});
  Bytes seven = testing::SevenZipArchive(files);
  seven.resize(seven.size() * 2 / 3);
  EXPECT_EQ(Read(seven).items, Lines{": message 4"});

  // A gzip image cut short is named damaged (and searched as far as libarchive
  // hands out its bytes, which may be not at all).
  Bytes gzip = testing::GzipFile({"", AtrWith("ZAXXON")});
  gzip.resize(gzip.size() - 12);
  const Lines gzip_items = Read(gzip, "Z.ATR.GZ").items;
  ASSERT_EQ(gzip_items.size(), 1u);
  EXPECT_TRUE(NamedDamaged(gzip_items[0], "")) << gzip_items[0];
}

// A stored entry whose bytes do not match its CRC is named damaged, and the
// archive goes on.
TEST(ArchiveReader, ChecksumMismatchMarksTheImageDamaged) {
  Bytes zip = testing::StoredZipArchive(
      {{"ONE.ATR", AtrWith("ONE")}, {"TWO.ATR", AtrWith("TWO")}, {"THREE.ATR", AtrWith("THREE")}});
  zip[LocalEntry(zip, 1).first + 100] ^= 0x55;  // in the boot sector
  const Lines items = Read(zip).items;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0], "ONE.ATR: ONE.COM");
  EXPECT_TRUE(NamedDamaged(items[1], "TWO.ATR")) << items[1];
  EXPECT_EQ(items[2], "THREE.ATR: THREE.COM");
}

// More zeros than the largest image is a small gzip file. It is abandoned at
// the image bound, fast, and the image named as too large.
TEST(ArchiveReader, SizeBombIsAbandonedAtTheImageBound) {
  ArchiveFile zeros{"", AtrWith("BOMB"), std::int64_t{80} << 20};
  const Bytes gzip = testing::GzipFile(zeros);
  ASSERT_LT(gzip.size(), 200u * 1024);
  const auto start = std::chrono::steady_clock::now();
  const Reading reading = Read(gzip, "BOMB.ATR.GZ");
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(reading.items, Lines{": message 7"});
  EXPECT_LE(reading.summary.bytes_unpacked, kLargestImageBytes + 64 * 1024);
  EXPECT_LT(took, std::chrono::seconds(20));
}

// An entry whose stored size passes the bound is refused before it is read; a
// large entry that is no image costs its first bytes only.
TEST(ArchiveReader, StoredSizeOverTheBoundIsRefusedUnread) {
  const std::int64_t over = kLargestImageBytes + 1;
  const Bytes small = AtrWith("SMALL");
  const Bytes zip = testing::ZipArchive({
      {"BIG.ATR", {}, over},
      {"BLOB.BIN", {}, over},
      {"SMALL.ATR", small},
  });
  const Reading reading = Read(zip);
  EXPECT_EQ(reading.items, (Lines{"BIG.ATR: message 7", "SMALL.ATR: SMALL.COM"}));
  EXPECT_LE(reading.summary.bytes_unpacked, 4096 + static_cast<std::int64_t>(small.size()));
  // The refused zip entry is passed over without unpacking a byte of it.
  const Reading refused = Read(testing::ZipArchive({{"BIG.ATR", {}, over}, {"SMALL.ATR", small}}));
  EXPECT_EQ(refused.items, (Lines{"BIG.ATR: message 7", "SMALL.ATR: SMALL.COM"}));
  EXPECT_EQ(refused.summary.bytes_unpacked, static_cast<std::int64_t>(small.size()));
  EXPECT_EQ(refused.summary.bytes_skipped, 0);
}

// The archive's bound counts only the bytes unpacked to pass entries over: in
// a solid 7z every byte of them, in a zip the first bytes of an entry that is
// no image. Images do not count.
TEST(ArchiveReader, ArchiveBoundsCountOnlyWhatIsPassedOver) {
  std::vector<ArchiveFile> images;
  for (int i = 0; i < 5; ++i) {
    images.push_back({"D" + std::to_string(i) + ".ATR", AtrWith("D" + std::to_string(i))});
  }
  const ArchiveFile blob{"BLOB.BIN", {}, 200 * 1024};
  const std::vector<ArchiveFile> files = {images[0], blob, images[1], blob, images[2]};
  ArchiveLimits skipped;
  skipped.max_skipped_bytes = 300 * 1024;
  EXPECT_EQ(Read(testing::SevenZipArchive(files), "A", skipped).items,
            (Lines{"D0.ATR: D0.COM", "D1.ATR: D1.COM", ": message 7"}));
  const Reading zip = Read(testing::ZipArchive(files), "A", skipped);
  EXPECT_EQ(zip.items, (Lines{"D0.ATR: D0.COM", "D1.ATR: D1.COM", "D2.ATR: D2.COM"}));
  EXPECT_EQ(zip.summary.bytes_skipped, 2 * 4096);
  // Images alone never reach the bound, however many bytes they hold.
  ArchiveLimits tiny;
  tiny.max_skipped_bytes = 1;
  EXPECT_EQ(Read(testing::SevenZipArchive(images), "A", tiny).items.size(), 5u);

  ArchiveLimits entries;
  entries.max_entries = 2;
  EXPECT_EQ(Read(testing::SevenZipArchive(images), "A", entries).items,
            (Lines{"D0.ATR: D0.COM", "D1.ATR: D1.COM", ": message 7"}));
  // In a zip gzip-compressed as a whole, going past an entry unpacks it: it counts.
  ArchiveLimits small;
  small.max_skipped_bytes = std::int64_t{1} << 20;
  const Bytes wrapped =
      testing::GzipFile({"", testing::StoredZipArchive({{"BLOB.BIN", {}, 2 << 20}, images[0]})});
  EXPECT_EQ(Read(wrapped, "W.ZIP.GZ", small).items, Lines{": message 7"});
  // Nested archives count against the same bound, and its end ends them all.
  const Bytes first = testing::SevenZipArchive({blob, images[0]});
  const Bytes second = testing::SevenZipArchive({blob, images[1]});
  EXPECT_EQ(Read(testing::ZipArchive({{"IN.7Z", first}, {"X.7Z", second}, images[2]}), "A",
                 skipped).items,
            (Lines{"IN.7Z/D0.ATR: D0.COM", "X.7Z: message 7"}));
}

// A 7z of entries refused by their stored size: unpacking them to pass them
// over stops at the bound, and the rest of the archive is named. (Bounds made
// small here; the same holds for 64 MiB images and 256 MiB passed over.)
TEST(ArchiveReader, RefusedEntriesOfA7zCostAtMostTheBound) {
  ArchiveLimits bound;
  bound.max_image_bytes = 1 << 20;
  bound.max_skipped_bytes = 3 << 20;
  const ArchiveFile big{"BIG.ATR", {}, 2 << 20};
  const Reading reading = Read(
      testing::SevenZipArchive({{"A.ATR", AtrWith("A")}, big, big, {"B.ATR", AtrWith("B")}}),
      "S.7Z", bound);
  EXPECT_EQ(reading.items,
            (Lines{"A.ATR: A.COM", "BIG.ATR: message 7", "BIG.ATR: message 7", ": message 7"}));
  EXPECT_LE(reading.summary.bytes_skipped, bound.max_skipped_bytes + 64 * 1024);
  // In a zip the refused entries cost nothing, and the archive is read whole.
  const Reading zip = Read(
      testing::ZipArchive({{"A.ATR", AtrWith("A")}, big, big, {"B.ATR", AtrWith("B")}}), "Z",
      bound);
  EXPECT_EQ(zip.items,
            (Lines{"A.ATR: A.COM", "BIG.ATR: message 7", "BIG.ATR: message 7", "B.ATR: B.COM"}));
  EXPECT_EQ(zip.summary.bytes_skipped, 0);
}

// A zip of thousands of small images is read whole, though its images hold
// far more than the bound on bytes passed over.
TEST(ArchiveReader, ThousandsOfImagesAreReadWhole) {
  const Bytes dcm = testing::EncodeDcm(DiskWith("TINY").SectorData(), testing::DcmDensity::kSingle, 720);
  std::vector<ArchiveFile> files;
  constexpr int kImages = 3000;
  for (int i = 0; i < kImages; ++i) files.push_back({"D/" + std::to_string(i) + ".DCM", dcm});
  ArchiveLimits bound;
  bound.max_skipped_bytes = 1 << 20;
  const Reading reading = Read(testing::ZipArchive(files), "MANY.ZIP", bound);
  ASSERT_EQ(reading.items.size(), static_cast<std::size_t>(kImages));
  EXPECT_EQ(reading.items.front(), "D/0.DCM: TINY.COM");
  EXPECT_EQ(reading.items.back(), "D/2999.DCM: TINY.COM");
  EXPECT_EQ(reading.summary.bytes_skipped, 0);
}

// Archives made on macOS: the resource forks under __MACOSX and AppleDouble
// files are passed over without a word; so is a leading "./" of a name.
TEST(ArchiveReader, MacMetadataIsPassedOverAndLeadingDotSlashIsNotShown) {
  Bytes apple_double = {0x00, 0x05, 0x16, 0x07, 0x00, 0x02, 0x00, 0x00};
  apple_double.resize(4096, 0);
  const std::vector<ArchiveFile> files = {
      {"__MACOSX/", {}},
      {"__MACOSX/._x.atr", apple_double},
      {"x.atr", AtrWith("X")},
      {"__MACOSX/d/._y.atr", apple_double},
      {"d/._z.atr", apple_double},
      {"./d/y.atr", AtrWith("Y")},
      {"././z.atr", AtrWith("Z")},
  };
  const Lines expected = {"x.atr: X.COM", "d/y.atr: Y.COM", "z.atr: Z.COM"};
  EXPECT_EQ(Read(testing::ZipArchive(files)).items, expected);
  EXPECT_EQ(Read(testing::SevenZipArchive(files)).items, expected);
  // Inside a nested archive too.
  EXPECT_EQ(Read(testing::SevenZipArchive({{"./IN.ZIP", testing::ZipArchive(files)}})).items,
            (Lines{"IN.ZIP/x.atr: X.COM", "IN.ZIP/d/y.atr: Y.COM", "IN.ZIP/z.atr: Z.COM"}));
}

// A gzip-compressed image in an archive in an archive is opened; an archive
// one level further down, gzip-compressed or not, is named.
TEST(ArchiveReader, GzipImagesInANestedArchiveAreOpened) {
  const Bytes atz = testing::GzipFile({"", AtrWith("GZ")});
  const Bytes deep_zip = testing::ZipArchive({{"E.ATR", AtrWith("DEEP")}});
  const Bytes inner = testing::ZipArchive({
      {"G.ATZ", atz},
      {"H.XFD.GZ", testing::GzipFile({"", DiskWith("GZX").Xfd()})},
      {"DEEP.ZIP", deep_zip},
      {"DEEP.ZIP.GZ", testing::GzipFile({"", deep_zip})},
      {"D.ATR", AtrWith("PLAIN")},
  });
  const Lines expected = {"IN.ZIP/G.ATZ: GZ.COM", "IN.ZIP/H.XFD.GZ: GZX.COM",
                          "IN.ZIP/DEEP.ZIP: message 0", "IN.ZIP/DEEP.ZIP.GZ: message 0",
                          "IN.ZIP/D.ATR: PLAIN.COM"};
  EXPECT_EQ(Read(testing::SevenZipArchive({{"IN.ZIP", inner}})).items, expected);
  EXPECT_EQ(Read(testing::ZipArchive({{"IN.ZIP", inner}})).items, expected);
}

// Every buffer takes its room from the budget: reading never holds more than
// the budget's limit, and an image larger than the room there is named "not
// enough memory" (ERRMSG 11) while the archive goes on.
TEST(ArchiveReader, BuffersComeFromTheMemoryBudget) {
  const Bytes zip = testing::ZipArchive(
      {{"A.ATR", AtrWith("A")}, {"IN.ZIP", testing::ZipArchive({{"B.ATR", AtrWith("B")}})},
       {"C.ATR.GZ", testing::GzipFile({"", AtrWith("C")})}});
  MemoryBudget budget(std::int64_t{1} << 20);
  MemoryByteSource source(zip);
  Lines items;
  ReadContainer(source, "Z", [&](ArchiveItem item) { items.push_back(Describe(std::move(item))); },
                nullptr, ArchiveLimits(), &budget);
  EXPECT_EQ(items, (Lines{"A.ATR: A.COM", "IN.ZIP/B.ATR: B.COM", "C.ATR.GZ: C.COM"}));
  EXPECT_GT(budget.peak(), 92176);
  EXPECT_LE(budget.peak(), budget.limit());
  EXPECT_EQ(budget.in_use(), 0);

  MemoryBudget small(64 * 1024);
  MemoryByteSource again(zip);
  items.clear();
  ReadContainer(again, "Z", [&](ArchiveItem item) { items.push_back(Describe(std::move(item))); },
                nullptr, ArchiveLimits(), &small);
  EXPECT_EQ(items, (Lines{"A.ATR: message 11", "IN.ZIP/B.ATR: message 11", "C.ATR.GZ: message 11"}));
  EXPECT_LE(small.peak(), small.limit());
  EXPECT_EQ(small.in_use(), 0);
}

// Thousands of small files: every one is looked at, quickly, and the image
// among them found.
TEST(ArchiveReader, ManyTinyEntries) {
  std::vector<ArchiveFile> files;
  for (int i = 0; i < 20000; ++i) files.push_back({"F" + std::to_string(i) + ".TXT", Bytes{'x'}});
  files.insert(files.begin() + 12345, {"MIDDLE.ATR", AtrWith("MIDDLE")});
  const Bytes zip = testing::ZipArchive(files);
  const Reading reading = Read(zip);
  EXPECT_EQ(reading.items, Lines{"MIDDLE.ATR: MIDDLE.COM"});
  EXPECT_EQ(reading.summary.entries, 20001);
}

// Changed bytes and cut ends, with a fixed seed, in every kind of container:
// reading always ends, with no more items than the container has entries plus
// one for its own damage (the sanitizer build checks the memory accesses).
TEST(ArchiveReader, MutatedContainersEndWithoutHarm) {
  const std::vector<ArchiveFile> files = {
      {"A/ONE.ATR", AtrWith("ONE")}, {"TWO.XFD", DiskWith("TWO").Xfd()}, {"NOTE.TXT", Bytes(40, 'n')}};
  const Bytes inner = testing::ZipArchive(files);
  struct Case { const char* name; Bytes bytes; std::size_t most_items; };
  const Case cases[] = {
      {"Z.ZIP", testing::ZipArchive(files), 3},
      {"S.ZIP", testing::StoredZipArchive(files), 3},
      {"Z.7Z", testing::SevenZipArchive(files), 3},
      {"Z.ATR.GZ", testing::GzipFile({"z.atr", AtrWith("ONE")}), 1},
      {"N.ZIP", testing::ZipArchive({{"IN.ZIP", inner}, {"IN.ATZ", testing::GzipFile({"", AtrWith("X")})}}), 4},
  };
  std::mt19937 random(20240611);
  for (const Case& c : cases) {
    for (int variant = 0; variant < 200; ++variant) {
      Bytes bytes = c.bytes;
      std::uniform_int_distribution<std::size_t> position(0, bytes.size() - 1);
      if (variant % 5 == 4) {
        bytes.resize(position(random));
      } else {
        for (int flips = 1 + variant % 4; flips > 0; --flips) {
          bytes[position(random)] ^= static_cast<std::uint8_t>(1 + random() % 255);
        }
      }
      if (!LooksLikeContainer(bytes)) continue;  // only containers reach the reader
      const Lines items = Read(bytes, c.name).items;
      EXPECT_LE(items.size(), c.most_items + 1) << c.name << " variant " << variant;
    }
  }
}

TEST(ArchiveReader, StopEndsTheReadingOfASlowFileWithinAPiece) {
  // A stored zip of two large images on a file that answers every read after
  // 20 ms: read whole, it would take seconds.
  const Bytes zip = testing::StoredZipArchive(
      {{"A.ATR", AtrWith("A"), 3 << 20}, {"B.ATR", AtrWith("B"), 3 << 20}});
  testing::SlowByteSource source(zip, std::chrono::milliseconds(20));
  std::atomic<bool> stop{false};
  std::thread stopper([&stop] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop = true;
  });
  const auto start = std::chrono::steady_clock::now();
  Lines items;
  ReadContainer(source, "Z", [&](ArchiveItem item) { items.push_back(item.inner_path); }, &stop);
  const auto took = std::chrono::steady_clock::now() - start;
  stopper.join();
  EXPECT_TRUE(items.empty());
  EXPECT_LT(took, std::chrono::milliseconds(600));
}

// The members of a zip are inflated on several threads; what is handed on
// is what one thread reading them one after the other hands on, in the
// archive's order: images, members that are no images, a folder, a nested
// zip and gzip file, a stored size that lies, and damage in the middle (a
// CRC that does not match, which goes on; a cut, which ends the archive).
TEST(ArchiveReaderParallel, ZipMembersOnSeveralThreadsGiveWhatOneThreadGives) {
  std::vector<ArchiveFile> files;
  for (int i = 0; i < 24; ++i) {
    const std::string name = "IMG" + std::to_string(i);
    files.push_back({"D/" + name + ".ATR", AtrWith(name)});
    if (i % 7 == 3) files.push_back({"D/README" + std::to_string(i) + ".TXT", Bytes(5000, 'x')});
    if (i == 10) files.push_back({"INNER.ZIP", testing::ZipArchive({{"IN.ATR", AtrWith("IN")}})});
    if (i == 12) files.push_back({"G.ATR.GZ", testing::GzipFile({"", AtrWith("GZ")})});
  }
  const Bytes zip = testing::ZipArchive(files);
  Bytes bad_crc = testing::StoredZipArchive(files);
  for (const int member : {5, 6}) bad_crc[LocalEntry(bad_crc, member).first + 100] ^= 0x55;
  const auto [data, next] = LocalEntry(zip, 17);
  const Bytes cut(zip.begin(), zip.begin() + static_cast<std::ptrdiff_t>((data + next) / 2));
  // Where a member's CRC does not match, libarchive withholds its last
  // piece, whose length depends on how the file's pieces fall: only the
  // count of bytes unpacked may differ there.
  struct Case { const char* what; Bytes zip; bool same_count; };
  const Case cases[] = {{"whole", zip, true}, {"bad CRCs", bad_crc, false}, {"cut", cut, true}};
  ArchiveLimits one_thread;
  one_thread.zip_threads = 1;
  for (const Case& c : cases) {
    const Reading alone = Read(c.zip, "Z.ZIP", one_thread);
    EXPECT_EQ(alone.summary.members_read_ahead, 0) << c.what;
    for (const int threads : {2, 3, 4}) {
      ArchiveLimits several;
      several.zip_threads = threads;
      const Reading parallel = Read(c.zip, "Z.ZIP", several);
      const std::string what = std::string(c.what) + ", threads " + std::to_string(threads);
      EXPECT_EQ(parallel.items, alone.items) << what;
      EXPECT_EQ(parallel.summary.entries, alone.summary.entries) << what;
      if (c.same_count) {
        EXPECT_EQ(parallel.summary.bytes_unpacked, alone.summary.bytes_unpacked) << what;
      }
      EXPECT_EQ(parallel.summary.bytes_skipped, alone.summary.bytes_skipped) << what;
    }
  }
  // The helpers did their share of the whole zip: the 24 images but those
  // of the reading thread's turn (and the two nested containers) at least.
  const Reading whole = Read(zip, "Z.ZIP");
  EXPECT_GE(whole.summary.members_read_ahead, 12);
  EXPECT_EQ(whole.items.size(), 26u);
  EXPECT_EQ(whole.items.front(), "D/IMG0.ATR: IMG0.COM");
  EXPECT_EQ(whole.items.back(), "D/IMG23.ATR: IMG23.COM");
  const Reading damaged = Read(bad_crc, "Z.ZIP");
  ASSERT_EQ(damaged.items.size(), 26u);
  EXPECT_TRUE(NamedDamaged(damaged.items[4], "D/IMG4.ATR")) << damaged.items[4];
  EXPECT_TRUE(NamedDamaged(damaged.items[5], "D/IMG5.ATR")) << damaged.items[5];
}

// The members the helpers inflate ahead are counted in the budget, and they
// take room only while the largest image would still fit besides: with room
// for little more than that, every image is still read, none is named "not
// enough memory", and nothing is held once the archive is read.
TEST(ArchiveReaderParallel, MembersReadAheadLeaveRoomForTheReadingThread) {
  std::vector<ArchiveFile> files;
  for (int i = 0; i < 24; ++i) files.push_back({std::to_string(i) + ".ATR", AtrWith("I" + std::to_string(i))});
  const Bytes zip = testing::ZipArchive(files);
  const Lines alone = [&] {
    ArchiveLimits one_thread;
    one_thread.zip_threads = 1;
    return Read(zip, "Z.ZIP", one_thread).items;
  }();
  ArchiveLimits limits;
  limits.max_image_bytes = 100000;  // an image here is 92,176 bytes
  for (const std::int64_t room : {limits.max_image_bytes + 20000, limits.max_image_bytes + 300000}) {
    for (const int threads : {2, 3}) {
      limits.zip_threads = threads;
      MemoryBudget budget(room);
      MemoryByteSource source(zip);
      Lines items;
      const ArchiveReadSummary summary = ReadContainer(
          source, "Z.ZIP", [&](ArchiveItem item) { items.push_back(Describe(std::move(item))); },
          nullptr, limits, &budget);
      const std::string what = "room " + std::to_string(room) + ", threads " + std::to_string(threads);
      EXPECT_EQ(items, alone) << what;
      EXPECT_LE(budget.peak(), budget.limit()) << what;
      EXPECT_EQ(budget.in_use(), 0) << what;
      if (room > limits.max_image_bytes + 200000) {
        EXPECT_GT(summary.members_read_ahead, 0) << what;
      }
    }
  }
}

// A stop set while the members are inflated on several threads ends the
// reading at once there too, and the helpers with it.
TEST(ArchiveReaderParallel, StopEndsTheReadingOfAZipOnSeveralThreads) {
  std::vector<ArchiveFile> files;
  for (int i = 0; i < 40; ++i) files.push_back({std::to_string(i) + ".ATR", AtrWith("I" + std::to_string(i))});
  const Bytes zip = testing::ZipArchive(files);
  for (const int stop_after : {1, 2, 7}) {
    MemoryByteSource source(zip);
    std::atomic<bool> stop{false};
    Lines items;
    ReadContainer(source, "Z", [&](ArchiveItem item) {
      items.push_back(item.inner_path);
      if (static_cast<int>(items.size()) == stop_after) stop = true;
    }, &stop);
    ASSERT_EQ(items.size(), static_cast<std::size_t>(stop_after));
    EXPECT_EQ(items.back(), std::to_string(stop_after - 1) + ".ATR");
  }
}

TEST(ArchiveReader, StopEndsTheReading) {
  const Bytes zip = testing::ZipArchive({{"A.ATR", AtrWith("A")}, {"B.ATR", AtrWith("B")}});
  MemoryByteSource source(zip);
  std::atomic<bool> stop{false};
  Lines items;
  ReadContainer(source, "Z", [&](ArchiveItem item) {
    items.push_back(item.inner_path);
    stop = true;
  }, &stop);
  EXPECT_EQ(items, Lines{"A.ATR"});
}

}  // namespace
}  // namespace brenvik
