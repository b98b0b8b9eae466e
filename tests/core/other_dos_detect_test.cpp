// Each of DOS 3, LiteDOS and DOS XE takes its own disks, and no other file
// system with a signature takes them (DOS 2, which has none, is tried last).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/fs/file_systems.h"
#include "tests/helpers/dos3_image_builder.h"
#include "tests/helpers/dosxe_image_builder.h"
#include "tests/helpers/litedos_image_builder.h"
#include "tests/helpers/reader_ids.h"

namespace brenvik {
namespace {

using testing::Dos3ImageBuilder;
using testing::DosXeImageBuilder;
using testing::LiteDosImageBuilder;

TEST(OtherDosDetect, EachDiskIsTakenOnlyByItsOwnFileSystem) {
  const FileSystem* const dos3 = &testing::FileSystemNamed("DOS 3");
  const FileSystem* const litedos = &testing::FileSystemNamed("LiteDOS");
  const FileSystem* const dosxe = &testing::FileSystemNamed("DOS XE");
  const FileSystem* const dos2 = &testing::FileSystemNamed("DOS 2");

  struct Case {
    std::unique_ptr<MemoryDisk> disk;
    const FileSystem* owner;
  };
  Case cases[] = {
      {Dos3ImageBuilder(720).File("A", "COM").Disk(), dos3},
      {Dos3ImageBuilder(1040).Disk(), dos3},
      {LiteDosImageBuilder::VariantA(1).Entry(361, 0, LiteDosImageBuilder::kFile, "A").Disk(),
       litedos},
      {LiteDosImageBuilder::VariantB(64, 256, 720).Disk(), litedos},
      {DosXeImageBuilder(128, 720).File(DosXeImageBuilder::kRoot, "A", "").Disk(), dosxe},
      {DosXeImageBuilder(256, 1440).Disk(), dosxe},
  };
  for (Case& c : cases) {
    EXPECT_EQ(DetectFileSystem(*c.disk), c.owner) << c.owner->Name();
    for (const FileSystem* file_system : FileSystems()) {
      if (file_system == dos2) continue;
      EXPECT_EQ(file_system->Detect(*c.disk), file_system == c.owner)
          << file_system->Name() << " on a " << c.owner->Name() << " disk";
    }
  }
}

}  // namespace
}  // namespace brenvik
