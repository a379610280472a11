/*
 * Rewrites a structure file's text around a refined specimen. The old text is split into lines and
 * its layout is checked, then the refined atoms are formatted, and the result is put together from
 * old and new lines in file order. Each failed check returns an empty string, so no partly built
 * text gets out.
 */
#include "refinement/RefinedStructureFile.h"

#include "crystal/ElementData.h"
#include "multislice/TSimulation.h"
#include "platform/FormatText.h"
#include "platform/NumberText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <sstream>
#include <vector>

namespace {

constexpr double kDegreesPerRadian = 180 / std::numbers::pi;

// A final newline adds no empty line, while blank lines inside are kept: "a\n\nb\n" gives "a", ""
// and "b".
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::string RefinedStructureText(std::string_view documentText, const TSimulation& refined) {
  std::vector<std::string> lines = Lines(documentText);
  // Title, space group, cell, g-max, zone, operators and slicing, atom count, atoms.
  if (lines.size() < 8) return {};
  long atoms = 0;
  if (platform::ScanText(lines[6].c_str(), "%ld", &atoms) != 1 || atoms < 0 ||
      lines.size() < static_cast<std::size_t>(7 + atoms))
    return {};
  std::istringstream slicing(lines[5]);
  long operators = 0;
  if (!(slicing >> operators) || operators < 1) return {};
  std::string rest;
  // Keeps what follows the operator count: "4 0.5 1" leaves " 0.5 1", written later as "1 0.5 1"
  // for the single P1 operator.
  std::getline(slicing, rest);
  // The operators follow the microscope block: the first line with a comma after the atoms.
  std::size_t first = 7 + static_cast<std::size_t>(atoms);
  while (first < lines.size() && lines[first].find(',') == std::string::npos) ++first;
  // Also catches a text without a comma line: the search then stops at the end, and at least one
  // operator is expected.
  if (first + static_cast<std::size_t>(operators) > lines.size()) return {};

  const TSimulationSpecimen& s = refined.mSpecimen;
  std::vector<short> types;
  std::vector<std::string> atomLines;
  for (const TPotentialAtom& atom : s.atoms) {
    // Types are numbered by element in order of first appearance, so Si, O, Si become 1, 2, 1. The
    // atom lines are built before output because the count line ahead of them needs the number of
    // types.
    std::size_t type = 0;
    while (type < types.size() && types[type] != atom.atomicNumber) ++type;
    if (type == types.size()) types.push_back(atom.atomicNumber);
    const char* symbol = ElementSymbol(atom.atomicNumber);
    atomLines.push_back(platform::FormatText("%d %s %f %f %f %f %f", static_cast<int>(type + 1),
                                             symbol != nullptr ? symbol : "Cu", atom.x, atom.y, atom.z,
                                             static_cast<double>(atom.thermal), static_cast<double>(atom.occupancy)));
  }

  std::string out;
  auto put = [&out](const std::string& line) { out += line + "\n"; };
  put(lines[0]);
  put("1");
  put(platform::FormatText("%f %f %f %f %f %f", s.a, s.b, s.c, s.alpha * kDegreesPerRadian, s.beta * kDegreesPerRadian,
                           s.gamma * kDegreesPerRadian));
  put(lines[3]);
  put("0 0 1");
  put("1" + rest);
  put(platform::FormatText("%ld %d", static_cast<long>(s.atoms.size()), static_cast<int>(types.size())));
  for (const std::string& line : atomLines) put(line);
  // Copies the lines between the old atoms and the old operators unchanged; the loop below does
  // the same for those after the operators.
  for (std::size_t i = 7 + static_cast<std::size_t>(atoms); i < first; ++i) put(lines[i]);
  put("x,y,z");
  for (std::size_t i = first + static_cast<std::size_t>(operators); i < lines.size(); ++i) put(lines[i]);
  return out;
}
