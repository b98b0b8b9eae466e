// Each of DOS 3, LiteDOS and DOS XE takes its own disks and none of the others'.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/fs/dos3_fs.h"
#include "core/fs/dosxe_fs.h"
#include "core/fs/litedos_fs.h"
#include "tests/helpers/dos3_image_builder.h"
#include "tests/helpers/dosxe_image_builder.h"
#include "tests/helpers/litedos_image_builder.h"

namespace brenvik {
namespace {

using testing::Dos3ImageBuilder;
using testing::DosXeImageBuilder;
using testing::LiteDosImageBuilder;

TEST(OtherDosDetect, EachDiskIsTakenOnlyByItsOwnFileSystem) {
  const Dos3FileSystem dos3;
  const LiteDosFileSystem litedos;
  const DosXeFileSystem dosxe;
  const std::vector<const FileSystem*> file_systems = {&dos3, &litedos, &dosxe};

  struct Case {
    std::unique_ptr<MemoryDisk> disk;
    const FileSystem* owner;
  };
  Case cases[] = {
      {Dos3ImageBuilder(720).File("A", "COM").Disk(), &dos3},
      {Dos3ImageBuilder(1040).Disk(), &dos3},
      {LiteDosImageBuilder::VariantA(1).Entry(361, 0, LiteDosImageBuilder::kFile, "A").Disk(),
       &litedos},
      {LiteDosImageBuilder::VariantB(64, 256, 720).Disk(), &litedos},
      {DosXeImageBuilder(128, 720).File(DosXeImageBuilder::kRoot, "A", "").Disk(), &dosxe},
      {DosXeImageBuilder(256, 1440).Disk(), &dosxe},
  };
  for (Case& c : cases) {
    for (const FileSystem* file_system : file_systems) {
      EXPECT_EQ(file_system->Detect(*c.disk), file_system == c.owner)
          << file_system->Name() << " on a " << c.owner->Name() << " disk";
    }
  }
}

}  // namespace
}  // namespace brenvik
