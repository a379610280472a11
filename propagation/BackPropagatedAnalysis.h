#pragma once
// The atom positions in a volume of a wave propagated through focus. The first form searches
// the whole volume: 2-D peaks of every section (value range [lo, hi], border 1, distance 10)
// mark columns; 1-D peaks along z in each marked column are kept when no section within 10 of
// it holds a larger value; then, in scan order, every neighbourhood (1 Å radius for volumes in
// Å or nm, 10 voxels otherwise; distances strictly below) keeps only its largest voxel. The
// second form follows given 2-D peaks through every section: their amplitudes, and a maxima
// model with one column per peak coloured by them.

#include "image/TPeak3D.h"
#include "numeric/TListArray.h"

#include <memory>

class TBigBangObject;
class TImage;
class TImage3D;
class TPeakList;

std::unique_ptr<TListArray<TPeak3D>> AnalyzeBackPropagatedExitWave(const TImage3D& volume, float lo, float hi);

// A complex image of width = number of peaks and height = number of sections: pixel (k, i) is
// the amplitude of section i at peak k (real part). *model gets the model (SetColors(volume,
// 0.1, 0.2) applied). Null (no model) for a volume without sections.
std::unique_ptr<TImage> AnalyzeBackPropagatedExitWave(const TImage3D& volume, const TPeakList& peaks,
                                                      std::unique_ptr<TBigBangObject>* model);
