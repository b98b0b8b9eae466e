#include "core/views/basic_listing.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "core/views/atascii_text.h"
#include "core/views/basic_tokens.h"

namespace brenvik {
namespace {

constexpr std::size_t kHeaderLength = 14;
constexpr unsigned kDirectModeLine = 32768;
// A line holds at least its number, its length, one statement's length and
// token.
constexpr std::size_t kShortestLine = 4;

unsigned Word(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<unsigned>(bytes[at] | (bytes[at + 1] << 8));
}

// The seven pointers SAVE writes, LOMEM subtracted.
struct ProgramHeader {
  unsigned lomem = 0, vnt = 0, vnte = 0, vvt = 0, stmtab = 0, stmcur = 0, starp = 0;

  // Where the byte BASIC kept at ADDRESS lies in the file: the variable name
  // table follows the header.
  std::size_t Offset(unsigned address) const { return address - vnt + kHeaderLength; }
};

bool ReadHeader(const std::vector<std::uint8_t>& bytes, ProgramHeader& header) {
  if (bytes.size() < kHeaderLength) return false;
  header.lomem = Word(bytes, 0);
  header.vnt = Word(bytes, 2);
  header.vnte = Word(bytes, 4);
  header.vvt = Word(bytes, 6);
  header.stmtab = Word(bytes, 8);
  header.stmcur = Word(bytes, 10);
  header.starp = Word(bytes, 12);
  return header.lomem == 0 && header.vnt <= header.vnte && header.vnte < header.vvt &&
         header.vvt <= header.stmtab && header.stmtab <= header.stmcur &&
         header.stmcur <= header.starp;
}

// The names of the variable name table: each ends in a byte with bit 7 set.
std::vector<std::string> VariableNames(const std::vector<std::uint8_t>& bytes,
                                       const ProgramHeader& header) {
  std::vector<std::string> names;
  const std::size_t end = std::min(header.Offset(header.vnte), bytes.size());
  std::string name;
  for (std::size_t at = header.Offset(header.vnt); at < end && names.size() < 256; ++at) {
    name += AtasciiGlyph(bytes[at]);
    if ((bytes[at] & 0x80) != 0) {
      names.push_back(name);
      name.clear();
    }
  }
  return names;
}

std::string Hex2(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "$%02X", value & 0xFFu);
  return text;
}

// One line's listing, built statement by statement.
class LineLister {
 public:
  LineLister(const std::vector<std::uint8_t>& bytes, const std::vector<std::string>& names)
      : bytes_(bytes), names_(names) {}

  // Lists the statements in [FIRST, END) of the line that starts at LINE_START;
  // false with PROBLEM set where the line is ill-formed (what was listed of
  // it stays in TEXT).
  bool List(std::size_t line_start, std::size_t first, std::size_t end, std::string& text,
            std::string& problem) {
    text_ = &text;
    std::size_t at = first;
    while (at < end) {
      if (at + 2 > end) {
        problem = "a statement is cut short";
        return false;
      }
      const std::size_t statement_end = line_start + bytes_[at];
      if (statement_end < at + 2 || statement_end > end) {
        problem = "a statement's length points outside its line";
        return false;
      }
      if (!Statement(bytes_[at + 1], at + 2, statement_end, problem)) return false;
      at = statement_end;
    }
    return true;
  }

 private:
  void Put(const std::string& piece) { *text_ += piece; }
  void PutWord(const char* word) {
    // LIST sets word operators apart with a blank on each side, even after
    // a blank ("IF  NOT A").
    *text_ += ' ';
    *text_ += word;
    *text_ += ' ';
  }
  void PutAtascii(std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) *text_ += AtasciiGlyph(bytes_[k]);
  }

  bool Statement(std::uint8_t token, std::size_t at, std::size_t end, std::string& problem) {
    const char* name = BasicStatementName(token);
    if (name == nullptr) {
      problem = "statement token " + Hex2(token) + " is no BASIC statement";
      return false;
    }
    if (token == basic_token::kRem || token == basic_token::kData ||
        token == basic_token::kSyntaxError) {
      // The rest is the text as typed, up to its end of line.
      Put(name);
      if (token != basic_token::kSyntaxError) Put(" ");
      std::size_t to = end;
      if (to > at && bytes_[to - 1] == kAtasciiEol) --to;
      PutAtascii(at, to);
      return true;
    }
    // LIST puts a blank after every statement's name, even where nothing
    // follows ("RETURN ", "? :"); the implied LET has no name.
    Put(name);
    if (token != basic_token::kImpliedLet) Put(" ");
    return Expression(at, end, problem);
  }

  bool Expression(std::size_t at, std::size_t end, std::string& problem) {
    while (at < end) {
      const std::uint8_t token = bytes_[at++];
      if (token >= 0x80) {
        if (!Variable(token - 0x80u, problem)) return false;
      } else if (token == basic_token::kTurboLongVariable) {
        if (at >= end || bytes_[at] < 0x80) {
          problem = "a variable token is cut short";
          return false;
        }
        if (!Variable(128u + (bytes_[at++] - 0x80u), problem)) return false;
      } else if (token == basic_token::kNumber || token == basic_token::kTurboHexNumber) {
        if (at + 6 > end) {
          problem = "a number is cut short";
          return false;
        }
        std::string number;
        if (!BasicNumberText(&bytes_[at], number)) {
          problem = "a number holds digits that are no decimal digits";
          return false;
        }
        if (token == basic_token::kTurboHexNumber) number = HexNumber(number);
        Put(number);
        at += 6;
      } else if (token == basic_token::kString) {
        if (at >= end || bytes_[at] > end - at - 1) {
          problem = "a string runs past its statement";
          return false;
        }
        const std::size_t length = bytes_[at];
        Put("\"");
        PutAtascii(at + 1, at + 1 + length);
        Put("\"");
        at += 1 + length;
      } else {
        const OperatorName name = BasicOperatorName(token);
        if (name.text == nullptr) {
          problem = "operator token " + Hex2(token) + " is no BASIC operator";
          return false;
        }
        if (name.spaced) {
          PutWord(name.text);
        } else {
          Put(name.text);
        }
      }
    }
    return true;
  }

  bool Variable(unsigned index, std::string& problem) {
    if (index >= names_.size()) {
      problem = "variable " + std::to_string(index) + " has no name in the variable name table";
      return false;
    }
    Put(names_[index]);
    return true;
  }

  // Turbo-BASIC XL keeps "$D01F" as the number 53279 and lists it in hex.
  static std::string HexNumber(const std::string& decimal) {
    unsigned long value = 0;
    for (const char c : decimal) {
      if (c < '0' || c > '9' || value > 0xFFFFFu) return decimal;
      value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    char text[16];
    std::snprintf(text, sizeof text, value > 0xFF ? "$%04lX" : "$%02lX", value);
    return text;
  }

  const std::vector<std::uint8_t>& bytes_;
  const std::vector<std::string>& names_;
  std::string* text_ = nullptr;
};

}  // namespace

bool BasicNumberText(const std::uint8_t* six_bytes, std::string& text) {
  std::string digits;
  for (int k = 1; k < 6; ++k) {
    const unsigned high = six_bytes[k] >> 4;
    const unsigned low = six_bytes[k] & 0x0F;
    if (high > 9 || low > 9) return false;
    digits += static_cast<char>('0' + high);
    digits += static_cast<char>('0' + low);
  }
  // The first digit pair is the whole part when the exponent is 64.
  int point = 2 * ((six_bytes[0] & 0x7F) - 64 + 1);
  while (!digits.empty() && digits.front() == '0') {
    digits.erase(0, 1);
    --point;
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (digits.empty()) {
    text = "0";
    return true;
  }
  text = (six_bytes[0] & 0x80) != 0 ? "-" : "";
  // At 1E+10 and above and below 0.01 BASIC prints an exponent.
  if (point > 10 || point < -1) {
    const int exponent = point - 1;
    text += digits.substr(0, 1);
    if (digits.size() > 1) text += "." + digits.substr(1);
    char tail[16];
    std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+',
                  exponent < 0 ? -exponent : exponent);
    text += tail;
  } else if (point <= 0) {
    text += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    text += digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    text += digits.substr(0, static_cast<std::size_t>(point)) + "." +
            digits.substr(static_cast<std::size_t>(point));
  }
  return true;
}

bool LooksLikeBasicProgram(const std::vector<std::uint8_t>& bytes) {
  ProgramHeader header;
  if (!ReadHeader(bytes, header)) return false;
  // Eight bytes of value for each variable, and no more than 256 of them.
  const unsigned variables_bytes = header.stmtab - header.vvt;
  if (variables_bytes % 8 != 0 || variables_bytes / 8 > 256) return false;
  if (header.vnt > header.lomem + 0x1000) return false;
  return header.Offset(header.stmtab) + kShortestLine <= bytes.size();
}

RenderedView RenderBasicListing(const std::vector<std::uint8_t>& bytes) {
  RenderedView view;
  ProgramHeader header;
  if (!ReadHeader(bytes, header)) {
    view.note = "not a saved BASIC program: its pointers are not in order";
    return view;
  }
  const std::vector<std::string> names = VariableNames(bytes, header);
  LineLister lister(bytes, names);
  const std::size_t table_end = header.Offset(header.stmcur);
  std::size_t at = header.Offset(header.stmtab);
  long previous = -1;
  bool out_of_order = false;
  while (at < table_end) {
    if (at + 3 > bytes.size()) {
      view.note = "the program is cut short: the statement table ends inside a line";
      break;
    }
    const unsigned number = Word(bytes, at);
    const std::size_t length = bytes[at + 2];
    if (number >= kDirectModeLine) break;
    if (length < kShortestLine) {
      view.note = "line " + std::to_string(number) + " has a length of " + std::to_string(length) +
                  ": the listing stops there";
      break;
    }
    if (static_cast<long>(number) <= previous) out_of_order = true;
    previous = number;
    std::string line = std::to_string(number) + " ";
    std::string problem;
    const bool cut = at + length > bytes.size();
    const std::size_t end = cut ? bytes.size() : at + length;
    const bool whole = lister.List(at, at + 3, end, line, problem);
    view.text += line + "\n";
    if (cut) {
      view.note = "the program is cut short in line " + std::to_string(number);
      break;
    }
    if (!whole) {
      view.note = "line " + std::to_string(number) + " is damaged (" + problem +
                  "): the listing stops there";
      break;
    }
    at += length;
  }
  if (view.note.empty() && at >= table_end && at > bytes.size()) {
    view.note = "the program is cut short";
  }
  if (out_of_order) {
    const std::string order = "its line numbers are not in ascending order";
    view.note = view.note.empty() ? order : view.note + "; " + order;
  }
  return view;
}

}  // namespace brenvik
