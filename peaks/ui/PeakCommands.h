#pragma once
// The peak tools on the windows: how peak lists and arrays draw, hit-test and pop up their menu
// on image and graph windows, and the peak commands of the image menu ('fpks', 'lPks', 'sPkM',
// 'sPkT', 'kPkS', 'rPkS', 'Argn', 'PkSG', 'PkDG') and of graph windows ('fpks', 'sPkT').

class TImageWindow;

void InstallPeakCommands();

// The Gaussian-fit commands: a dialog of their parameters, the fit of the window's peak list,
// the table or file of the results, and a new peak list of the fitted peaks in place of the old.
void FitPeaksAsSingleGaussians(TImageWindow& window);
void FitPeaksAsDoubleGaussians(TImageWindow& window);

struct TSinglePeakFitRecord {
  short peakSize = 26, pixelsPerPeak = 100, iterations = 10;
  float fitLimit = 10.0f;
  bool showTable = true;
};
struct TDoublePeakFitRecord {
  short peakSize = 26, pixelsPerPeak = 100, iterations = 10;
  float fitLimit = 10.0f;
  short maxSeparation = 10;
  bool showTable = true;
  bool keepSingles = false;
  short partnerOffsetX = 2, partnerOffsetY = 2;
};
extern TSinglePeakFitRecord gSinglePeakFitRec;
extern TDoublePeakFitRecord gDoublePeakFitRec;
