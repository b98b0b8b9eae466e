#include "tests/helpers/reader_samples.h"

#include <string>
#include <utility>

#include "tests/helpers/atx_writer.h"
#include "tests/helpers/dcm_writer.h"
#include "tests/helpers/disk_contents.h"
#include "tests/helpers/dos3_image_builder.h"
#include "tests/helpers/dosxe_image_builder.h"
#include "tests/helpers/litedos_image_builder.h"
#include "tests/helpers/pro_writer.h"
#include "tests/helpers/reader_ids.h"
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

// A sample of the file system named FILE_SYSTEM: an ATR image of DATA.
ReaderSample FileSystemSample(const char* file_system, std::string file_name, const Bytes& data,
                              int sector_length) {
  ReaderSample sample;
  sample.file_system = &FileSystemNamed(file_system);
  sample.file_name = std::move(file_name);
  sample.bytes = AtrOf(data, sector_length);
  return sample;
}

// A sample of the format with EXTENSION: the file BYTES.
ReaderSample FormatSample(const char* extension, std::string file_name, Bytes bytes) {
  ReaderSample sample;
  sample.format = &FormatWithExtension(extension);
  sample.file_name = std::move(file_name);
  sample.bytes = std::move(bytes);
  return sample;
}

}  // namespace

std::string ReaderIdOf(const ReaderSample& sample) {
  if (sample.file_system != nullptr) return ReaderId(*sample.file_system);
  return sample.format != nullptr ? ReaderId(*sample.format) : std::string();
}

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
    samples.push_back(FileSystemSample(
        "DOS 2", "DOS2" + image.file_name.substr(0, image.file_name.size() - 4) + ".ATR", data,
        sector_length));
  }
  samples.push_back(FileSystemSample("SpartaDOS", "SPARTA128.ATR", SpartaDisk(128, 720), 128));
  samples.push_back(FileSystemSample("SpartaDOS", "SPARTA256.ATR", SpartaDisk(256, 720), 256));
  samples.push_back(FileSystemSample("SpartaDOS", "SPARTA512.ATR", SpartaDisk(512, 256), 512));
  samples.push_back(FileSystemSample("DOS 3", "DOS3.ATR", Dos3Disk(720), 128));
  samples.push_back(FileSystemSample("DOS 3", "DOS3ED.ATR", Dos3Disk(1040), 128));
  samples.push_back(FileSystemSample(
      "LiteDOS", "LITEA.ATR", WithLiteDosEntries(LiteDosImageBuilder::VariantA(2)).data(), 128));
  samples.push_back(FileSystemSample(
      "LiteDOS", "LITEA256.ATR", WithLiteDosEntries(LiteDosImageBuilder::VariantA(1, 256)).data(), 256));
  samples.push_back(FileSystemSample(
      "LiteDOS", "LITEB.ATR", WithLiteDosEntries(LiteDosImageBuilder::VariantB(8)).data(), 128));
  samples.push_back(FileSystemSample("DOS XE", "DOSXE128.ATR", DosXeDisk(128, 720), 128));
  samples.push_back(FileSystemSample("DOS XE", "DOSXE256.ATR", DosXeDisk(256, 720), 256));

  const Bytes single = FilledDos2Disk(128, 720);
  const Bytes enhanced = FilledDos2Disk(128, 1040);
  const Bytes double_density = FilledDos2Disk(256, 720);
  samples.push_back(FormatSample("DCM", "SINGLE.DCM", EncodeDcm(single, DcmDensity::kSingle, 720)));
  samples.push_back(FormatSample("DCM", "PASSES.DCM", EncodeDcm(enhanced, DcmDensity::kEnhanced, 8)));
  samples.push_back(
      FormatSample("DCM", "DOUBLE.DCM", EncodeDcm(double_density, DcmDensity::kDouble, 200)));
  samples.push_back(
      FormatSample("DCM", "SPARTA.DCM", EncodeDcm(SpartaDisk(128, 720), DcmDensity::kSingle, 720)));
  samples.push_back(FormatSample("ATX", "SINGLE.ATX", EncodeAtx(single, AtxDensity::kSingle)));
  samples.push_back(FormatSample("ATX", "ENHANCED.ATX", EncodeAtx(enhanced, AtxDensity::kEnhanced)));
  samples.push_back(
      FormatSample("ATX", "DOSXE.ATX", EncodeAtx(DosXeDisk(256, 720), AtxDensity::kDouble)));
  samples.push_back(FormatSample("PRO", "SINGLE.PRO", EncodePro(single, '2')));
  samples.push_back(FormatSample("PRO", "DOS3.PRO", EncodePro(Dos3Disk(720), '3')));

  // Copy-protection traits: a missing sector and phantom copies of another.
  ProWriter protected_disk('3');
  for (int n = 1; n <= 720; ++n) {
    const Bytes sector(single.begin() + (n - 1) * 128, single.begin() + n * 128);
    protected_disk.Sector(sector, n == 20 ? 0xEF : 0xFF);
  }
  protected_disk.Phantom(30, Bytes(128, 0x55)).Phantom(30, Bytes(128, 0xAA));
  samples.push_back(FormatSample("PRO", "PROTECT.PRO", protected_disk.Build()));
  return samples;
}

}  // namespace brenvik::testing
