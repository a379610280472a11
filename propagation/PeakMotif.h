#pragma once
// The peak motif of a volume's 3-D maxima: the mean c × c neighbourhood of the peaks in their
// sections (c = 2h + 1, h = near(width / sx) / 2), and in the window also the mean c × c × cz
// block of about 3 Å in depth; and the thresholding of a peak list by the normalised
// correlation cc = Σ v·r / (√Σ v² · |r|) of each peak's neighbourhood with a motif, keeping
// cc ≥ threshold (a correlation that is not a number keeps nothing). A neighbourhood takes part
// only with one free column and row beyond it inside the section. Kept peaks come in the
// reverse of the list's order.

#include "image/TPeak3D.h"
#include "numeric/TListArray.h"

#include <memory>

class TImage;
class TImage3D;

// h for a motif width [Å] at the sampling [Å per pixel]: near(width / s) / 2; −1 when the
// quotient is not a number or beyond 4096.
long MotifHalfWidth(float width, float s);

// The 2-D motif of the volume's own peak list (null without one, or for a width that cannot be
// used); all zero when no peak takes part. An nm volume's sampling is taken ×10.
std::unique_ptr<TImage> ExtractPeakMotif(const TImage3D* volume, float width);

// Replaces the volume's peak list by the peaks whose neighbourhood correlates with the motif,
// its mean subtracted, at least at the threshold. False, nothing changed, without a list or for
// a motif that is not square.
bool ThresholdPeaksUsingPeakMotif(TImage3D* volume, const TImage& motif, float threshold);

// The window's motifs from its list: the 2-D motif and the 3-D motif of the peaks whose voxel
// lies in [left, right) × [top, bottom) when restrict is set. Null members when the width or
// the z sampling cannot be used.
struct TPeakMotifs {
  std::unique_ptr<TImage> motif;
  std::unique_ptr<TImage3D> volume;
  long peaks2D = 0, peaks3D = 0;
};
struct TMotifArea {
  bool restrict = false;
  long left = 0, top = 0, right = 0, bottom = 0;
};
TPeakMotifs FindPeakMotif(const TImage3D& volume, TListArray<TPeak3D>& peaks, float width, float sx, float sz,
                          const TMotifArea& area = {});

// The window's thresholding: with the 3-D motif (use3D and a motif volume) over the planes
// near(width / sz) deep about its centre, else with the 2-D motif; neither is mean-subtracted.
std::unique_ptr<TListArray<TPeak3D>> ThresholdPeaksWithMotif(const TImage3D& volume, TListArray<TPeak3D>& peaks,
                                                             const TImage& motif, const TImage3D* motifVolume,
                                                             bool use3D, float width, float sz, float threshold);
