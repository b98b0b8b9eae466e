// Atari file names as the report shows them.
#pragma once

#include <string>
#include <string_view>

namespace brenvik {

// The display name of an 11-byte Atari name (8 name bytes, 3 extension bytes,
// blank padded) without blanks: "NAME.EXT", "NAME." without extension,
// "NAME>" for a directory. Bit 7 (inverse video) is cleared and bytes outside
// $20..$7A show as ".". A name whose first byte is a blank is shown as its 11
// bytes without blanks and without the dot, as DOS 2 directories show it; a
// name of blanks alone shows as one blank.
std::string AtariDisplayName(std::string_view eleven_bytes, bool is_directory);

// How the display name shows one byte of a name field (bit 7 cleared, "."
// for bytes outside $20..$7A).
char AtariShownByte(unsigned char byte);

// The first character of AtariDisplayName(ELEVEN_BYTES, any kind), found
// without making the name: what a search compares first.
char AtariDisplayFirst(std::string_view eleven_bytes);

// The path of a directory entered from PARENT_PATH: the parent's path, a blank
// and the directory's display name, cut to kInImagePathLimit characters.
std::string ChildPath(const std::string& parent_path, const std::string& directory_name);

}  // namespace brenvik
