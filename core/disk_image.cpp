#include "core/disk_image.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/file_names.h"
#include "core/text_helpers.h"

namespace brenvik {
namespace {

constexpr std::int64_t kAtrHeaderLength = 16;
constexpr std::int64_t kBlockLength = 16;  // images are copied in whole 16-byte blocks
constexpr std::int64_t kDirectorySectorBytes = 128;

struct XfdGeometry {
  std::int64_t file_size;
  std::int64_t sector_length;
  std::int64_t sector_count;
};

constexpr std::array<XfdGeometry, 4> kXfdSizes = {{
    {92160, 128, 720},
    {133120, 128, 1040},
    {184320, 256, 720},
    {368640, 256, 1440},
}};

std::string UpperExtension(const std::string& name) {
  std::string extension = name.size() >= 3 ? name.substr(name.size() - 3) : name;
  for (char& c : extension) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return extension;
}

}  // namespace

void ProgramFolders::TMPPFAD() {
  std::error_code error;
  STAMMPFAD = BytesFromPath(std::filesystem::current_path(error));
  TEMPPFAD = STAMMPFAD;
}

std::string ProgramFolders::WorkingCopyPath() const {
  return TEMPPFAD + kPathSeparator + "atari.tmp";
}

DiskImageLoader::DiskImageLoader() : buffer_(kBufferSize) {}

DiskImageLoader::~DiskImageLoader() = default;

std::string DiskImageLoader::ImagePath(const std::string& folder_label,
                                       const std::string& NAME) const {
  return folder_label + kPathSeparator + NAME;
}

void DiskImageLoader::FailIo(int error_number, const std::string& path, ErrorBox& box) {
  state_.IOSTA = IoCodeFromErrno(error_number);
  image_.Close();
  box.ShowErrorAndWait(path, IoErrorText(state_.IOSTA));
}

bool DiskImageLoader::SEKFORMAT(const std::string& folder_label, const std::string& NAME,
                                std::vector<std::string>& ERRLISTE, ErrorBox& box,
                                const Language& language) {
  image_path_ = ImagePath(folder_label, NAME);
  image_is_atr_ = UpperExtension(NAME) != "XFD";
  state_.SHORT_BOOT_SECTORS = false;
  bytes_in_hand_ = 0;

  int error = image_.OpenForReading(image_path_);
  state_.IOSTA = error == 0 ? 0 : IoCodeFromErrno(error);
  if (state_.IOSTA > 0) return true;  // LESEPCFILE meets the same failure and reports it

  // The first part of the image is read once here; LESEPCFILE copies it from
  // memory, and a small image is never read a second time.
  const std::int64_t size = image_.SizeAtOpen();
  const std::size_t first_part =
      static_cast<std::size_t>(std::min<std::int64_t>(size, kBufferSize));
  const std::int64_t got = image_.ReadAt(0, buffer_.data(), first_part, &error);
  if (got < 0) {
    // Reported by LESEPCFILE, which opens and reads the image again.
    image_.Close();
    state_.IOSTA = IoCodeFromErrno(error);
    return true;
  }
  bytes_in_hand_ = got;
  std::array<unsigned char, kAtrHeaderLength> header{};
  std::memcpy(header.data(), buffer_.data(),
              static_cast<std::size_t>(std::min<std::int64_t>(got, kAtrHeaderLength)));
  state_.FGROESSE = size;

  auto reject = [&]() {
    image_.Close();
    bytes_in_hand_ = 0;
    ERRLISTE.push_back(NAME);
    return false;
  };

  if (!image_is_atr_) {
    const auto row = std::find_if(kXfdSizes.begin(), kXfdSizes.end(),
                                  [&](const XfdGeometry& g) { return g.file_size == size; });
    if (row == kXfdSizes.end()) return reject();
    state_.SEK_LN = row->sector_length;
    state_.SEK_MAX = row->sector_count;
  } else {
    if (size < kAtrHeaderLength) return reject();
    if (header[0] != 0x96 || header[1] != 0x02) {
      box.ShowErrorAndWait(image_path_, language.Text(TextTable::ERRMSG, 2));
      return reject();
    }
    state_.SEK_LN = header[4] + 256 * header[5];
    if (state_.SEK_LN == 0) return reject();
    const std::int64_t paragraphs = header[2] + 256 * header[3] + 65536 * header[6];
    state_.SEK_MAX = (16 * paragraphs) / state_.SEK_LN;
    if (state_.SEK_LN * state_.SEK_MAX + kAtrHeaderLength > size) {
      state_.SEK_MAX /= 2;
      if (state_.SEK_LN * state_.SEK_MAX + kAtrHeaderLength != size) return reject();
    }
    state_.SHORT_BOOT_SECTORS =
        state_.SEK_LN == 256 && (size - kAtrHeaderLength) % 256 == 128;
  }
  state_.DD = state_.SEK_LN == 256;
  return true;
}

void DiskImageLoader::LESEPCFILE(const std::string& folder_label, const std::string& NAME,
                                 const std::string& working_copy_path, ErrorBox& box) {
  const std::string path = ImagePath(folder_label, NAME);
  state_.IOSTA = 0;
  state_.SPARTA = false;
  state_.copy_length = 0;
  copy_in_memory_ = false;

  int error = 0;
  if (!image_.IsOpen() || path != image_path_) {
    image_path_ = path;
    image_is_atr_ = UpperExtension(NAME) != "XFD";
    bytes_in_hand_ = 0;
    error = image_.OpenForReading(path);
    if (error != 0) return FailIo(error, path, box);
  }
  const std::int64_t size = image_.SizeAtOpen();

  if (!working_copy_.IsOpen() || working_copy_path != working_copy_path_) {
    working_copy_path_ = working_copy_path;
    working_copy_length_ = -1;
    error = working_copy_.OpenWorkingFile(working_copy_path);
    if (error != 0) return FailIo(error, working_copy_path, box);
  }

  const std::int64_t skip = image_is_atr_ ? kAtrHeaderLength : 0;
  std::int64_t wanted = std::max<std::int64_t>(0, size - skip);
  wanted -= wanted % kBlockLength;

  // The copy overwrites the old one in place and is cut to length afterwards,
  // which is far cheaper than truncating and growing the file for every image.
  std::int64_t copied = 0;
  bool file_ended = false;
  if (bytes_in_hand_ > skip && wanted > 0) {
    std::int64_t usable = std::min(bytes_in_hand_ - skip, wanted);
    usable -= usable % kBlockLength;
    if (usable > 0) {
      error = working_copy_.WriteAt(0, buffer_.data() + skip, static_cast<std::size_t>(usable));
      if (error != 0) return FailIo(error, working_copy_path, box);
      std::memcpy(first_block_.data(), buffer_.data() + skip, kBlockLength);
    }
    copied = usable;
    copy_in_memory_ = copied == wanted;
    copy_start_ = skip;
    // Fewer bytes than the size promised: the file shrank since it was opened.
    file_ended = bytes_in_hand_ < static_cast<std::int64_t>(kBufferSize) && copied < wanted;
  }
  while (!file_ended && copied < wanted) {
    copy_in_memory_ = false;
    const std::size_t chunk =
        static_cast<std::size_t>(std::min<std::int64_t>(wanted - copied, kBufferSize));
    const std::int64_t got = image_.ReadAt(skip + copied, buffer_.data(), chunk, &error);
    if (got < 0) return FailIo(error, path, box);
    const std::int64_t usable = got - got % kBlockLength;
    if (usable > 0) {
      error = working_copy_.WriteAt(copied, buffer_.data(), static_cast<std::size_t>(usable));
      if (error != 0) return FailIo(error, working_copy_path, box);
      if (copied == 0) std::memcpy(first_block_.data(), buffer_.data(), kBlockLength);
    }
    copied += usable;
    file_ended = static_cast<std::size_t>(got) < chunk;
  }
  bytes_in_hand_ = 0;
  if (copied != working_copy_length_) {
    error = working_copy_.Truncate(copied);
    if (error != 0) {
      working_copy_length_ = -1;
      return FailIo(error, working_copy_path, box);
    }
    working_copy_length_ = copied;
  }
  image_.Close();

  state_.copy_length = copied;
  if (copied == 0) copy_in_memory_ = false;
  // Byte 7 of sector 1 is already in hand: no need to read the copy back.
  if (copied >= kBlockLength) state_.SPARTA = first_block_[7] == 0x80;
}

std::int64_t DiskImageLoader::SectorOffset(std::int64_t N) const {
  if (state_.SHORT_BOOT_SECTORS) {
    if (N <= 3) return (N - 1) * 128;
    return 3 * 128 + (N - 4) * 256;
  }
  return (N - 1) * (state_.DD ? 256 : 128);
}

bool DiskImageLoader::ReadSectorStart(std::int64_t N, unsigned char* out) {
  if (N < 1) return false;
  const std::int64_t offset = SectorOffset(N);
  if (offset < 0 || offset + kDirectorySectorBytes > state_.copy_length) return false;
  if (copy_in_memory_) {
    std::memcpy(out, buffer_.data() + copy_start_ + offset, kDirectorySectorBytes);
    return true;
  }
  int error = 0;
  return working_copy_.ReadAt(offset, out, kDirectorySectorBytes, &error) == kDirectorySectorBytes;
}

void DiskImageLoader::CloseWorkingCopy() {
  working_copy_.Close();
  working_copy_length_ = -1;
  bytes_in_hand_ = 0;
  image_.Close();
  copy_in_memory_ = false;
  state_.copy_length = 0;
}

void DiskImageLoader::LOESCHETEMP(const ProgramFolders& folders) {
  RemoveFileQuietly(folders.WorkingCopyPath());
}

}  // namespace brenvik
