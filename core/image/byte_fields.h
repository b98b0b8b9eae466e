// Multi-byte fields of image and file-system structures. Callers check that
// the bytes lie inside their buffer before reading a field.
#pragma once

#include <cstdint>

namespace brenvik {

inline std::uint32_t LittleEndian16(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8);
}

inline std::uint32_t LittleEndian24(const unsigned char* bytes) {
  return LittleEndian16(bytes) | (static_cast<std::uint32_t>(bytes[2]) << 16);
}

inline std::uint32_t LittleEndian32(const unsigned char* bytes) {
  return LittleEndian24(bytes) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

inline std::uint32_t BigEndian16(const unsigned char* bytes) {
  return (static_cast<std::uint32_t>(bytes[0]) << 8) | static_cast<std::uint32_t>(bytes[1]);
}

}  // namespace brenvik
