#include "crystal/StructureFileLines.h"

#include <cstdarg>
#include <cstdio>

namespace {

void AppendFormatted(std::string& out, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n > 0) out.append(line, std::size_t(n) < sizeof line ? std::size_t(n) : sizeof line - 1);
}

// A range line: "first,last,step" when it is a range, else the first value.
void AppendRange(std::string& out, const float (&v)[3]) {
  if (v[2] != 0 && v[1] != v[0])
    AppendFormatted(out, "%f,%f,%f\n", double(v[0]), double(v[1]), double(v[2]));
  else
    AppendFormatted(out, "%f\n", double(v[0]));
}

}  // namespace

std::string FormatStructureFile(const TStructureFileContent& c) {
  std::string out;
  out += c.title + "\n";
  out += c.spaceGroup + "\n";
  AppendFormatted(out, "%f %f %f %f %f %f\n", double(c.cell[0]), double(c.cell[1]), double(c.cell[2]),
                  double(c.cell[3]), double(c.cell[4]), double(c.cell[5]));
  AppendFormatted(out, "%f\n", double(c.gMax));
  out += c.zoneAxis + "\n";
  out += c.slicing + "\n";
  AppendFormatted(out, "%ld %d\n", long(c.atoms.size()), c.atomTypes);
  for (const TStructureFileAtom& a : c.atoms)
    AppendFormatted(out, "%d %s %f %f %f %f %f\n", a.type, a.symbol.c_str(), double(a.x), double(a.y), double(a.z),
                    double(a.thermal), double(a.occupancy));
  out += c.microscope + "\n";
  AppendFormatted(out, "%f\n", double(c.voltage));
  AppendFormatted(out, "%f %f\n", double(c.laueCenterH), double(c.laueCenterK));
  AppendRange(out, c.thickness);
  if (c.storeAmplitudes) {
    AppendFormatted(out, "YES\n%d\n", int(c.storedAmplitudes.size()));
    for (const auto& hkl : c.storedAmplitudes) AppendFormatted(out, "%d %d %d\n", hkl[0], hkl[1], hkl[2]);
  } else {
    out += "NO\n";
  }
  AppendRange(out, c.focus);
  AppendFormatted(out, "%f %f\n %f %f %f %f\n", double(c.aperture), double(c.innerAperture), double(c.apertureCenterH),
                  double(c.apertureCenterK), double(c.opticAxisH), double(c.opticAxisK));
  for (const std::string& op : c.symmetryOperators) out += op + "\n";
  if (!c.hasTrailingLines) return out;
  AppendFormatted(out, "%d\n", c.calculationState);
  AppendFormatted(out, "%f %f %f\n", double(c.vibration[0]), double(c.vibration[1]), double(c.vibration[2]));
  AppendFormatted(out, "%ld", c.absorptionType);
  if (c.absorptionType == 2)
    AppendFormatted(out, " %f %d\n", double(c.absorptionPercent), int(c.inelasticAbsorption));
  else if (c.absorptionType == 3)
    AppendFormatted(out, " %f %f %f %d\n", double(c.absorptionParameters[0]), double(c.absorptionParameters[1]),
                    double(c.absorptionParameters[2]), int(c.inelasticAbsorption));
  else
    out += "\n";
  AppendFormatted(out, "%d", int(c.monoLayer));
  for (const auto& row : c.monoLayerBounds)
    for (float v : row) AppendFormatted(out, " %f", double(v));
  if (c.writeBoundsSize)
    AppendFormatted(out, " %d %f %f %f", int(c.customBoundsSize), double(c.boundsSize[0]), double(c.boundsSize[1]),
                    double(c.boundsSize[2]));
  out += "\n";
  AppendFormatted(out, "%f\n", double(c.lensIntensity));
  return out;
}

std::string MicroscopeNameForFile(const std::string& name) {
  std::string word;
  for (const char c : name) word.push_back(c == ' ' || c == '\t' || c == '\r' || c == '\n' ? '_' : c);
  return word.empty() ? "Unknown" : word;
}
