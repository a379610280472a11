#include "peaks/DiffractionSpotSearch.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "peaks/DiffractionSpotCriteria.h"
#include "peaks/MotifSpots.h"
#include "peaks/TLattice.h"
#include "app/UserMessages.h"
#include "peaks/TPeakMotifOptions.h"
#include "platform/NumberText.h"

namespace {

void ReportPeakArray(const TPeakList& peaks) {
  std::string text;
  char line[96];
  std::snprintf(line, sizeof line, "%ld peaks\n", peaks.Count());
  text += line;
  for (const TPeak& p : peaks.peaks) {
    platform::FormatInto(line, sizeof line, "%8.2f\t%8.2f\t%10.3f\n", double(p.x), double(p.y), double(p.value));
    text += line;
  }
  Report(text);
}

// The refinement the options choose, tolerance t (t2 for the cubic terms). False when a cubic fit
// failed and the quadratic one stood in.
bool RefineLatticeByMode(TLattice& lattice, const TPeakList& peaks, float t, float t2, bool firstPass,
                         TDiffractionSpotSearch& search, const TSpotCriteria& criteria) {
  const TPeakArray array = peaks.Array();
  if (criteria.quadraticFit) {
    lattice.RefineQuad(array, t, search.xTerms, search.yTerms);
    return true;
  }
  if (criteria.cubicFit) {
    lattice.RefineQuad(array, t, search.xTerms, search.yTerms);
    const TLattice beforeCubic = lattice;
    if (lattice.RefineCubic(array, t2, search.xTerms, search.yTerms)) return true;
    lattice = beforeCubic;
    std::fill(std::begin(search.xTerms), std::end(search.xTerms), 0.0f);
    std::fill(std::begin(search.yTerms), std::end(search.yTerms), 0.0f);
    lattice.RefineQuad(array, t, search.xTerms, search.yTerms);
    return false;
  }
  if (firstPass) lattice.Refine(array, t);
  lattice.RefineBiweight(array, t);
  return true;
}

std::unique_ptr<TPeakList> MotifPass(const TArray& image, const TLattice& lattice, const TArray& motif, float r,
                                     const TDiffractionSpotSearch& s, const TSpotCriteria& criteria) {
  if (criteria.quadraticFit)
    return FindDiffractionSpotsAtLatticePoints(image, lattice, motif, r, s.xTerms, s.yTerms, criteria);
  if (criteria.cubicFit) return FindDiffractionSpotsAtLatticePointsC(image, lattice, motif, r, s.xTerms, s.yTerms, criteria);
  return FindDiffractionSpotsAtLatticePoints(image, lattice, motif, r, criteria);
}

}  // namespace

TDiffractionSpotSearch FindDiffractionPeaks(const TArray& image, TLattice& lattice, const TPeakMotifOptions& options,
                                            float typedMinR) {
  TDiffractionSpotSearch s;
  const float T = ReturnLatticeTol();
  Report("\nFinding Diffraction Peaks.....\n");
  // The options become the remembered criteria (the later searches of the analysis take them).
  SetGlobalDiffractionPeakCriteria(options);
  TSpotCriteria& criteria = RememberedSpotCriteria();
  const bool useAll = criteria.useAllDiffractionSpots;

  // First pass: spots by the peak criterion.
  std::unique_ptr<TPeakList> peaks = FindDiffractionSpotsAtLatticePoints(image, lattice, criteria);
  if (!peaks) return s;
  Report("First pass through 'FindDiffractionSpotsAtLatticePoints(mImage,mEDDLattice)'\n");
  ReportPeakArray(*peaks);
  if (lattice.Refine(peaks->Array(), 2.5f * T) == 0) return s;
  RefineLatticeByMode(lattice, *peaks, 2.5f * T, 1.5f * T, true, s, criteria);
  peaks->SortByValue();
  std::unique_ptr<TArray> shape = FindAveragePeakMotif(image, lattice, *peaks, 0, criteria);
  if (!shape) return s;

  // Second pass: matched to the first shape at the undistorted lattice points.
  const float r = std::max(typedMinR, 0.75f);
  peaks = FindDiffractionSpotsAtLatticePoints(image, lattice, *shape, r, criteria);
  s.peakRadius = typedMinR;
  if (!peaks) return s;
  RefineLatticeByMode(lattice, *peaks, 1.5f * T, 1.5f * T, false, s, criteria);

  // Third pass with the typed minimum, then the final shape.
  peaks = MotifPass(image, lattice, *shape, typedMinR, s, criteria);
  if (!peaks) return s;
  if (!RefineLatticeByMode(lattice, *peaks, T, T, false, s, criteria)) {
    s.cubicFitFailed = true;
    PutMessage("Warning: Cubic fit failed, using quadratic");
  }
  peaks->SortByValue();
  shape = FindAveragePeakMotif(image, lattice, *peaks, 0, criteria);
  if (!shape) return s;

  if (useAll) SetUseZero(true);  // the remembered record, which the last pass reads
  // Last pass with the final shape.
  s.peaks = MotifPass(image, lattice, *shape, typedMinR, s, criteria);
  s.motif = std::move(shape);
  return s;
}
