#include "core/fs/file_systems.h"

#include <iterator>

#include "core/fs/dos2_fs.h"
#include "core/fs/dos3_fs.h"
#include "core/fs/dosxe_fs.h"
#include "core/fs/litedos_fs.h"
#include "core/fs/sparta_fs.h"

namespace brenvik {
namespace {

const SpartaFileSystem kSparta;
const DosXeFileSystem kDosXe;
const Dos3FileSystem kDos3;
const LiteDosFileSystem kLiteDos;
const Dos2FileSystem kDos2;

// Tried in this order; the first full match wins. File systems with a strong
// signature come first, DOS 2 (which has none) last.
const FileSystem* const kFileSystems[] = {
    &kSparta,
    &kDosXe,
    &kDos3,
    &kLiteDos,
    &kDos2,
};

}  // namespace

std::vector<const FileSystem*> FileSystems() {
  return std::vector<const FileSystem*>(std::begin(kFileSystems), std::end(kFileSystems));
}

const FileSystem* DetectFileSystem(Disk& disk) {
  for (const FileSystem* file_system : kFileSystems) {
    if (file_system->Detect(disk)) return file_system;
  }
  return nullptr;
}

const FileSystem* FileSystemByName(const std::string& name) {
  for (const FileSystem* file_system : kFileSystems) {
    if (name == file_system->Name()) return file_system;
  }
  return nullptr;
}

}  // namespace brenvik
