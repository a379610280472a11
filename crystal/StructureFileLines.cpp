/*
 * Builds the text of a structure file in one string, appending field after field in a fixed order
 * that a reader finds again by line position alone. Ranges go through one helper, which shortens
 * them to a single number where there is nothing to step over. The caller supplies values in their
 * final form, and none of them is checked here.
 */
#include "crystal/StructureFileLines.h"
#include "platform/FormatText.h"

#include <cstdarg>
#include <cstdio>

namespace {

// A range line: "first,last,step" when it is a range, else the first value.
void AppendRange(std::string& out, const float (&v)[3]) {
  // A step of 0 or equal ends leave one value: {100, 500, 50} gives
  // "100.000000,500.000000,50.000000", while {100, 100, 50} gives "100.000000".
  if (v[2] != 0 && v[1] != v[0])
    out += platform::FormatText("%f,%f,%f\n", double(v[0]), double(v[1]), double(v[2]));
  else
    out += platform::FormatText("%f\n", double(v[0]));
}

}  // namespace

std::string FormatStructureFile(const TStructureFileContent& c) {
  std::string out;
  out += c.title + "\n";
  out += c.spaceGroup + "\n";
  out += platform::FormatText("%f %f %f %f %f %f\n", double(c.cell[0]), double(c.cell[1]), double(c.cell[2]),
                              double(c.cell[3]), double(c.cell[4]), double(c.cell[5]));
  out += platform::FormatText("%f\n", double(c.gMax));
  out += c.zoneAxis + "\n";
  // ParseStructureFileText takes the first integer of this line as the number of symmetry
  // operators, so it must match symmetryOperators.size(), whose lines follow much later.
  out += c.slicing + "\n";
  out += platform::FormatText("%ld %d\n", long(c.atoms.size()), c.atomTypes);
  for (const TStructureFileAtom& a : c.atoms)
    out += platform::FormatText("%d %s %f %f %f %f %f\n", a.type, a.symbol.c_str(), double(a.x), double(a.y),
                                double(a.z), double(a.thermal), double(a.occupancy));
  // That parser skips blank lines, so an empty microscope line would shift the lines after it by
  // one; MicroscopeNameForFile never returns an empty word.
  out += c.microscope + "\n";
  out += platform::FormatText("%f\n", double(c.voltage));
  out += platform::FormatText("%f %f\n", double(c.laueCenterH), double(c.laueCenterK));
  AppendRange(out, c.thickness);
  if (c.storeAmplitudes) {
    out += platform::FormatText("YES\n%d\n", int(c.storedAmplitudes.size()));
    for (const auto& hkl : c.storedAmplitudes) out += platform::FormatText("%d %d %d\n", hkl[0], hkl[1], hkl[2]);
  } else {
    out += "NO\n";
  }
  AppendRange(out, c.focus);
  out += platform::FormatText("%f %f\n %f %f %f %f\n", double(c.aperture), double(c.innerAperture),
                              double(c.apertureCenterH), double(c.apertureCenterK), double(c.opticAxisH),
                              double(c.opticAxisK));
  for (const std::string& op : c.symmetryOperators) out += op + "\n";
  if (!c.hasTrailingLines) return out;
  out += platform::FormatText("%d\n", c.calculationState);
  out += platform::FormatText("%f %f %f\n", double(c.vibration[0]), double(c.vibration[1]), double(c.vibration[2]));
  // The line stays open here: each branch below adds the values its type needs and the line end.
  out += platform::FormatText("%ld", c.absorptionType);
  if (c.absorptionType == 2)
    out += platform::FormatText(" %f %d\n", double(c.absorptionPercent), int(c.inelasticAbsorption));
  else if (c.absorptionType == 3)
    out += platform::FormatText(" %f %f %f %d\n", double(c.absorptionParameters[0]), double(c.absorptionParameters[1]),
                                double(c.absorptionParameters[2]), int(c.inelasticAbsorption));
  else
    out += "\n";
  out += platform::FormatText("%d", int(c.monoLayer));
  for (const auto& row : c.monoLayerBounds)
    for (float v : row) out += platform::FormatText(" %f", double(v));
  if (c.writeBoundsSize)
    out += platform::FormatText(" %d %f %f %f", int(c.customBoundsSize), double(c.boundsSize[0]),
                                double(c.boundsSize[1]), double(c.boundsSize[2]));
  out += "\n";
  out += platform::FormatText("%f\n", double(c.lensIntensity));
  return out;
}

std::string MicroscopeNameForFile(const std::string& name) {
  std::string word;
  // Each blank becomes one '_', so "a  b" gives "a__b", and a name made only of blanks becomes
  // underscores, not "Unknown".
  for (const char c : name) word.push_back(c == ' ' || c == '\t' || c == '\r' || c == '\n' ? '_' : c);
  return word.empty() ? "Unknown" : word;
}
