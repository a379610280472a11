#pragma once
// What the structure dialog's fields hold, verified and then applied to the document as one
// step: every field is checked first, in the dialog's order, and nothing is stored unless all
// pass, so that a failed OK followed by Cancel leaves the document as it was. Applying decides
// which steps of the simulation must run again (the calculation state) and marks the document.

#include <cstdint>
#include <string>

class TQuorvalisDataObject;

struct TStructureEntries {
  float a = 0, b = 0, c = 0;              // [Å]
  float alpha = 0, beta = 0, gamma = 0;   // [degrees]
  float gMax = 0;                         // [1/Å]
  long slices = 0;
  bool subSlicing = false;                // check box 155
  bool roundToRepeats = true;             // check box 134
  float voltage = 0;                      // [kV]
  float csMm = 0, cs5Mm = 0;              // [mm]
  float focusSpread = 0;                  // [Å]
  float convergenceMrad = 0;              // [mrad]
  bool hexagonalAxes = false;             // the zone is read as U V W (items 122-124)
  float zone[3] = {};                     // u v w, or U V W with hexagonal axes
  float thicknessStart = 0, thicknessStep = 0, thicknessEnd = 0;  // [Å]
  float repeatDistance = 0;               // [Å], the length the dialog shows along the zone
  float innerAperture = 0, aperture = 0;  // [1/Å]
  float focus = 0, focusEnd = 0, focusStep = 0;  // [Å]
  float laueH = 0, laueK = 0, tiltMrad = 0, tiltDirection = 0;
  float apertureH = 0, apertureK = 0, apertureTiltMrad = 0, apertureDirection = 0;
  float opticH = 0, opticK = 0, opticTiltMrad = 0, opticDirection = 0;
  float vibrationX = 0, vibrationY = 0, vibrationAngle = 0;
  float astigmatism2 = 0, astigmatism2Angle = 0, astigmatism3 = 0, astigmatism3Angle = 0;
  float coma = 0, comaAngle = 0;
  float lensIntensity = 8;
  bool linearImaging = false;
  bool forceFromPotential = false, forceFromExitWaves = false, forceImages = false;  // 200-202
  bool donePotential = false, doneExitWaves = false, doneImages = false;            // 203-205
};

// The entries of the document's live objects, as the dialog shows them when it opens.
TStructureEntries StructureEntriesOf(const TQuorvalisDataObject& document);

// 0 when every entry can be stored; else the item of the first that cannot, with the message
// that says why in *message. Stores nothing.
int VerifyStructureEntries(const TQuorvalisDataObject& document, const TStructureEntries& entries,
                           std::string* message);

// Stores verified entries in the crystal, specimen, microscope and simulation; sets the crystal's
// changed flag when the structure must be rebuilt, the calculation state the changes leave and
// the document's modified mark. The notice of an incomplete repeat distance, when due, goes to
// *notice.
void ApplyStructureEntries(TQuorvalisDataObject& document, const TStructureEntries& entries,
                           std::string* notice);

// The thicknesses as the dialog's OK stores them: in whole slices of repeat/slices, or with more
// than one slice per repeat in use and `roundToRepeats`, in whole repeat distances.
struct TThicknessSeries {
  float start = 0, step = 0, end = 0;
  bool incompleteRepeat = false;
};
TThicknessSeries AlignedThicknesses(float start, float step, float end, float repeatDistance, long slices,
                                    bool roundToRepeats, bool slicesInUse);
