// Which disks hold a DOS 2 family file system: judged by the root directory,
// so boot disks, blank disks and disks with code or text at sector 361 are
// not searched, while real disks with odd tables of contents still are.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/image/byte_source.h"
#include "core/image/image_formats.h"
#include "core/search/entry_display.h"
#include "core/search/image_record.h"
#include "tests/helpers/disk_image_builder.h"

namespace brenvik {
namespace {

using testing::Bytes;
using testing::DiskImageBuilder;

// Writes TEXT from the start of sector FIRST on, as a text file's sectors hold it.
void PutBytes(DiskImageBuilder& disk, int first, const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    disk.SetByte(first + static_cast<int>(i / 128), static_cast<int>(i % 128),
                 static_cast<std::uint8_t>(text[i]));
  }
}

std::string Repeated(const std::string& piece, std::size_t length) {
  std::string text;
  while (text.size() < length) text += piece;
  text.resize(length);
  return text;
}

// A boot loader in sectors 1 to 3, as on every boot disk.
DiskImageBuilder& WithBootLoader(DiskImageBuilder& disk) {
  PutBytes(disk, 1, Repeated(std::string("\x00\x03\x00\x07\x40\x15\xA9\x00\x8D\x44\x02\x60", 12), 384));
  return disk;
}

struct Examined {
  ImageGrade grade;
  std::vector<std::string> names;
};

Examined Examine(const Bytes& atr) {
  const ImageRecord record = ExamineDisk(
      OpenDiskImage(std::make_shared<MemoryByteSource>(atr), "DISK.ATR"), "DISK.ATR", "DISK.ATR");
  Examined examined{record.grade, {}};
  for (const ShownEntry& entry : ShowEntries(record.entries)) examined.names.push_back(entry.name);
  return examined;
}

TEST(Dos2Detection, DisksWithoutADirectoryAreNotSearched) {
  DiskImageBuilder blank_boot = DiskImageBuilder::SingleDensity();
  WithBootLoader(blank_boot);

  DiskImageBuilder code = DiskImageBuilder::SingleDensity();
  WithBootLoader(code);
  PutBytes(code, 360, Repeated("\xA9\x00\x8D\x0E\xD2\xA9\x01\x8D\x0E\xD2\x4C\x1C\x22\xEA\xAD\x0E"
                               "\xD2\x29\x01\xC9\x00\xF0\x3B\x85", 9 * 128));

  DiskImageBuilder text = DiskImageBuilder::SingleDensity();
  WithBootLoader(text);
  PutBytes(text, 361, Repeated("Timer test: the otimer.tri entry points at the table.\x9B", 8 * 128));

  DiskImageBuilder short_boot(128, 173);
  WithBootLoader(short_boot);

  const struct {
    const char* what;
    Bytes image;
  } cases[] = {
      {"boot disk with a zero directory", blank_boot.Atr()},
      {"blank disk", DiskImageBuilder::SingleDensity().Atr()},
      {"code at sector 361", code.Atr()},
      {"text at sector 361", text.Atr()},
      {"boot disk of 173 sectors", short_boot.Atr()},
  };
  for (const auto& c : cases) {
    const Examined examined = Examine(c.image);
    EXPECT_EQ(examined.grade, ImageGrade::kNotSearchable) << c.what;
    EXPECT_TRUE(examined.names.empty()) << c.what;
  }
}

TEST(Dos2Detection, RealDirectoriesAreSearchedWhateverTheTableOfContents) {
  for (const std::uint8_t table_code : {std::uint8_t{0x00}, std::uint8_t{0x27}, std::uint8_t{0xFF}}) {
    DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
    disk.SetByte(360, 0, table_code);
    disk.RootFile("DOS", "SYS").RootFile("MENU", "BAS");
    disk.Entry(361, 2, 0x42, "--------", "---", 0, 0);  // directory art: no sectors
    disk.RootFile("GAME", "OBJ");
    const Examined examined = Examine(disk.Atr());
    EXPECT_EQ(examined.grade, ImageGrade::kSearched) << int{table_code};
    EXPECT_EQ(examined.names, (std::vector<std::string>{"DOS.SYS", "MENU.BAS", "--------.---",
                                                        "GAME.OBJ"}))
        << int{table_code};
  }
}

TEST(Dos2Detection, EntriesThatCannotLieOnTheDiskAreDamageNotFiles) {
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  for (int i = 0; i < 24; ++i) disk.RootFile("FILE" + std::to_string(i), "DAT");
  // The rest of the directory was overwritten by text: start sectors and
  // counts made of letters, some of whose flag bytes DOS 2 would take.
  PutBytes(disk, 364, Repeated("Call 555-1234 after six.\x9B", 5 * 128));
  const Examined examined = Examine(disk.Atr());
  EXPECT_EQ(examined.grade, ImageGrade::kPartlySearched);
  ASSERT_EQ(examined.names.size(), 24u);
  EXPECT_EQ(examined.names.back(), "FILE23.DAT");
}

TEST(Dos2Detection, FilesLeftOpenByDosOneAreFound) {
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  disk.RootFile("OPEN", "DAT", 0x41).RootFile("LOCKED", "DAT", 0x61).RootFile("DONE", "DAT", 0x40);
  const Examined examined = Examine(disk.Atr());
  EXPECT_EQ(examined.grade, ImageGrade::kSearched);
  EXPECT_EQ(examined.names, (std::vector<std::string>{"OPEN.DAT", "LOCKED.DAT", "DONE.DAT"}));
}

}  // namespace
}  // namespace brenvik
