#include "core/text/text_helpers.h"

#include <cerrno>

namespace brenvik {

std::string AsciiUpperCase(std::string text) {
  for (char& c : text) c = AsciiUpper(c);
  return text;
}

bool MatchesExtensionMask(const std::string& name, const std::string& extension) {
  if (name.size() < extension.size() + 1) return false;
  const std::size_t start = name.size() - extension.size();
  if (name[start - 1] != '.') return false;
  for (std::size_t i = 0; i < extension.size(); ++i) {
    if (AsciiUpper(name[start + i]) != AsciiUpper(extension[i])) return false;
  }
  return true;
}

std::string ENTFLEER(const std::string& ZK) {
  std::string result;
  result.reserve(ZK.size());
  for (char c : ZK) {
    if (c != ' ') result.push_back(c);
  }
  return result;
}

std::string SUCHENAM(const std::string& ZK) {
  const auto dot = ZK.find('.');
  return dot == std::string::npos ? ZK : ZK.substr(0, dot);
}

std::string SUCHEEXT(const std::string& ZK) {
  const auto dot = ZK.find('.');
  return dot == std::string::npos ? std::string() : ZK.substr(dot + 1, 3);
}

std::string ZKZAHL(std::int64_t ZAHL) { return ENTFLEER(std::to_string(ZAHL)); }

std::string KONVTEXT(const std::string& ZK) {
  std::string result = ZK;
  for (char& c : result) {
    const unsigned char plain = static_cast<unsigned char>(c) & 0x7F;
    c = (plain < 0x20 || plain > 0x7A) ? '.' : static_cast<char>(plain);
  }
  return result;
}

std::string REPLACETAB(const std::string& ZK) {
  std::string result;
  result.reserve(ZK.size() + 8);
  for (std::size_t index = 0; index < ZK.size(); ++index) {
    const std::size_t position = index + 1;  // positions count from 1
    if (ZK[index] != '\t') {
      result.push_back(ZK[index]);
    } else if (position <= 8) {
      result.append(9 - position, ' ');
    } else {
      result.push_back(' ');
    }
  }
  return result;
}

std::string ZKNORM(const std::string& ZK) {
  std::string result = ZK;
  if (result.size() < 13) result.append(13 - result.size(), ' ');
  return result;
}

std::string IoErrorText(int ERR) {
  switch (ERR) {
    case 5: return "File RO - access denied";
    case 100: return "File not readable";
    case 101: return "Disk full";
    case 150: return "Disk RO";
    case 152: return "Drive not ready";
    case 157: return "Unknown disk size";
    case 159: return "Printer has no paper";
    case 160: return "Printer not ready";
    default: return "I/O-Error #" + ZKZAHL(ERR);
  }
}

int IoCodeFromErrno(int error_number) {
  switch (error_number) {
    case ENOENT: return io_code::kFileNotFound;
    case EACCES:
    case EPERM: return io_code::kAccessDenied;
    case EIO: return io_code::kNotReadable;
    case ENOSPC: return io_code::kDiskFull;
    case EROFS: return io_code::kDiskReadOnly;
    case ENXIO: return io_code::kNotAFile;
    default: return error_number > 0 ? error_number : io_code::kNotReadable;
  }
}

}  // namespace brenvik
