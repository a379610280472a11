#pragma once
// The peak profiles fitted to the spiral samples around a maximum. The abscissa of a data point
// is the sample's spiral index; its position (px, py) is the spiral's table position, in the
// coordinates of the 25 × 25 sample window whose start pixel is (13, 13). Parameters a[1..6]:
//
//   Gaussian  (5)  a5 · exp(−r²) + a4,  r² = ((px − a1)² + (py − a2)²) / a3²
//   cone      (6)  a5 · √((px − a1)²/a3² + (py − a2)²/a4²) + a6
//   cosine    (6)  a4 · cos((px − a1) a5) · cos((py − a2) a6) − a3
//   parabola  (6)  −a3 · (a5 (px − a1)² + a6 (py − a2)²) − a4

#include "numeric/LevenbergMarquardt.h"

class NVSpiral;

enum class PeakModel { kGaussian = 0, kCone = 2, kCosine = 3, kParabola = 4 };

// The model for a fit type of the peak search; type 1 (which no model served) takes the parabola.
PeakModel PeakModelOfType(int type);
int PeakModelParameterCount(PeakModel model);
const char* PeakModelLogLine(PeakModel model);
TFitModel MakePeakModel(PeakModel model, const NVSpiral& spiral);
