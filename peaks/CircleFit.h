#pragma once
#include "app/StopRequests.h"
// A circle (centre x0, y0 and radius r0) through points given as row 0 (x) and row 1 (y) of an
// array, one point per column (real parts of a complex array). Two closed-form estimates give a
// start; the refinement takes damped Gauss-Newton steps on the algebraic residuals
// (x − x0)² + (y − y0)² − r0², each the adjugate of the normal matrix times the gradient, scaled
// by gamma.

class TArray;

// The linear least-squares (algebraic) circle; false when the points lie on a line or are
// fewer than three.
bool EstimateCircle1(const TArray& points, float& x0, float& y0, float& r0);
// The mean of the intersections of the perpendicular bisectors of consecutive points, which must
// lie in order along the circle; false when no intersection exists.
bool EstimateCircle2(const TArray& points, float& x0, float& y0, float& r0);

struct TCircleFit {
  float residual = 0;  // the summed squared residuals of the last pass (before its step)
  long passes = 0;     // the count logged: passes made, plus one when the limit ended the loop
  bool aborted = false;
};
// Starts from estimator 1 or 2, or from the circle passed in for any other value; at most
// maxPasses passes, each polling the events, until the relative change of the residual is below
// tolerance or Command-period sets the abort flag, which is then left set for the caller to
// report. Logs "Fitted Circle after %ld iterations\n" when report is on. No pass for maxPasses
// below 1 (residual 0).
TCircleFit FitCircle(const TArray& points, float& x0, float& y0, float& r0, long maxPasses, float gamma, bool report,
                     float tolerance, int estimator, std::stop_token runStop = CurrentStop());
