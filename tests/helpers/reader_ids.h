// Short names of the readers, made from the tables of file systems and image
// formats: the reader fuzzer is told its reader by one, the seed corpora and
// the mutation test's counts are kept under them. A reader added to a table
// gets its name here without a further list.
#pragma once

#include <string>

#include "core/fs/file_system.h"
#include "core/image/image_formats.h"

namespace brenvik::testing {

// A file system's Name() in lower case without blanks: "dos2", "spartados".
std::string ReaderId(const FileSystem& file_system);

// A format's extension in lower case: "dcm", "atx", "pro".
std::string ReaderId(const ImageFormat& format);

// The file system of the table whose Name() is NAME; throws std::logic_error
// when there is none.
const FileSystem& FileSystemNamed(const std::string& name);

// The format of the table with EXTENSION; throws std::logic_error when there
// is none.
const ImageFormat& FormatWithExtension(const std::string& extension);

}  // namespace brenvik::testing
