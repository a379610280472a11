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

#include "crystal/StructureFileLines.h"

struct TQuorvalisDataRec;
class TCrystal;
class TSpecimen;
class TMicroscope;
class TSimulation;
class TLayerList;

// Reads the file's text into the record. On failure shows exactly one message (naming the line
// that failed) and returns false; the record is then partly filled and to be dropped.
bool ReadStructureFileText(std::string_view text, TQuorvalisDataRec& record);

// The file's text for the model objects. The simulation gives the calculation state and the
// linear-imaging flag; without one they are written as 1 and 0.
std::string WriteStructureFileText(const TCrystal& crystal, const TSpecimen& specimen,
                                   const TMicroscope& microscope, const TSimulation* simulation);

// The layered structure file (".lay"): the layers' common cell and g-max, the zone [001], the
// layer table and its stacking sequence, then the structure file's microscope and simulation
// lines without operators and mono layer. The reader fills the record (space group 1, the
// layered flag set) and the layer list; on failure it shows one message and returns false.
// A layer name over 31 characters, counts outside 0 to 5000 and sequence entries that name no
// layer are refused with their line's message.
bool ReadLayeredStructureFileText(std::string_view text, TQuorvalisDataRec& record, TLayerList& layers);
// Every layer is written unlocated (volume 0, folder -9999): its file is found by its name.
std::string WriteLayeredStructureFileText(const TSpecimen& specimen, const TMicroscope& microscope,
                                          const TSimulation* simulation, const TLayerList& layers);

// The minimum imaging intensity (exponent n of 10^-n) the file and the dialogs accept.
inline constexpr float kMinLensIntensity = 0.1f, kMaxLensIntensity = 16.0f;

