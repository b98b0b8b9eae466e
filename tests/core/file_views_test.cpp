// The views of a file: BASIC listings token by token, damaged programs,
// numbers, load segments, ATASCII text, the hex dump and the choice of view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/views/atascii_text.h"
#include "core/views/basic_listing.h"
#include "core/views/file_views.h"
#include "core/views/hex_dump.h"
#include "core/views/load_segments.h"
#include "tests/helpers/basic_program_builder.h"

namespace brenvik {
namespace {

using testing::BasicInteger;
using testing::BasicLine;
using testing::BasicNumber;
using testing::BasicProgram;
using testing::BasicStatement;
using testing::BasicString;
using testing::Joined;
using testing::ProgramBytes;

// A name's place in this list decides its token: the first is $80 and each later one is one
// higher, so "LOOP", sixth, is $85. Reordering or inserting names breaks the constants below. "A$"
// keeps its dollar sign and "B(" its parenthesis because the listing prints names as stored.
const std::vector<std::string> kNames = {"A", "I", "A$", "B(", "X", "LOOP"};
// Their tokens.
constexpr std::uint8_t kA = 0x80, kI = 0x81, kAString = 0x82, kBArray = 0x83, kX = 0x84,
                       kLoop = 0x85;
// Both are operator tokens that close a statement: kColon when another statement follows on the
// line, kEol after the last one. REM and DATA carry plain text instead and end with $9B.
constexpr std::uint8_t kEol = 0x16, kColon = 0x14;

// Gives a braced list the type ProgramBytes, so that raw tokens can stand beside BasicInteger and
// BasicString inside Joined.
ProgramBytes Bytes(std::initializer_list<std::uint8_t> bytes) { return ProgramBytes(bytes); }

TEST(BasicListingTest, ListsEachTokenAsListPrintsIt) {
  struct Case {
    const char* what;
    std::vector<BasicStatement> statements;
    const char* listed;
  };
  // Each statement is its token followed by its operands. The same byte means different things in
  // the two places: $36 as a statement is the implied LET, which prints nothing, and as an
  // operator it is the unary minus of "-A". Parentheses differ too: $38 after "B(" prints nothing
  // since the name already holds one, while $3A after PEEK prints "(". The hex constant starts
  // with $0D, and its digits 05 32 79 with exponent $42 make 53279, listed as $D01F.
  const Case cases[] = {
      {"string constant", {{0x20, Joined({BasicString("HI"), Bytes({kEol})})}}, "10 PRINT \"HI\""},
      {"implied LET and a number", {{0x36, Joined({Bytes({kA, 0x2D}), BasicInteger(1), Bytes({kEol})})}},
       "10 A=1"},
      {"FOR with word operators",
       {{0x08, Joined({Bytes({kI, 0x2D}), BasicInteger(1), Bytes({0x19}), BasicInteger(10),
                       Bytes({0x1A}), BasicInteger(2), Bytes({kEol})})}},
       "10 FOR I=1 TO 10 STEP 2"},
      {"GOTO a line", {{0x0A, Joined({BasicInteger(100), Bytes({kEol})})}}, "10 GOTO 100"},
      {"REM keeps its text", {{0x00, Bytes({'H', 'E', 'L', 'L', 'O', ' ', '1', 0x9B})}},
       "10 REM HELLO 1"},
      {"DATA keeps its text", {{0x01, Bytes({'1', ',', '2', ',', 'X', 0x9B})}}, "10 DATA 1,2,X"},
      {"NOT after IF gets its own blanks",
       {{0x07, Joined({Bytes({0x28, kA, 0x1B}), BasicInteger(20), Bytes({kEol})})}},
       "10 IF  NOT A THEN 20"},
      {"string comparison and AND",
       {{0x07, Joined({Bytes({kAString, 0x30}), BasicString("Y"), Bytes({0x2A, kA, 0x22}),
                       BasicInteger(0), Bytes({0x1B}), BasicInteger(5), Bytes({kEol})})}},
       "10 IF A$<>\"Y\" AND A=0 THEN 5"},
      {"array element: its name holds the parenthesis",
       {{0x36, Joined({Bytes({kBArray, 0x38}), BasicInteger(3), Bytes({0x2C, 0x2D}), BasicInteger(0),
                       Bytes({kEol})})}},
       "10 B(3)=0"},
      {"substring and DIM",
       {{0x14, Joined({Bytes({kAString, 0x3B}), BasicInteger(20), Bytes({0x2C, kColon})})},
        {0x36, Joined({Bytes({kAString, 0x37}), BasicInteger(1), Bytes({0x12}), BasicInteger(2),
                       Bytes({0x2C, 0x2E}), BasicString("X"), Bytes({kEol})})}},
       "10 DIM A$(20):A$(1,2)=\"X\""},
      {"function", {{0x36, Joined({Bytes({kX, 0x2D, 0x46, 0x3A}), BasicInteger(710), Bytes({0x2C, kEol})})}},
       "10 X=PEEK(710)"},
      {"a blank after every statement name", {{0x28, Bytes({kColon})}, {0x15, Bytes({kEol})}},
       "10 ? :END "},
      {"ON GOSUB, unary minus, channel",
       {{0x1E, Joined({Bytes({kX, 0x18}), BasicInteger(100), Bytes({0x12}), BasicInteger(200),
                       Bytes({kColon})})},
        {0x20, Joined({Bytes({0x1C}), BasicInteger(6), Bytes({0x15, 0x36, kA, kEol})})}},
       "10 ON X GOSUB 100,200:PRINT #6;-A"},
      {"Turbo-BASIC XL statement, hex number and operator",
       {{0x38, Joined({Bytes({0x0D, 0x42, 0x05, 0x32, 0x79, 0, 0}), Bytes({0x12}), BasicInteger(7),
                       Bytes({0x5D}), BasicInteger(2), Bytes({kEol})})}},
       "10 DPOKE $D01F,7 DIV 2"},
      {"Turbo-BASIC XL procedure", {{0x4F, Bytes({kLoop, kEol})}}, "10 PROC LOOP"},
      {"graphics characters in a string", {{0x20, Joined({BasicString("\x11\x12\x05"), Bytes({kEol})})}},
       "10 PRINT \"\u250C\u2500\u2510\""},
  };
  for (const Case& c : cases) {
    // The full name table goes into every case, so variable tokens resolve even where a statement
    // uses none.
    const ProgramBytes program = BasicProgram(kNames, {BasicLine(10, c.statements)});
    ASSERT_TRUE(LooksLikeBasicProgram(program)) << c.what;
    const RenderedView view = RenderBasicListing(program);
    EXPECT_EQ(view.text, std::string(c.listed) + "\n") << c.what;
    // An empty note means the listing reached its end without finding damage.
    EXPECT_EQ(view.note, "") << c.what;
  }
}

TEST(BasicListingTest, PrintsNumbersAsBasicDoes) {
  struct Case {
    ProgramBytes number;
    const char* text;
  };
  // The first byte is a power of 100 offset by $40, with the top bit as the sign; the rest are
  // pairs of decimal digits. So $42 03 27 67 is 3*10000 + 27*100 + 67 = 32767, and $3F 50 is
  // 50/100 = 0.5. The cases sit on both sides of the change to exponent form: 1000000000 is still
  // written out and ten times that is 1E+10; 0.01 is written out and 0.001 becomes 1E-03.
  const Case cases[] = {
      {BasicNumber(0x40, 0x01), "1"},
      {BasicNumber(0x41, 0x01), "100"},
      {BasicNumber(0x42, 0x03, 0x27, 0x67), "32767"},
      {BasicNumber(0x3F, 0x50), "0.5"},
      {BasicNumber(0x40, 0x03, 0x14, 0x15, 0x92, 0x65), "3.14159265"},
      {BasicNumber(0x44, 0x10), "1000000000"},
      {BasicNumber(0x45, 0x01), "1E+10"},
      {BasicNumber(0x46, 0x02, 0x50), "2.5E+12"},
      {BasicNumber(0x3F, 0x01), "0.01"},
      {BasicNumber(0x3E, 0x10), "1E-03"},
      {BasicNumber(0x3E, 0x15), "1.5E-03"},
      {BasicNumber(0xC0, 0x02), "-2"},
      {BasicNumber(0x00, 0x00), "0"},
  };
  for (const Case& c : cases) {
    std::string text;
    // The text function is handed the number from index 1 on; the element before it belongs to the
    // constant in a token stream, not to its value.
    ASSERT_TRUE(BasicNumberText(&c.number[1], text)) << c.text;
    EXPECT_EQ(text, c.text);
  }
  // The high half of $A1 is ten, which is no decimal digit, so the conversion has to report
  // failure instead of producing text.
  const ProgramBytes no_bcd = BasicNumber(0x40, 0xA1);
  std::string text;
  EXPECT_FALSE(BasicNumberText(&no_bcd[1], text));
}

TEST(BasicListingTest, ListsLinesInTheirOrderUntilTheDirectModeLine) {
  const ProgramBytes program =
      BasicProgram(kNames, {BasicLine(10, {{0x20, Joined({BasicString("A"), Bytes({kEol})})}}),
                            BasicLine(20, {{0x0A, Joined({BasicInteger(10), Bytes({kEol})})}})});
  const RenderedView view = RenderBasicListing(program);
  EXPECT_EQ(view.text, "10 PRINT \"A\"\n20 GOTO 10\n");
  EXPECT_EQ(view.note, "");
}

// Damaged programs are listed as far as they go, with a note, and the listing ends.
TEST(BasicListingTest, StopsAtDamageWithANote) {
  const ProgramBytes line10 = BasicLine(10, {{0x20, Joined({BasicString("A"), Bytes({kEol})})}});
  const ProgramBytes line20 = BasicLine(20, {{0x15, Bytes({kEol})}});
  const ProgramBytes whole = BasicProgram(kNames, {line10, line20});
  const std::size_t line20_at = whole.size() - 6 - line20.size();

  struct Case {
    const char* what;
    ProgramBytes program;
    const char* listed;
    const char* note;
  };
  ProgramBytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(line20_at + 3));
  ProgramBytes zero_length = whole;
  // A length of 0 would leave the reader on the same line for ever, so the listing must stop here.
  zero_length[line20_at + 2] = 0;
  ProgramBytes statement_outside = whole;
  // $40 claims 64 bytes, far more than this short line has.
  statement_outside[line20_at + 3] = 0x40;
  ProgramBytes unknown_statement = whole;
  unknown_statement[line20_at + 4] = 0x70;
  // Tokens from $80 up are variables: $F0 - $80 = 112, while only numbers 0 to 5 have names.
  ProgramBytes unknown_variable = BasicProgram(kNames, {line10, BasicLine(20, {{0x20, Bytes({0xF0, kEol})}})});
  ProgramBytes unknown_operator = BasicProgram(kNames, {line10, BasicLine(20, {{0x20, Bytes({0x7A, kEol})}})});
  // $0F starts a string and $30 announces 48 characters, but only two bytes follow.
  ProgramBytes string_too_long = BasicProgram(kNames, {line10, BasicLine(20, {{0x20, Bytes({0x0F, 0x30, 'A', kEol})}})});
  // A line that names itself again and again is listed once per copy: every
  // step moves forward.
  ProgramBytes repeated = BasicProgram(kNames, {line10, line10, line10});
  const Case cases[] = {
      {"cut short inside a line", cut, "10 PRINT \"A\"\n20 \n", "the program is cut short in line 20"},
      {"cut short before a line", ProgramBytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(line20_at + 1)),
       "10 PRINT \"A\"\n", "the program is cut short: the statement table ends inside a line"},
      {"line length 0", zero_length, "10 PRINT \"A\"\n", "line 20 has a length of 0: the listing stops there"},
      {"statement outside its line", statement_outside, "10 PRINT \"A\"\n20 \n",
       "line 20 is damaged (a statement's length points outside its line): the listing stops there"},
      {"unknown statement", unknown_statement, "10 PRINT \"A\"\n20 \n",
       "line 20 is damaged (statement token $70 is no BASIC statement): the listing stops there"},
      {"unknown variable", unknown_variable, "10 PRINT \"A\"\n20 PRINT \n",
       "line 20 is damaged (variable 112 has no name in the variable name table): the listing stops there"},
      {"unknown operator", unknown_operator, "10 PRINT \"A\"\n20 PRINT \n",
       "line 20 is damaged (operator token $7A is no BASIC operator): the listing stops there"},
      {"string past its statement", string_too_long, "10 PRINT \"A\"\n20 PRINT \n",
       "line 20 is damaged (a string runs past its statement): the listing stops there"},
      {"line numbers repeat", repeated, "10 PRINT \"A\"\n10 PRINT \"A\"\n10 PRINT \"A\"\n",
       "its line numbers are not in ascending order"},
  };
  for (const Case& c : cases) {
    const RenderedView view = RenderBasicListing(c.program);
    EXPECT_EQ(view.text, c.listed) << c.what;
    EXPECT_EQ(view.note, c.note) << c.what;
  }
  // Every prefix of a program and every byte changed: a listing, never a crash.
  for (std::size_t size = 0; size <= whole.size(); ++size) {
    // The result is dropped on purpose: the check is that the call returns at all.
    RenderBasicListing(ProgramBytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
  }
  for (std::size_t at = 0; at < whole.size(); ++at) {
    // The values are the extremes and the border between operators and variables, $7F and $80.
    for (const int value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
      // A fresh copy each time, so that exactly one position is touched per run.
      ProgramBytes changed = whole;
      changed[at] = static_cast<std::uint8_t>(value);
      RenderBasicListing(changed);
    }
  }
}

TEST(LoadSegmentsTest, ListsSegmentsAndTheirAddresses) {
  // Addresses are stored low byte first and the end address is inclusive: $2000 to $2003 holds
  // $2003 - $2000 + 1 = 4 bytes. The RUN segment comes without a $FF $FF mark, so the reader must
  // accept segments both with and without one.
  const ProgramBytes file = {0xFF, 0xFF, 0x00, 0x20, 0x03, 0x20, 1, 2, 3, 4,
                             // INIT, with its own $FF $FF mark
                             0xFF, 0xFF, 0xE2, 0x02, 0xE3, 0x02, 0x00, 0x20,
                             // RUN
                             0xE0, 0x02, 0xE1, 0x02, 0x01, 0x20};
  ASSERT_TRUE(LooksLikeLoadFile(file));
  RenderedView view = RenderLoadSegments(file);
  EXPECT_EQ(view.text,
            "Binary load file, 3 segments\n"
            "  1  $2000-$2003       4 bytes\n"
            "  2  $02E2-$02E3       2 bytes  INIT $2000\n"
            "  3  $02E0-$02E1       2 bytes  RUN $2001\n"
            "RUN address $2001\n");
  EXPECT_EQ(view.note, "");

  struct Case {
    ProgramBytes file;
    const char* text;
    const char* note;
  };
  // A segment cut short is still listed with the size its header claims. One whose end lies below
  // its start counts in the heading, "2 segments", but gets no line of its own. A single leftover
  // byte cannot fill the four-byte header and is not counted.
  const Case cases[] = {
      {{0xFF, 0xFF, 0x00, 0x20, 0x03, 0x20, 1, 2},
       "Binary load file, 1 segment\n  1  $2000-$2003       4 bytes\nno RUN address\n",
       "segment 1 is cut short: 2 of its 4 bytes are in the file"},
      {{0xFF, 0xFF, 0x00, 0x20, 0x00, 0x20, 1, 0x00, 0x30, 0xFF, 0x2F},
       "Binary load file, 2 segments\n  1  $2000-$2000       1 bytes\nno RUN address\n",
       "segment 2 ends at $2FFF, below its start $3000: the file is not read further"},
      {{0xFF, 0xFF, 0x00, 0x20, 0x00, 0x20, 1, 0x00},
       "Binary load file, 1 segment\n  1  $2000-$2000       1 bytes\nno RUN address\n",
       "1 bytes after the last segment, too few for a segment header"},
  };
  for (const Case& c : cases) {
    view = RenderLoadSegments(c.file);
    EXPECT_EQ(view.text, c.text);
    EXPECT_EQ(view.note, c.note);
  }
}

TEST(AtasciiTextTest, EndsLinesAndShowsCharactersAsTheAtariDoes) {
  // After the second $9B come characters with the top bit set, which show as their plain forms:
  // $C8 is "H" and $92 looks like $12. $9B has to be recognised as the line end before that bit is
  // dropped, or it would turn into $1B, the escape symbol. The last line has no $9B and so gets no
  // newline.
  const ProgramBytes bytes = {'H', 'i', 0x9B, 0x00, 0x02, 0x0D, 0x12, 0x14, 0x60, 0x7B, 0x7D, 0x7E, 0x7F,
                              0x9B, 0xC8, 0xE9, 0x92, 0x1B, 0x1C};
  EXPECT_EQ(AtasciiToUtf8Text(bytes),
            "Hi\n\u2665\U0001FB87\U0001FB82\u2500\u25CF\u2666\u2660\u21B0\u25C0\u25B6\n"
            "Hi\u2500\u241B\u2191");
  // $C1 is an inverse "A"; inverse letters must not keep a file from counting as text.
  EXPECT_TRUE(LooksLikeAtasciiText(ProgramBytes({'A', ' ', 'B', 0x9B, 0xC1, 0x9B})));
  EXPECT_FALSE(LooksLikeAtasciiText(ProgramBytes({0x4C, 0x00, 0x20, 0xA9, 0x01, 0x8D, 0x00, 0xD4})));
  EXPECT_FALSE(LooksLikeAtasciiText(ProgramBytes()));
}

TEST(HexDumpTest, ShowsOffsetsBytesAndCharacters) {
  ProgramBytes bytes;
  // Eighteen bytes fill one row of sixteen and leave two, so the second row also checks the
  // padding that keeps its characters in their column.
  for (int k = 0; k < 18; ++k) bytes.push_back(static_cast<std::uint8_t>(0x41 + k));
  // $9B is shown as a return symbol, not as a line break, which would split the row.
  bytes[1] = 0x9B;
  bytes[2] = 0x00;
  EXPECT_EQ(RenderHexDump(bytes).text,
            "0000  41 9B 00 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50  A\u23CE\u2665DEFGHIJKLMNOP\n"
            "0010  51 52                                            QR\n");
  EXPECT_EQ(RenderHexDump({}).text, "");
}

TEST(FileViewsTest, ChoosesTheViewFromTheBytes) {
  const ProgramBytes basic = BasicProgram(kNames, {BasicLine(10, {{0x15, Bytes({kEol})}})});
  struct Case {
    ProgramBytes bytes;
    ViewKind kind;
  };
  // The last case reads as words, low byte first: $0000, $0200, $0100 and so on. The second is
  // above the third, so the bytes do not pass as a program and fall back to the hex dump, as empty
  // input does.
  const Case cases[] = {
      {basic, ViewKind::kBasic},
      {{0xFF, 0xFF, 0x00, 0x20, 0x00, 0x20, 0x60}, ViewKind::kBinary},
      {{'1', '0', ' ', 'R', 'E', 'M', 0x9B}, ViewKind::kText},
      {{0x4C, 0x00, 0x20, 0xA9, 0x01, 0x8D, 0x00, 0xD4}, ViewKind::kHex},
      {{}, ViewKind::kHex},
      // Pointers out of order: no program.
      {{0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x01, 0x01, 0x09, 0x01, 0x09, 0x01, 0x09, 0x01, 0x9B}, ViewKind::kHex},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseFileView(c.bytes).kind, c.kind);
  for (const char* name : {"text", "basic", "binary", "hex"}) {
    // Has to be an ASSERT, since the next line dereferences the pointer.
    ASSERT_NE(FindFileView(name), nullptr) << name;
    // A round trip: the name finds a view, its kind finds a view again, and that one must bear the
    // same name.
    EXPECT_EQ(FileViewOf(FindFileView(name)->kind).name, std::string(name));
  }
  EXPECT_EQ(FindFileView("pdf"), nullptr);
}

}  // namespace
}  // namespace brenvik
