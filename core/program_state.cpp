#include "core/program_state.h"

#include <filesystem>
#include <system_error>

#include "core/text/file_names.h"

namespace brenvik {

void ProgramFolders::TMPPFAD() {
  std::error_code error;
  STAMMPFAD = BytesFromPath(std::filesystem::current_path(error));
}

}  // namespace brenvik
