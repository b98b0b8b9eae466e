// Atari file names as the report shows them.
#pragma once

#include <string>

namespace brenvik {

// The display name of an 11-byte Atari name (8 name bytes, 3 extension bytes,
// blank padded) without blanks: "NAME.EXT", "NAME." without extension,
// "NAME>" for a directory. Bit 7 (inverse video) is cleared and bytes outside
// $20..$7A show as ".". A name whose first byte is a blank is shown as its 11
// bytes without blanks and without the dot, as DOS 2 directories show it; a
// name of blanks alone shows as one blank.
std::string AtariDisplayName(const std::string& eleven_bytes, bool is_directory);

// The path of a directory entered from PARENT_PATH: the parent's path, a blank
// and the directory's display name, cut to kInImagePathLimit characters.
std::string ChildPath(const std::string& parent_path, const std::string& directory_name);

}  // namespace brenvik
