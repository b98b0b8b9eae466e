// libFuzzer target: the input becomes an ATR image and an XFD image in a
// private folder, and one whole search with "*.*" runs over that folder. Any
// crash, sanitizer report, hang or inconsistent outcome is a finding.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "core/search/folder_search.h"
#include "core/text/file_names.h"
#include "tests/helpers/image_outcome.h"

namespace {

namespace fs = std::filesystem;

// XFD images are only taken at these sizes, so the input is cut or padded with
// zeros to the next one; otherwise nearly every input would stop at the size test.
constexpr std::size_t kXfdSizes[] = {92160, 133120, 184320, 368640};

// Keeps the message boxes of one search.
class QuietBoxes : public brenvik::ErrorBox {
 public:
  void ShowErrorAndWait(const std::string& path, const std::string& message) override {
    messages.push_back(path + ": " + message);
  }
  std::vector<std::string> messages;
};

// The fuzzer's folders: one for the images of each format.
struct Folders {
  fs::path root;
  fs::path atr;
  fs::path xfd;
};

const Folders& PrivateFolders() {
  static const Folders folders = [] {
    std::string pattern = (fs::temp_directory_path() / "brenvik-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    Folders made{pattern, fs::path(pattern) / "atr", fs::path(pattern) / "xfd"};
    fs::create_directory(made.atr);
    fs::create_directory(made.xfd);
    return made;
  }();
  return folders;
}

// Overwrites the file in place and cuts it to length: truncating it to zero
// first would make ext4 flush it to disk on every close, which is slow.
void WriteFile(const fs::path& path, const std::uint8_t* data, std::size_t size) {
  const int handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (handle < 0) std::abort();
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = ::pwrite(handle, data + done, size - done, static_cast<off_t>(done));
    if (put <= 0) std::abort();
    done += static_cast<std::size_t>(put);
  }
  if (::ftruncate(handle, static_cast<off_t>(size)) != 0) std::abort();
  ::close(handle);
}

// The input fitted to an XFD size, in a buffer that is reused for every input.
const std::vector<std::uint8_t>& AsXfd(const std::uint8_t* data, std::size_t size) {
  static std::vector<std::uint8_t> image;
  std::size_t target = kXfdSizes[3];
  for (std::size_t candidate : kXfdSizes) {
    if (size <= candidate) {
      target = candidate;
      break;
    }
  }
  image.assign(data, data + std::min(size, target));
  image.resize(target, 0);
  return image;
}

// Searches FOLDER, which holds the one image NAME of BYTES, and checks the outcome.
void SearchOneFolder(const fs::path& folder, const std::string& name,
                     const std::vector<std::uint8_t>& bytes) {
  // The text tables are filled once for every input.
  static const brenvik::Language* const language = [] {
    auto* made = new brenvik::Language();
    made->INITSPRACHEN();
    made->SPRACHEWAEHLEN();
    return made;
  }();
  QuietBoxes boxes;
  const brenvik::FolderSearchResult search = brenvik::SearchFolder(
      brenvik::WithTrailingSeparator(brenvik::BytesFromPath(folder)), "*.*", *language, boxes);

  brenvik::testing::SearchOutcome outcome;
  const std::string problem =
      brenvik::testing::CheckOneImageSearch(search, boxes.messages, name, bytes, &outcome);
  if (!problem.empty()) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), problem.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Folders& folders = PrivateFolders();
  static std::vector<std::uint8_t> atr;
  atr.assign(data, data + size);
  WriteFile(folders.atr / "FUZZ.ATR", atr.data(), atr.size());
  SearchOneFolder(folders.atr, "FUZZ.ATR", atr);

  const std::vector<std::uint8_t>& xfd = AsXfd(data, size);
  WriteFile(folders.xfd / "FUZZ.XFD", xfd.data(), xfd.size());
  SearchOneFolder(folders.xfd, "FUZZ.XFD", xfd);
  return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  PrivateFolders();
  // The folders are removed when the fuzzer ends normally.
  std::atexit([] {
    std::error_code error;
    fs::remove_all(PrivateFolders().root, error);
  });
  return 0;
}
