/*
 * Chooses a peak profile for a fit type and builds the function that a Levenberg-Marquardt fit
 * evaluates: the value at a sample and its derivative by each parameter. Parameters and
 * derivatives count from 1, so element 0 is left alone. The functions hold a pointer to the
 * spiral, which must therefore outlive them.
 */
#include "latticeimage/PeakModels.h"

#include "numeric/NVSpiral.h"

#include <algorithm>
#include <cmath>

PeakModel PeakModelOfType(int type) {
  switch (type) {
    case 0: return PeakModel::kGaussian;
    case 2: return PeakModel::kCone;
    case 3: return PeakModel::kCosine;
    default: return PeakModel::kParabola;
  }
}

int PeakModelParameterCount(PeakModel model) { return model == PeakModel::kGaussian ? 5 : 6; }

const char* PeakModelLogLine(PeakModel model) {
  switch (model) {
    case PeakModel::kGaussian: return "using Gaussian fitting\n";
    case PeakModel::kCone: return "using cone fitting 6 param\n";
    case PeakModel::kCosine: return "using cosinus fitting 6 param\n";
    case PeakModel::kParabola: break;
  }
  return "using parabola fitting 6 param\n";
}

TFitModel MakePeakModel(PeakModel model, const NVSpiral& spiral) {
  const NVSpiral* s = &spiral;
  const auto position = [s](double x, double& px, double& py) {
    // The abscissa is cut to a whole index and held inside the table: with 400 points, 400.0 reads
    // entry 399. The spiral needs at least one point, or the clamp's bounds cross.
    const int i = std::clamp(static_cast<int>(x), 0, s->Count() - 1);
    px = s->GetX(i);
    py = s->GetY(i);
  };
  switch (model) {
    case PeakModel::kGaussian:
      return [position](double x, double a[], double* y, double dyda[], int) {
        double px, py;
        position(x, px, py);
        // One width serves both axes. With dx = 1, dy = 0, a3 = 2, a5 = 10 and a4 = 1, r2 is 0.25
        // and y about 8.79. The width must not be 0.
        const double dx = px - a[1], dy = py - a[2], s2 = a[3] * a[3];
        const double r2 = (dx * dx + dy * dy) / s2;
        const double e = std::exp(-r2);
        *y = a[5] * e + a[4];
        dyda[1] = 2 * dx * a[5] * e / s2;
        dyda[2] = 2 * dy * a[5] * e / s2;
        dyda[3] = 2 * r2 * a[5] * e / a[3];
        dyda[4] = 1;
        dyda[5] = e;
      };
    case PeakModel::kCone:
      return [position](double x, double a[], double* y, double dyda[], int) {
        double px, py;
        position(x, px, py);
        const double dx = px - a[1], dy = py - a[2];
        const double d = std::sqrt(dx * dx / (a[3] * a[3]) + dy * dy / (a[4] * a[4]));
        *y = a[5] * d + a[6];
        // At the apex the slope has no direction: the derivatives of the centre and widths are 0.
        const double q = d > 0 ? a[5] / d : 0.0;
        // The minus signs come from dx = px - a1: moving the centre towards the sample shortens
        // the distance.
        dyda[1] = -q * dx / (a[3] * a[3]);
        dyda[2] = -q * dy / (a[4] * a[4]);
        dyda[3] = -q * dx * dx / (a[3] * a[3] * a[3]);
        dyda[4] = -q * dy * dy / (a[4] * a[4] * a[4]);
        dyda[5] = d;
        dyda[6] = 1;
      };
    case PeakModel::kCosine:
      return [position](double x, double a[], double* y, double dyda[], int) {
        double px, py;
        position(x, px, py);
        const double dx = px - a[1], dy = py - a[2];
        // The sines serve only the derivatives; a5 and a6 are in radians per pixel.
        const double cx = std::cos(dx * a[5]), sx = std::sin(dx * a[5]);
        const double cy = std::cos(dy * a[6]), sy = std::sin(dy * a[6]);
        *y = a[4] * cx * cy - a[3];
        dyda[1] = a[4] * a[5] * sx * cy;
        dyda[2] = a[4] * a[6] * cx * sy;
        dyda[3] = -1;
        dyda[4] = cx * cy;
        dyda[5] = -a[4] * sx * cy * dx;
        dyda[6] = -a[4] * cx * sy * dy;
      };
    case PeakModel::kParabola: break;
  }
  return [position](double x, double a[], double* y, double dyda[], int) {
    double px, py;
    position(x, px, py);
    const double dx = px - a[1], dy = py - a[2];
    // a3 multiplies both curvatures, so y depends on them only through a3 · a5 and a3 · a6.
    const double b = a[5] * dx * dx + a[6] * dy * dy;
    *y = -a[3] * b - a[4];
    dyda[1] = 2 * a[3] * a[5] * dx;
    dyda[2] = 2 * a[3] * a[6] * dy;
    dyda[3] = -b;
    dyda[4] = -1;
    dyda[5] = -a[3] * dx * dx;
    dyda[6] = -a[3] * dy * dy;
  };
}
