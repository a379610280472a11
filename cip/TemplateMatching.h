#pragma once
// Template matching: the normalised cross-correlation of a small template with every position of
// a larger image. Output pixel (x, y) compares the template with the block of the image whose
// top-left corner is (x − tw/2, y − th/2) (integer halves):
//   C / (√E_p · √E_t),  C = Σ (p − mp)(t − mt),  E_p = Σ (p − mp)²,  E_t = Σ (t − mt)²,
// with the means mp, mt subtracted only when asked, and 0 where a denominator is 0 or the block
// does not fit in the image. Values lie in [−1, 1]; 1 where the block is the template up to a
// positive scale (and, with the means removed, an offset).

#include <functional>
#include <memory>

class TImage;

// The correlation image ("Cross Correlation Image", float, the searched image's size), or null
// when cancelled (`rowDone` returns false; it gets the fraction of rows done) or when either
// image is complex or empty (with a message). The template is not changed.
std::unique_ptr<TImage> FindTemplateInImage(const TImage& templateImage, const TImage& image, bool removeMean,
                                            const std::function<bool(double fractionDone)>& rowDone = {});
