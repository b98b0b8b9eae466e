// Recognising an ATR or XFD image, copying its sector data to the working copy
// and reading sectors back from that copy.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/error_box.h"
#include "core/platform_file.h"
#include "lang/language_tables.h"

namespace brenvik {

// The program's home folder and the folder of the working copy.
struct ProgramFolders {
  std::string STAMMPFAD;
  std::string TEMPPFAD;

  // Both become the current folder of the process.
  void TMPPFAD();
  std::string WorkingCopyPath() const;
};

// State of the one image being loaded.
struct ImageState {
  std::int64_t SEK_LN = 0;    // sector length in bytes
  std::int64_t SEK_MAX = 0;   // number of sectors
  std::int64_t FGROESSE = 0;  // size of the image file
  bool DD = false;            // 256-byte sectors
  bool SPARTA = false;        // byte 7 of sector 1 is $80
  int IOSTA = 0;              // result code of the last checked step; 0 = success
  // Double-density ATR whose sectors 1 to 3 are stored with 128 bytes each, as
  // nearly every real double-density disk image does.
  bool SHORT_BOOT_SECTORS = false;
  std::int64_t copy_length = 0;  // bytes of sector data in the working copy
};

class DiskImageLoader {
 public:
  // Size of the copy buffer; an image of up to this many bytes of sector data
  // stays in memory after copying, so its directories are read from there.
  static constexpr std::size_t kBufferSize = 1 << 20;

  DiskImageLoader();
  ~DiskImageLoader();
  DiskImageLoader(const DiskImageLoader&) = delete;
  DiskImageLoader& operator=(const DiskImageLoader&) = delete;

  const ImageState& state() const { return state_; }

  // Decides from the extension, the header and the size whether the image
  // FOLDER_LABEL/NAME is accepted. A rejected image is added to ERRLISTE; an ATR
  // image without the $96 $02 mark also shows ERRMSG 2. An image that cannot be
  // opened is accepted, so that LESEPCFILE reports the failure.
  bool SEKFORMAT(const std::string& folder_label, const std::string& NAME,
                 std::vector<std::string>& ERRLISTE, ErrorBox& box, const Language& language);

  // Writes the image's sector data into the working copy at WORKING_COPY_PATH
  // and sets SPARTA. Failures leave IOSTA above 0 and show the I/O message.
  void LESEPCFILE(const std::string& folder_label, const std::string& NAME,
                  const std::string& working_copy_path, ErrorBox& box);

  // Copies the first 128 bytes of sector N (counted from 1) of the working copy
  // into OUT. False when the sector does not lie within the copy.
  bool ReadSectorStart(std::int64_t N, unsigned char* out);

  // Closes the working copy (it stays on disk).
  void CloseWorkingCopy();

  // Deletes the working copy; errors are ignored.
  static void LOESCHETEMP(const ProgramFolders& folders);

 private:
  std::string ImagePath(const std::string& folder_label, const std::string& NAME) const;
  void FailIo(int error_number, const std::string& path, ErrorBox& box);
  std::int64_t SectorOffset(std::int64_t N) const;

  ImageState state_;
  PlatformFile image_;
  std::string image_path_;
  bool image_is_atr_ = true;
  PlatformFile working_copy_;
  std::string working_copy_path_;
  std::vector<unsigned char> buffer_;
  // Bytes of the image file at the start of buffer_, read by SEKFORMAT.
  std::int64_t bytes_in_hand_ = 0;
  // The whole working copy is in buffer_ from copy_start_ on.
  bool copy_in_memory_ = false;
  std::int64_t copy_start_ = 0;
  std::array<unsigned char, 16> first_block_{};
  std::int64_t working_copy_length_ = -1;  // -1: not known
};

}  // namespace brenvik
