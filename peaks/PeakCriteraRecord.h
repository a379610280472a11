#pragma once
// The criteria of the plateau peak search, as the peak-find dialog edits them. The program keeps
// one record for its dialog (gPeakCriteraRecord); scripts and other searches fill their own.

#include <cstdint>

class TImage;

struct PeakCriteraRecord {
  const TImage* image = nullptr;  // the image the criteria were last confirmed for
  float minValue = 0;             // lowest value a peak may have
  float maxValue = 0;             // highest value a peak may have
  std::int16_t cmRadius = 0;      // centre-of-mass radius [pixels]; 0: no merging, no centre of mass
  std::int16_t border = 0;        // border of the searched area in which no peak is kept [pixels]
  std::int16_t minDistance = 0;   // least distance between peaks [pixels]
  bool findMaxima = true;         // false: minima
  bool useCMRadius = false;       // the dialog's centre-of-mass check box
  bool showBinaryImage = false;   // show the "Binary Peak Image" after the search
  bool savePeaks = false;         // offer to save the peaks after the search
};

extern PeakCriteraRecord gPeakCriteraRecord;
