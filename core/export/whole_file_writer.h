// Writing a file read out of an image to the PC: all of it or nothing.
#pragma once

#include <string>
#include <vector>

namespace brenvik {

// Writes BYTES to the file PATH (raw bytes). The bytes go to a temporary file
// in the same folder first, which then takes PATH's place, so no half-written
// file is ever left at PATH. An existing file at PATH is kept, and EEXIST
// returned, unless OVERWRITE is set; an existing PATH that is not a regular
// file is never replaced (EISDIR for a folder, EINVAL for a device, a pipe or
// a socket). Returns 0 or the errno value of the failed step; the temporary
// file is removed on every failure, and by a signal that ends the program
// while it exists where RemoveTemporaryFilesOnSignals was called.
int WriteWholeFile(const std::string& path, const std::vector<unsigned char>& bytes,
                   bool overwrite);

#ifndef _WIN32
// Writes all of BYTES to the open DESCRIPTOR and flushes them to the disk.
// Returns 0 or the errno value of the failed write.
int WriteAllAndSync(int descriptor, const std::vector<unsigned char>& bytes);
#endif

}  // namespace brenvik
