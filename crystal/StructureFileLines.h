#pragma once
// The lines of a structure file (.at), formatted from plain values in the file's order: the
// mandatory part up to the symmetry operators, then the optional calculation state, vibration,
// absorption, mono-layer and minimum-intensity lines. Every writer of the format goes through
// this one formatter.

#include <array>
#include <string>
#include <vector>

struct TStructureFileAtom {
  int type = 1;
  std::string symbol;
  float x = 0, y = 0, z = 0;
  float thermal = 0, occupancy = 1;
};

struct TStructureFileContent {
  std::string title = "Quorvalis Structure File";
  std::string spaceGroup = "1";  // number with its suffixes
  float cell[6] = {1, 1, 1, 90, 90, 90};
  float gMax = 2;
  std::string zoneAxis = "0 0 1";
  std::string slicing = "1 1";
  int atomTypes = 0;
  std::vector<TStructureFileAtom> atoms;
  std::string microscope;  // the whole microscope line, without its end
  float voltage = 300;
  float laueCenterH = 0, laueCenterK = 0;
  float thickness[3] = {0, 0, 0};  // start, end, step
  std::vector<std::array<int, 3>> storedAmplitudes;
  bool storeAmplitudes = false;
  float focus[3] = {0, 0, 0};  // first, last, step
  float aperture = 0, innerAperture = 0;
  float apertureCenterH = 0, apertureCenterK = 0, opticAxisH = 0, opticAxisK = 0;
  std::vector<std::string> symmetryOperators{"x,y,z"};
  // Optional lines: written when hasTrailingLines (all of them, in order).
  bool hasTrailingLines = true;
  int calculationState = 1;
  float vibration[3] = {0, 0, 0};
  long absorptionType = 1;
  float absorptionPercent = 0;
  std::array<float, 3> absorptionParameters{};
  bool inelasticAbsorption = false;
  bool monoLayer = false;
  float monoLayerBounds[3][3] = {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}};
  // The custom-size flag and sizes are written only when writeBoundsSize.
  bool writeBoundsSize = true, customBoundsSize = false;
  std::array<float, 3> boundsSize{};
  float lensIntensity = 8;
};

std::string FormatStructureFile(const TStructureFileContent& content);

// The name as the microscope line holds it: one word, blanks as '_', "Unknown" for none.
std::string MicroscopeNameForFile(const std::string& name);
