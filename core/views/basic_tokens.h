// The token tables of Atari BASIC and of Turbo-BASIC XL, which keeps Atari
// BASIC's tokens and adds its own above them.
#pragma once

#include <cstdint>

namespace brenvik {

// A statement token's name as LIST prints it (empty for the implied LET);
// null for a token no BASIC defines.
const char* BasicStatementName(std::uint8_t token);

// How an operator or function token is listed.
struct OperatorName {
  const char* text;  // null for a token no BASIC defines
  bool spaced;       // a word operator (TO, AND, THEN): a blank on each side
};
OperatorName BasicOperatorName(std::uint8_t token);

// Tokens with a meaning of their own.
namespace basic_token {
constexpr std::uint8_t kRem = 0x00;
constexpr std::uint8_t kData = 0x01;
constexpr std::uint8_t kImpliedLet = 0x36;
constexpr std::uint8_t kSyntaxError = 0x37;  // a line BASIC could not parse, kept as typed
constexpr std::uint8_t kTurboLongVariable = 0x00;  // operator: a variable above 127 follows
constexpr std::uint8_t kTurboHexNumber = 0x0D;
constexpr std::uint8_t kNumber = 0x0E;
constexpr std::uint8_t kString = 0x0F;
constexpr std::uint8_t kEndOfStatement = 0x14;
constexpr std::uint8_t kEndOfLine = 0x16;
}  // namespace basic_token

}  // namespace brenvik
