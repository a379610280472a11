#pragma once
// Histograms of the values and the phases of a 3-D peak list in graph windows: for each, a
// dialog ("Reconstruction" / "Histogram") proposes the range (10 % beyond the extremes) and
// min(n, 10) bins; Cancel ends it. A range of 0 (all phases 0, one peak) offers nothing; so
// does an empty list. Limits that do not make a histogram (fewer than 2 bins, the lower limit
// not below the upper) are said and that histogram is skipped.

#include "image/TPeak3D.h"
#include "numeric/TListArray.h"

void CreateHistogram(TListArray<TPeak3D>* list);
