#include "core/views/basic_tokens.h"

#include <cstddef>

namespace brenvik {
namespace {

// Statement tokens $00-$37 (Atari BASIC), then $38-$64 (Turbo-BASIC XL).
constexpr const char* kStatements[] = {
    "REM",    "DATA",   "INPUT",    "COLOR",   "LIST",     "ENTER",   "LET",    "IF",
    "FOR",    "NEXT",   "GOTO",     "GO TO",   "GOSUB",    "TRAP",    "BYE",    "CONT",
    "COM",    "CLOSE",  "CLR",      "DEG",     "DIM",      "END",     "NEW",    "OPEN",
    "LOAD",   "SAVE",   "STATUS",   "NOTE",    "POINT",    "XIO",     "ON",     "POKE",
    "PRINT",  "RAD",    "READ",     "RESTORE", "RETURN",   "RUN",     "STOP",   "POP",
    "?",      "GET",    "PUT",      "GRAPHICS", "PLOT",    "POSITION", "DOS",   "DRAWTO",
    "SETCOLOR", "LOCATE", "SOUND",  "LPRINT",  "CSAVE",    "CLOAD",   "",       "ERROR-",
    // Turbo-BASIC XL
    "DPOKE",  "MOVE",   "-MOVE",    "*F",      "REPEAT",   "UNTIL",   "WHILE",  "WEND",
    "ELSE",   "ENDIF",  "BPUT",     "BGET",    "FILLTO",   "DO",      "LOOP",   "EXIT",
    "DIR",    "LOCK",   "UNLOCK",   "RENAME",  "DELETE",   "PAUSE",   "TIME$=", "PROC",
    "EXEC",   "ENDPROC", "FCOLOR",  "*L",      "--",       "RENUM",   "DEL",    "DUMP",
    "TRACE",  "TEXT",   "BLOAD",    "BRUN",    "GO#",      "#",       "*B",     "PAINT",
    "CLS",    "DSOUND", "CIRCLE",   "%PUT",    "%GET",
};
static_assert(sizeof kStatements / sizeof kStatements[0] == 0x65, "statements $00-$64");

struct Operator {
  const char* text;
  bool spaced;
};

// Operator and function tokens from $12 (Atari BASIC up to $54, then
// Turbo-BASIC XL up to $6D). $0E and $0F (numbers and strings) and $10,
// $11 (unused) are not in the table.
constexpr std::uint8_t kFirstOperator = 0x12;
constexpr Operator kOperators[] = {
    {",", false},      {"$", false},      {":", false},     {";", false},
    {"", false},  // $16 end of line
    {"GOTO", true},    {"GOSUB", true},   {"TO", true},     {"STEP", true},
    {"THEN", true},    {"#", false},
    // numeric comparisons $1D-$22
    {"<=", false},     {"<>", false},     {">=", false},    {"<", false},
    {">", false},      {"=", false},
    {"^", false},      {"*", false},      {"+", false},     {"-", false},
    {"/", false},      {"NOT", true},     {"OR", true},     {"AND", true},
    {"(", false},      {")", false},
    // $2D numeric and $2E string assignment, $2F-$34 string comparisons
    {"=", false},      {"=", false},      {"<=", false},    {"<>", false},
    {">=", false},     {"<", false},      {">", false},     {"=", false},
    // $35, $36 unary plus and minus
    {"+", false},      {"-", false},
    // $37 the parenthesis of a substring; $38 of an array element and $39 of
    // an array in DIM print nothing, since the array's name ends in "(";
    // $3A of a function, $3B of a string in DIM; $3C the comma of an array
    {"(", false},      {"", false},       {"", false},      {"(", false},
    {"(", false},      {",", false},
    // functions $3D-$54
    {"STR$", false},   {"CHR$", false},   {"USR", false},   {"ASC", false},
    {"VAL", false},    {"LEN", false},    {"ADR", false},   {"ATN", false},
    {"COS", false},    {"PEEK", false},   {"SIN", false},   {"RND", false},
    {"FRE", false},    {"EXP", false},    {"LOG", false},   {"CLOG", false},
    {"SQR", false},    {"SGN", false},    {"ABS", false},   {"INT", false},
    {"PADDLE", false}, {"STICK", false},  {"PTRIG", false}, {"STRIG", false},
    // Turbo-BASIC XL $55-$6D
    {"DPEEK", false},  {"&", false},      {"!", false},     {"INSTR", false},
    {"INKEY$", false}, {"EXOR", true},    {"HEX$", false},  {"DEC", false},
    {"DIV", true},     {"FRAC", false},   {"TIME$", false}, {"TIME", false},
    {"MOD", true},     {"EXEC", true},    {"RND", false},   {"RAND", false},
    {"TRUNC", false},  {"%0", false},     {"%1", false},    {"%2", false},
    {"%3", false},     {"GO#", true},     {"UINSTR", false}, {"ERR", false},
    {"ERL", false},
};
static_assert(sizeof kOperators / sizeof kOperators[0] == 0x6D - kFirstOperator + 1,
              "operators $12-$6D");

}  // namespace

const char* BasicStatementName(std::uint8_t token) {
  constexpr std::size_t count = sizeof kStatements / sizeof kStatements[0];
  return token < count ? kStatements[token] : nullptr;
}

OperatorName BasicOperatorName(std::uint8_t token) {
  constexpr std::size_t count = sizeof kOperators / sizeof kOperators[0];
  if (token < kFirstOperator || static_cast<std::size_t>(token - kFirstOperator) >= count) {
    return OperatorName{nullptr, false};
  }
  const Operator& entry = kOperators[token - kFirstOperator];
  return OperatorName{entry.text, entry.spaced};
}

}  // namespace brenvik
