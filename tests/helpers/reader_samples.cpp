#include "tests/helpers/reader_samples.h"

#include <string>

#include "tests/helpers/atx_writer.h"
#include "tests/helpers/dcm_writer.h"
#include "tests/helpers/disk_contents.h"
#include "tests/helpers/dos3_image_builder.h"
#include "tests/helpers/dosxe_image_builder.h"
#include "tests/helpers/litedos_image_builder.h"
#include "tests/helpers/pro_writer.h"
#include "tests/helpers/sample_images.h"
#include "tests/helpers/sparta_image_builder.h"

namespace brenvik::testing {
namespace {

constexpr std::size_t kAtrHeaderLength = 16;

Bytes AtrOf(const Bytes& sector_data, int sector_length) {
  Bytes image = AtrHeader(static_cast<std::int64_t>(sector_data.size()), sector_length);
  image.insert(image.end(), sector_data.begin(), sector_data.end());
  return image;
}

// Files in the root, a sub-directory with files and one more level below it.
Bytes SpartaDisk(int sector_length, int sector_count) {
  SpartaImageBuilder disk(sector_length, sector_count);
  const int root = disk.root();
  disk.AddFile(root, "DOS", "SYS");
  disk.AddFile(root, "AUTORUN", "SYS");
  const int games = disk.AddDirectory(root, "GAMES");
  for (int i = 0; i < 8; ++i) disk.AddFile(games, "GAME" + std::to_string(i), "COM");
  const int old = disk.AddDirectory(games, "OLD");
  disk.AddFile(old, "PONG", "BAS");
  disk.AddFile(root, "GONE", "TXT", 0x18);  // deleted
  disk.AddFile(root, "README", "");
  return AllSectorContents(*disk.Disk());
}

Bytes Dos3Disk(int sector_count) {
  Dos3ImageBuilder disk(sector_count);
  disk.File("AUTORUN", "SYS").File("GAME", "BAS").File("OLD", "TXT", Dos3ImageBuilder::kDeleted);
  for (int i = 0; i < 12; ++i) disk.File("FILE" + std::to_string(i), "DAT");
  return disk.data();
}

LiteDosImageBuilder WithLiteDosEntries(LiteDosImageBuilder disk) {
  for (int slot = 0; slot < 8; ++slot) {
    disk.Entry(361, slot, LiteDosImageBuilder::kFile, "FILE" + std::to_string(slot), "COM");
  }
  disk.Entry(362, 0, LiteDosImageBuilder::kDeleted, "OLD", "TXT");
  disk.Entry(362, 1, LiteDosImageBuilder::kFile, "LAST", "");
  return disk;
}

// A root whose entries fill two clusters, and two levels of sub-directories.
Bytes DosXeDisk(int sector_length, int sector_count) {
  DosXeImageBuilder disk(sector_length, sector_count);
  const int root = DosXeImageBuilder::kRoot;
  disk.File(root, "DOS", "SYS").File(root, "README", "");
  const int tools = disk.SubDirectory(root, "TOOLS");
  disk.File(tools, "COPY", "COM");
  const int inner = disk.SubDirectory(tools, "INNER");
  disk.File(inner, "DEEP", "TXT");
  disk.Entry(root, DosXeImageBuilder::kDeleted, "OLD", "BAK");
  for (int i = 0; i < 4; ++i) disk.File(root, "GAME" + std::to_string(i), "XEX");
  return disk.data();
}

// A DOS 2 tree, and bytes spread over the disk so that encoders have many
// sectors to store.
Bytes FilledDos2Disk(int sector_length, int sector_count) {
  DiskImageBuilder disk(sector_length, sector_count, sector_length == 256);
  disk.RootFile("DOS", "SYS").RootFile("GAME", "BAS").SubDirectory(361, "UTILS", 400);
  disk.File(400, "COPY", "COM").SubDirectory(400, "MORE", 420).File(420, "DEEP", "TXT");
  for (int n = 1; n <= sector_count; n += 29) disk.SetByte(n, n % 128, static_cast<std::uint8_t>(n));
  return disk.SectorData();
}

}  // namespace

SectorData SectorDataOfAtr(const Bytes& atr) {
  SectorData sectors;
  if (atr.size() < kAtrHeaderLength) return sectors;
  sectors.sector_length = atr[4] + 256 * atr[5];
  sectors.data.assign(atr.begin() + kAtrHeaderLength, atr.end());
  sectors.short_boot_sectors = sectors.sector_length == 256 && sectors.data.size() % 256 == 128;
  return sectors;
}

std::vector<ReaderSample> ReaderSamples() {
  std::vector<ReaderSample> samples;
  for (const SampleImage& image : SampleImages()) {
    if (image.file_name == "SPARTA.ATR") continue;
    const bool xfd = image.file_name.substr(image.file_name.size() - 3) == "XFD";
    const int sector_length = !xfd ? image.bytes[4] + 256 * image.bytes[5]
                              : image.bytes.size() > 133120 ? 256 : 128;
    const Bytes data = xfd ? image.bytes : Bytes(image.bytes.begin() + kAtrHeaderLength, image.bytes.end());
    samples.push_back({"dos2", "DOS2" + image.file_name.substr(0, image.file_name.size() - 4) + ".ATR",
                       AtrOf(data, sector_length)});
  }
  samples.push_back({"sparta", "SPARTA128.ATR", AtrOf(SpartaDisk(128, 720), 128)});
  samples.push_back({"sparta", "SPARTA256.ATR", AtrOf(SpartaDisk(256, 720), 256)});
  samples.push_back({"sparta", "SPARTA512.ATR", AtrOf(SpartaDisk(512, 256), 512)});
  samples.push_back({"dos3", "DOS3.ATR", AtrOf(Dos3Disk(720), 128)});
  samples.push_back({"dos3", "DOS3ED.ATR", AtrOf(Dos3Disk(1040), 128)});
  samples.push_back({"litedos", "LITEA.ATR",
                     AtrOf(WithLiteDosEntries(LiteDosImageBuilder::VariantA(2)).data(), 128)});
  samples.push_back({"litedos", "LITEA256.ATR",
                     AtrOf(WithLiteDosEntries(LiteDosImageBuilder::VariantA(1, 256)).data(), 256)});
  samples.push_back({"litedos", "LITEB.ATR",
                     AtrOf(WithLiteDosEntries(LiteDosImageBuilder::VariantB(8)).data(), 128)});
  samples.push_back({"dosxe", "DOSXE128.ATR", AtrOf(DosXeDisk(128, 720), 128)});
  samples.push_back({"dosxe", "DOSXE256.ATR", AtrOf(DosXeDisk(256, 720), 256)});

  const Bytes single = FilledDos2Disk(128, 720);
  const Bytes enhanced = FilledDos2Disk(128, 1040);
  const Bytes double_density = FilledDos2Disk(256, 720);
  samples.push_back({"dcm", "SINGLE.DCM", EncodeDcm(single, DcmDensity::kSingle, 720)});
  samples.push_back({"dcm", "PASSES.DCM", EncodeDcm(enhanced, DcmDensity::kEnhanced, 8)});
  samples.push_back({"dcm", "DOUBLE.DCM", EncodeDcm(double_density, DcmDensity::kDouble, 200)});
  samples.push_back({"dcm", "SPARTA.DCM", EncodeDcm(SpartaDisk(128, 720), DcmDensity::kSingle, 720)});
  samples.push_back({"atx", "SINGLE.ATX", EncodeAtx(single, AtxDensity::kSingle)});
  samples.push_back({"atx", "ENHANCED.ATX", EncodeAtx(enhanced, AtxDensity::kEnhanced)});
  samples.push_back({"atx", "DOSXE.ATX", EncodeAtx(DosXeDisk(256, 720), AtxDensity::kDouble)});
  samples.push_back({"pro", "SINGLE.PRO", EncodePro(single, '2')});
  samples.push_back({"pro", "DOS3.PRO", EncodePro(Dos3Disk(720), '3')});

  // Copy-protection traits: a missing sector and phantom copies of another.
  ProWriter protected_disk('3');
  for (int n = 1; n <= 720; ++n) {
    const Bytes sector(single.begin() + (n - 1) * 128, single.begin() + n * 128);
    protected_disk.Sector(sector, n == 20 ? 0xEF : 0xFF);
  }
  protected_disk.Phantom(30, Bytes(128, 0x55)).Phantom(30, Bytes(128, 0xAA));
  samples.push_back({"pro", "PROTECT.PRO", protected_disk.Build()});
  return samples;
}

}  // namespace brenvik::testing
