#include "tests/helpers/basic_program_builder.h"

namespace brenvik::testing {

namespace {

void PutWord(ProgramBytes& bytes, unsigned value) {
  bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

}  // namespace

ProgramBytes BasicLine(unsigned number, const std::vector<BasicStatement>& statements) {
  ProgramBytes line;
  PutWord(line, number);
  line.push_back(0);  // the line's length, below
  for (const BasicStatement& statement : statements) {
    const std::size_t end = line.size() + 2 + statement.body.size();
    line.push_back(static_cast<std::uint8_t>(end));
    line.push_back(statement.token);
    line.insert(line.end(), statement.body.begin(), statement.body.end());
  }
  line[2] = static_cast<std::uint8_t>(line.size());
  return line;
}

ProgramBytes BasicProgram(const std::vector<std::string>& names, const std::vector<ProgramBytes>& lines) {
  ProgramBytes names_table;
  for (const std::string& name : names) {
    for (std::size_t k = 0; k < name.size(); ++k) {
      names_table.push_back(static_cast<std::uint8_t>(name[k] | (k + 1 == name.size() ? 0x80 : 0)));
    }
  }
  names_table.push_back(0);
  ProgramBytes statements;
  for (const ProgramBytes& line : lines) statements.insert(statements.end(), line.begin(), line.end());
  // The direct-mode line: SAVE's own, here an END.
  const ProgramBytes direct = BasicLine(32768, {{0x15, {0x16}}});

  const unsigned vnt = 0x100;
  const unsigned vnte = vnt + static_cast<unsigned>(names_table.size()) - 1;
  const unsigned vvt = vnte + 1;
  const unsigned stmtab = vvt + 8 * static_cast<unsigned>(names.size());
  const unsigned stmcur = stmtab + static_cast<unsigned>(statements.size());
  const unsigned starp = stmcur + static_cast<unsigned>(direct.size());
  ProgramBytes program;
  for (const unsigned pointer : {0u, vnt, vnte, vvt, stmtab, stmcur, starp}) PutWord(program, pointer);
  program.insert(program.end(), names_table.begin(), names_table.end());
  program.insert(program.end(), 8 * names.size(), 0);
  program.insert(program.end(), statements.begin(), statements.end());
  program.insert(program.end(), direct.begin(), direct.end());
  return program;
}

ProgramBytes BasicNumber(std::uint8_t exponent, std::uint8_t d1, std::uint8_t d2, std::uint8_t d3,
                         std::uint8_t d4, std::uint8_t d5) {
  return {0x0E, exponent, d1, d2, d3, d4, d5};
}

ProgramBytes BasicInteger(unsigned long value) {
  // Digit pairs from the lowest; the exponent counts the pairs above the first.
  std::vector<std::uint8_t> pairs;
  do {
    const unsigned pair = static_cast<unsigned>(value % 100);
    pairs.insert(pairs.begin(), static_cast<std::uint8_t>(((pair / 10) << 4) | (pair % 10)));
    value /= 100;
  } while (value != 0);
  const auto exponent = static_cast<std::uint8_t>(0x40 + pairs.size() - 1);
  pairs.resize(5, 0);
  if (pairs[0] == 0) return BasicNumber(0, 0, 0, 0, 0, 0);
  return BasicNumber(exponent, pairs[0], pairs[1], pairs[2], pairs[3], pairs[4]);
}

ProgramBytes BasicString(const std::string& text) {
  ProgramBytes bytes(2 + text.size());
  bytes[0] = 0x0F;
  bytes[1] = static_cast<std::uint8_t>(text.size());
  for (std::size_t k = 0; k < text.size(); ++k) bytes[2 + k] = static_cast<std::uint8_t>(text[k]);
  return bytes;
}

ProgramBytes Joined(std::initializer_list<ProgramBytes> parts) {
  ProgramBytes joined;
  for (const ProgramBytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

}  // namespace brenvik::testing
