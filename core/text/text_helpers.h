// Small text and number helpers shared by the whole program.
// Texts are byte strings; one character is one byte.
#pragma once

#include <cstdint>
#include <string>

namespace brenvik {

// C with a-z turned into A-Z; every other byte stays (no locale, no UTF-8).
inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// TEXT with a-z turned into A-Z.
std::string AsciiUpperCase(std::string text);

// True when NAME matches the mask "*.EXT" (EXTENSION may hold a dot itself,
// as "ATR.GZ") without regard to letter case.
bool MatchesExtensionMask(const std::string& name, const std::string& extension);

// The text without any blank ($20); every other byte stays.
std::string ENTFLEER(const std::string& ZK);

// The part before the first "." (the whole text when it has none).
std::string SUCHENAM(const std::string& ZK);

// Up to 3 characters right after the first "." (empty when there is none).
std::string SUCHEEXT(const std::string& ZK);

// Decimal digits, a leading "-" for negative numbers, no padding.
std::string ZKZAHL(std::int64_t ZAHL);

// Clears bit 7 of every byte and replaces bytes outside $20..$7A by ".".
std::string KONVTEXT(const std::string& ZK);

// Tabs among the first 8 positions pad to position 9; later tabs become one blank.
std::string REPLACETAB(const std::string& ZK);

// Pads with blanks to 13 characters; a longer text stays whole.
std::string ZKNORM(const std::string& ZK);

// The message that the I/O error box shows for a result code.
std::string IoErrorText(int ERR);

// Result codes of the file services, as the messages know them.
namespace io_code {
constexpr int kFileNotFound = 2;
constexpr int kAccessDenied = 5;
constexpr int kNotReadable = 100;
constexpr int kDiskFull = 101;
constexpr int kDiskReadOnly = 150;
// A FIFO or a device where an image was listed (above every errno value).
constexpr int kNotAFile = 1000;
}  // namespace io_code

// Maps an errno value of a failed open, read or write onto a result code.
int IoCodeFromErrno(int error_number);

}  // namespace brenvik
