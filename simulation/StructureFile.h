#pragma once
// The program's structure file (".at"): one crystal structure with every simulation parameter,
// in lines of a fixed order (title, space group, cell, g-max, zone, slicing, atoms, microscope,
// voltage, Laue circle, thicknesses, stored reflections, defocus, aperture, centres, operators),
// then optional lines (calculation state, vibration, absorption, mono layer, minimum intensity).
//
// The reader fills a parameter record; the writer writes the live model objects. Both keep to
// one rule so that a written file reads back to the same document: microscope names are written
// without blanks, a zone of a crystal on hexagonal axes is always written with four indices, and
// the minimum imaging intensity is 0.1 to 16 on both sides.

#include <string>
#include <string_view>

struct TQuorvalisDataRec;
class TCrystal;
class TSpecimen;
class TMicroscope;
class TSimulation;

// Reads the file's text into the record. On failure shows exactly one message (naming the line
// that failed) and returns false; the record is then partly filled and to be dropped.
bool ReadStructureFileText(std::string_view text, TQuorvalisDataRec& record);

// The file's text for the model objects. The simulation gives the calculation state and the
// linear-imaging flag; without one they are written as 1 and 0.
std::string WriteStructureFileText(const TCrystal& crystal, const TSpecimen& specimen,
                                   const TMicroscope& microscope, const TSimulation* simulation);

// The minimum imaging intensity (exponent n of 10^-n) the file and the dialogs accept.
inline constexpr float kMinLensIntensity = 0.1f, kMaxLensIntensity = 16.0f;
// The name as the microscope line holds it: one word, blanks as '_', "Unknown" for none.
std::string MicroscopeNameForFile(const std::string& name);
