/*
 * Measures lattice distortions in an image from the phases of two of its reflections.
 * ForwardTransform gives the spectrum, and CalculatePhaseImages masks it around one reflection,
 * transforms back and subtracts the phase of the ideal lattice. RefineGVector can then flatten a
 * phase image by a reference region. Two such phase images feed CalculateDisplacements,
 * CalculateLocalLattice and CalculateStrain, which solve a 2 x 2 system in the g-vectors and
 * refuse collinear ones. Images are stored row by row as nx * ny values, and phase steps are taken
 * as sines so that jumps of 2π do not show.
 */
#include "gpa/GeometricPhase.h"

#include "app/UserMessages.h"
#include "numeric/FourierTransforms.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/Rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>

namespace gpa {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr float kTwoPi = static_cast<float>(2.0 * std::numbers::pi);
// Rows handed out per block of work; ForEachRowOfGradients also allocates its scratch once per
// block.
constexpr long kRowBlock = 16;

// Runs rowWork(y) for every row on all cores.
template <typename RowWork>
void ForEachRow(long ny, RowWork rowWork) {
  // Rows run at the same time on several cores, so rowWork must write to its own row alone and
  // must not rely on the order of rows.
  numeric::ForEachBlock(ny, kRowBlock, [&](long, long first, long last) {
    for (long y = first; y < last; ++y) rowWork(y);
  });
}

// A result of true means refused, with the message already given. The gradients need two columns
// and two rows to form a difference.
bool RefuseSmallArea(long nx, long ny) {
  if (nx >= 2 && ny >= 2) return false;
  PutMessage("Geometric phase analysis needs an area of at least 2 x 2 pixels");
  return true;
}

// sin(P(x+1) − P(x)) along the row, the last column repeating the one before (nx ≥ 2).
void RowGradient(const float* row, long nx, float* out) {
  // The sine makes a wrap harmless: from 3.1 to -3.1 the difference is -6.2, and its sine is
  // 0.083, close to the true step of 0.0832. It stands for the step itself as long as the step is
  // small.
  for (long x = 0; x + 1 < nx; ++x) out[x] = std::sin(row[x + 1] - row[x]);
  out[nx - 1] = out[nx - 2];
}

// sin(P(x, y+1) − P(x, y)) for row y, the last row repeating the one before (ny ≥ 2).
void ColumnGradient(const float* p, long nx, long ny, long y, float* out) {
  // The last row has no row below it and steps back by one: with ny = 5, row 4 uses rows 3 and 4,
  // the same pair as row 3.
  const long y0 = y + 1 < ny ? y : ny - 2;
  const float* row = p + y0 * nx;
  const float* next = row + nx;
  for (long x = 0; x < nx; ++x) out[x] = std::sin(next[x] - row[x]);
}

// The sine gradients of two phase images on one row.
struct TRowGradients {
  // The pointers lead into scratch that the next row overwrites, so they must not be kept beyond
  // the rowWork call.
  const float *p1x, *p1y, *p2x, *p2y;
};

// Runs rowWork(y, gradients) for every row on all cores, the gradients of p1 and p2 on row y
// formed in scratch kept for a block of rows.
template <typename RowWork>
void ForEachRowOfGradients(const float* p1, const float* p2, long nx, long ny, RowWork rowWork) {
  numeric::ForEachBlock(ny, kRowBlock, [&](long, long first, long last) {
    // One allocation holds four rows of nx values. It belongs to the block, so blocks running at
    // the same time do not share it.
    std::vector<float> scratch(static_cast<std::size_t>(4 * nx));
    float *p1x = scratch.data(), *p1y = p1x + nx, *p2x = p1y + nx, *p2y = p2x + nx;
    for (long y = first; y < last; ++y) {
      RowGradient(p1 + y * nx, nx, p1x);
      RowGradient(p2 + y * nx, nx, p2x);
      ColumnGradient(p1, nx, ny, y, p1y);
      ColumnGradient(p2, nx, ny, y, p2y);
      rowWork(y, TRowGradients{p1x, p1y, p2x, p2y});
    }
  });
}

template <typename Value>
void FillMask(float* mask, long width, long height, float cx, float cy, float q, Value value) {
  // Hands the squared distance from the centre to value, measured in pixels along x; q converts
  // rows to that unit. With q = 2, a point 4 columns and 3 rows away has 16 + 36 = 52.
  ForEachRow(height, [&](long k) {
    const float dy = (static_cast<float>(k) - cy) * q;
    float* row = mask + k * width;
    for (long i = 0; i < width; ++i) {
      const float dx = static_cast<float>(i) - cx;
      row[i] = value(dx * dx + dy * dy);
    }
  });
}

float Fraction(long n) { return static_cast<float>(1.0 / static_cast<double>(n)); }

}  // namespace

float WrapPhase(float v) {
  const auto turns = static_cast<float>(static_cast<double>(v) / (2.0 * kPi));
  return static_cast<float>(v - static_cast<double>(numeric::near(turns)) * 2.0 * kPi);
}

// Works in place and wraps every sum, so repeated additions do not let the values grow.
void AddPhase(float* values, long count, float a) {
  numeric::ForEachBlock(count, 1L << 16, [&](long, long first, long last) {
    for (long i = first; i < last; ++i) values[i] = WrapPhase(values[i] + a);
  });
}

// Returns one averaged value per pixel of line length: a line from (0, 0) to (30, 40) inside the
// image gives 50 samples. The result is empty for an empty image or a line without length.
std::vector<float> LineTraceProfile(const float* pixels, long width, long height, float x1, float y1, float x2,
                                    float y2, int lineWidth) {
  if (width < 1 || height < 1) return {};
  const float W = static_cast<float>(width), H = static_cast<float>(height);
  // Ends outside the image are brought to its border, x and y separately, which can change the
  // direction of the line.
  const float fx1 = std::clamp(x1 / W, 0.0f, 1.0f), fx2 = std::clamp(x2 / W, 0.0f, 1.0f);
  const float fy1 = std::clamp(y1 / H, 0.0f, 1.0f), fy2 = std::clamp(y2 / H, 0.0f, 1.0f);
  const float dx = (fx2 - fx1) * W, dy = (fy2 - fy1) * H;
  // Also keeps the divisions by the length below from dividing by 0.
  if (dx == 0 && dy == 0) return {};
  // The preset (1, 0) is the direction across a vertical line and is kept for slopes of 1000 and
  // more. Otherwise the unit vector along (slope, -1) is used, which is perpendicular to (1,
  // slope).
  float ax = 1, ay = 0;  // across the line
  const float slope = dx != 0 ? dy / dx : 0;
  if (dx != 0 && std::fabs(slope) < 1000) {
    const float norm = std::sqrt(slope * slope + 1);
    ax = slope / norm;
    ay = -1 / norm;
  }
  const float length = std::sqrt(dx * dx + dy * dy);
  const auto n = static_cast<long>(length + 0.5f);
  // Samples run from -half to half, so the number averaged is odd: widths 4 and 5 both give half =
  // 2 and five samples, width 1 gives one.
  const int half = static_cast<int>(static_cast<float>(lineWidth) * 0.5f);
  std::vector<float> profile(static_cast<std::size_t>(std::max(0L, n)), 0.0f);
  for (long i = 0; i < n; ++i) {
    const float cx = W * fx1 + static_cast<float>(i) * dx / length;
    const float cy = H * fy1 + static_cast<float>(i) * dy / length;
    double sum = 0;
    long count = 0;
    for (int k = -half; k <= half; ++k) {
      const long px = numeric::near(cx + static_cast<float>(k) * ax);
      const long py = numeric::near(cy + static_cast<float>(k) * ay);
      // Positions outside the image are left out of both the sum and the count, so the mean near a
      // border is not pulled towards 0. A sample with no pixel inside becomes 0.
      if (px < 0 || px >= width || py < 0 || py >= height) continue;
      sum += pixels[py * width + px];
      ++count;
    }
    profile[static_cast<std::size_t>(i)] = count > 0 ? static_cast<float>(sum / static_cast<double>(count)) : 0.0f;
  }
  return profile;
}

void CreateCircularMask(float* mask, long width, long height, float cx, float cy, float r, float q) {
  const float r2 = r * r;
  // The rim belongs to the disc: a distance of exactly r gives 1.
  FillMask(mask, width, height, cx, cy, q, [r2](float d2) { return r2 >= d2 ? 1.0f : 0.0f; });
}

void CreateGaussianMask(float* mask, long width, long height, float cx, float cy, float s, float q) {
  const float s2 = s * s;
  // Falls to 1/e at distance s and is cut to 0 from 2s on, where it would be about 0.018.
  // CalculatePhaseImages sizes its mask window by the same 2s.
  FillMask(mask, width, height, cx, cy, q, [s2](float d2) { return d2 < 4.0f * s2 ? std::exp(-d2 / s2) : 0.0f; });
}

void CreateSoftCircularMask(float* mask, long width, long height, float cx, float cy, float r, float q) {
  // Flat at 1 up to 0.8 r, then a Gaussian fall of width 0.2 r, which reaches 1/e at r and
  // continues beyond it. With r = 10 the flat part ends at 8 and the value at 10 is 0.37.
  const auto r0 = static_cast<float>(0.8 * static_cast<double>(r));
  const auto w = static_cast<float>(0.2 * static_cast<double>(r));
  const float w2 = w * w;
  FillMask(mask, width, height, cx, cy, q, [r0, w2](float d2) {
    const float d = std::sqrt(d2);
    return d < r0 ? 1.0f : std::exp(-(d - r0) * (d - r0) / w2);
  });
}

// Spreads the real image into interleaved real and imaginary parts and transforms it in place. An
// empty vector means that the transform failed, so the caller must test for it.
TFloatVector ForwardTransform(const float* image, long nx, long ny) {
  TFloatVector transform(static_cast<std::size_t>(2 * nx * ny));
  float* t = transform.data();
  ForEachRow(ny, [&](long y) {
    for (long i = y * nx; i < (y + 1) * nx; ++i) {
      t[2 * i] = image[i];
      t[2 * i + 1] = 0;
    }
  });
  if (!FFTW(t, nx, ny)) return {};
  return transform;
}

// Gx and Gy are positions in the centred spectrum, whose origin is at (nx / 2, ny / 2). The result
// holds just the images the options ask for; the other vectors stay empty.
std::optional<TPhaseImages> CalculatePhaseImages(const TFloatVector& transform, long nx, long ny,
                                                 float Gx, float Gy, float q,
                                                 const TCalculateGeometricPhaseData& options) {
  if (RefuseSmallArea(nx, ny)) return std::nullopt;
  const long n = nx * ny;
  // The mask is built in the displayed (centred) layout over the rows and columns where it can
  // be non-zero, and applied at the matching elements of the transform. The 1/(nx·ny) of the
  // inverse transform rides along.
  const float r = options.maskRadius;
  float reach = r;  // [spectrum pixels along x]
  if (options.maskType == GpaMaskType::kGaussian) reach = 2.0f * r;
  if (options.maskType == GpaMaskType::kSoftCircle) reach = 0.8f * r + 6.0f * 0.2f * r;  // exp(−36) beyond
  // The rows' reach is divided by this value, so a q of 0 is replaced by 1 here.
  const float qAbs = std::fabs(q) > 0 ? std::fabs(q) : 1.0f;
  const long x0 = std::max(0L, static_cast<long>(std::floor(Gx - reach)));
  const long x1 = std::min(nx - 1, static_cast<long>(std::ceil(Gx + reach)));
  const long y0 = std::max(0L, static_cast<long>(std::floor(Gy - reach / qAbs)));
  const long y1 = std::min(ny - 1, static_cast<long>(std::ceil(Gy + reach / qAbs)));
  std::vector<float> mask(static_cast<std::size_t>(std::max(0L, (x1 - x0 + 1) * (y1 - y0 + 1))));
  // The complex image is work memory, kept for the next call of this size (the other reflection,
  // a new mask radius): no page of it is faulted in again.
  const numeric::TKeptWorkspace block("geometric phase", 2 * n);
  float* h = block.get();
  // The kept workspace may still hold the previous call's values, and the loop below writes just
  // the elements under the mask, so everything is cleared first.
  numeric::ForEachBlock(2 * n, 1L << 18, [h](long, long first, long last) { std::fill(h + first, h + last, 0.0f); });
  if (!mask.empty()) {
    const long mw = x1 - x0 + 1;
    const long mh = y1 - y0 + 1;
    // The mask covers a window of the spectrum, so the centre is given relative to the window's
    // first column and row.
    const float cx = Gx - static_cast<float>(x0);
    const float cy = Gy - static_cast<float>(y0);
    switch (options.maskType) {
      case GpaMaskType::kHardCircle: CreateCircularMask(mask.data(), mw, mh, cx, cy, r, q); break;
      case GpaMaskType::kSoftCircle: CreateSoftCircularMask(mask.data(), mw, mh, cx, cy, r, q); break;
      case GpaMaskType::kGaussian: CreateGaussianMask(mask.data(), mw, mh, cx, cy, r, q); break;
    }
    const float norm = static_cast<float>(1.0 / static_cast<double>(n));
    for (long y = y0; y <= y1; ++y) {
      // Moves from the centred layout to the transform's, where the origin comes first. With ny =
      // 8, row 4 goes to 0 and row 3 to 7; adding ny before the second remainder is needed because
      // C++ gives -1 % 8 = -1.
      const long k = ((y - ny / 2) % ny + ny) % ny;
      for (long x = x0; x <= x1; ++x) {
        const float m = mask[static_cast<std::size_t>((y - y0) * mw + (x - x0))];
        // The target is already 0 there.
        if (m == 0.0f) continue;
        const long i = k * nx + ((x - nx / 2) % nx + nx) % nx;
        h[2 * i] = transform[2 * i] * m * norm;
        h[2 * i + 1] = transform[2 * i + 1] * m * norm;
      }
    }
  }
  if (!IFFTW(h, nx, ny)) return std::nullopt;

  TPhaseImages out;
  // The g images are formed from the phase, so it is computed for them even when it was not asked
  // for itself.
  const bool wantPhase = options.makePhaseImage || options.makeGImages;
  TFloatVector phase;
  if (wantPhase) phase.resize(static_cast<std::size_t>(n));
  if (options.makeAmplitudeImage) out.amplitude.resize(static_cast<std::size_t>(n));
  if (options.makeBraggFilteredImage) out.bragg.resize(static_cast<std::size_t>(n));
  // The reflection relative to the spectrum's origin, in periods across the image: Gx = 70 with nx
  // = 128 gives 6, and fx is then 6/128 of a turn per pixel.
  const float gxp = Gx - static_cast<float>(nx / 2);
  const float gyp = Gy - static_cast<float>(ny / 2);
  const float fx = gxp * Fraction(nx);
  const float fy = gyp * Fraction(ny);
  ForEachRow(ny, [&](long y) {
    for (long x = 0; x < nx; ++x) {
      const long i = y * nx + x;
      const float re = h[2 * i];
      const float im = h[2 * i + 1];
      if (wantPhase) {
        const float ramp = static_cast<float>(x) * fx + static_cast<float>(y) * fy;
        // Subtracts the phase a perfect lattice with this g would have at the pixel. What remains
        // is the deviation from it, constant where the lattice matches the reference.
        const double p = static_cast<double>(std::atan2(im, re)) - 2.0 * kPi * static_cast<double>(ramp);
        phase[static_cast<std::size_t>(i)] = WrapPhase(static_cast<float>(p));
      }
      if (!out.amplitude.empty()) out.amplitude[static_cast<std::size_t>(i)] = std::sqrt(re * re + im * im);
      // The mask passes one of the two conjugate reflections of a real image; the other would add
      // the same real part, hence the factor 2.
      if (!out.bragg.empty()) out.bragg[static_cast<std::size_t>(i)] = 2.0f * re;
    }
  });
  if (options.makeGImages) {
    out.gx.resize(static_cast<std::size_t>(n));
    out.gy.resize(static_cast<std::size_t>(n));
    // Converts radians per pixel to spectrum pixels: with nx = 128, a gradient of 0.049 is a shift
    // of g by about 1.
    const float sx = static_cast<float>(nx) / kTwoPi;
    const float sy = static_cast<float>(ny) / kTwoPi;
    ForEachRow(ny, [&](long y) {
      float* gx = out.gx.data() + y * nx;
      float* gy = out.gy.data() + y * nx;
      RowGradient(phase.data() + y * nx, nx, gx);
      ColumnGradient(phase.data(), nx, ny, y, gy);
      for (long x = 0; x < nx; ++x) {
        gx[x] = sx * gx[x] + gxp;
        // The sign is turned, so this component counts against the direction in which rows
        // increase.
        gy[x] = -(sy * gy[x] + gyp);
      }
    });
  }
  // Moved out last, because the gradients above still read the phase.
  if (options.makePhaseImage) out.phase = std::move(phase);
  return out;
}

// Fits a plane to the phase inside the selection and subtracts it from the whole image, in place.
// The values are averaged as they stand, so the fit holds for a selection without jumps of 2π. The
// returned dGx and dGy tell how far g moves, in spectrum pixels.
std::optional<TGRefinement> RefineGVector(float* phase, long nx, long ny, numeric::Rect s) {
  // The corners may come in either order and are cut to the image. Right and bottom are exclusive,
  // so left 10 and right 15 cover 5 columns.
  const long left = std::max<long>(0, std::min<long>(s.left, s.right));
  const long right = std::min<long>(nx, std::max<long>(s.left, s.right));
  const long top = std::max<long>(0, std::min<long>(s.top, s.bottom));
  const long bottom = std::min<long>(ny, std::max<long>(s.top, s.bottom));
  const long w = right - left;
  const long h = bottom - top;
  if (w < 2 || h < 2) {
    PutMessage("The selection for refining g must cover at least 2 x 2 pixels of the phase image");
    return std::nullopt;
  }
  double sum = 0;
  for (long y = top; y < bottom; ++y)
    for (long x = left; x < right; ++x) sum += phase[y * nx + x];
  const double count = static_cast<double>(w * h);
  const auto mean = static_cast<float>(sum / count);
  double sx = 0, sy = 0;
  for (long y = top; y < bottom; ++y)
    for (long x = left; x < right; ++x) {
      // With the mean taken off, the values sum to about 0, so it does not matter where x and y
      // are counted from.
      const double v = phase[y * nx + x] - mean;
      sx += v * static_cast<double>(x - left);
      sy += v * static_cast<double>(y - top);
    }
  TGRefinement r;
  r.meanX = static_cast<float>(sx / count);
  r.meanY = static_cast<float>(sy / count);
  // The least-squares slope: the positions 0 to w - 1 have the variance (w² - 1) / 12, which is 2
  // for w = 5. The size check above ensures w and h of at least 2 and so a divisor that is not 0.
  r.slopeX = 12.0f * r.meanX / static_cast<float>(w * w - 1);
  r.slopeY = 12.0f * r.meanY / static_cast<float>(h * h - 1);
  r.dGx = static_cast<float>(nx) * r.slopeX / kTwoPi;
  r.dGy = static_cast<float>(ny) * r.slopeY / kTwoPi;
  // The plane through the region's mean at its mean position.
  const double xc = static_cast<double>(left) + 0.5 * static_cast<double>(w - 1);
  const double yc = static_cast<double>(top) + 0.5 * static_cast<double>(h - 1);
  // The mean is part of the plane, so the selection ends up around phase 0.
  ForEachRow(ny, [&](long y) {
    for (long x = 0; x < nx; ++x) {
      float& p = phase[y * nx + x];
      const double plane = (static_cast<double>(x) - xc) * r.slopeX + (static_cast<double>(y) - yc) * r.slopeY + mean;
      p = WrapPhase(static_cast<float>(p - plane));
    }
  });
  return r;
}

// Adds the lattice fringes, spread by the magnification, to the unmagnified phase, which makes
// small distortions stand out. With fx = 0.1 the fringes repeat every 10 pixels at magnification 1
// and every 100 at magnification 10.
bool CreateMoireImage(const float* phase, long nx, long ny, float fx, float fy, float magnification, float* out) {
  if (!(magnification != 0) || !std::isfinite(magnification)) {
    PutMessage("The Moire magnification must be a number other than 0");
    return false;
  }
  ForEachRow(ny, [&](long y) {
    for (long x = 0; x < nx; ++x) {
      const float bracket = fx * static_cast<float>(x) + fy * static_cast<float>(y);
      const auto fringe = static_cast<float>(2.0 * kPi * bracket / magnification);
      const double q = static_cast<double>(fringe) + phase[y * nx + x];
      // Truncation keeps the sign, so the range is -2π to 2π and not WrapPhase's: 7 becomes 0.717
      // and -7 becomes -0.717.
      out[y * nx + x] = static_cast<float>(q - std::trunc(q / (2.0 * kPi)) * 2.0 * kPi);
    }
  });
  return true;
}

TGpaCalibration GpaCalibration(int unitCode, float scale, long nx, long ny, float reciprocalScaleX,
                               float reciprocalScaleY, double sinGamma) {
  TGpaCalibration c;
  if (unitCode == 1 || unitCode == 2) {
    // Code 2 is brought to the unit of code 1, with opposite factors for the two spaces: a scale
    // of 0.05 becomes 0.5, and a reciprocal scale of 0.2 becomes 0.02.
    const double factor = unitCode == 2 ? 0.1 : 1.0;
    c.sx = reciprocalScaleX * factor;
    c.sy = reciprocalScaleY * factor;
    c.outputUnit = 1;
    c.outputScale = unitCode == 2 ? 10.0f * scale : scale;
  } else {
    // Without one of the two calibrated codes the results are in pixels. A sine outside 0 to 1, or
    // one that is not a number, counts as a right angle.
    if (!(sinGamma > 0 && sinGamma <= 1)) sinGamma = 1;
    c.sx = 1.0 / (static_cast<double>(nx) * sinGamma);
    c.sy = 1.0 / (static_cast<double>(ny) * sinGamma);
    c.outputUnit = 0;
    c.outputScale = scale;
  }
  // The change of g for a phase gradient of one turn per pixel. Uncalibrated and right-angled it
  // is nx * 1/nx = 1.
  c.perPixelX = static_cast<double>(nx) * c.sx;
  c.perPixelY = static_cast<double>(ny) * c.sy;
  return c;
}

bool CalculateDisplacements(const float* p1, const float* p2, long nx, long ny, double g1x, double g1y,
                            double g2x, double g2y, float* ux, float* uy) {
  const double det = g1x * g2y - g2x * g1y;
  // Tested before the division by det below; the outputs are untouched when this refuses.
  if (det == 0 || !std::isfinite(det)) {
    PutMessage("The two g-vectors are collinear: the displacements cannot be solved for");
    return false;
  }
  // Solves 2π g · u = -P for both reflections. With g1 = (1, 0) and g2 = (0, 1), det is 1, and a
  // phase p1 of π gives ux = -0.5: half a period of the first reflection.
  const auto kappa = static_cast<float>(-1.0 / (2.0 * kPi * det));
  const auto a = static_cast<float>(g1x), b = static_cast<float>(g1y);
  const auto c = static_cast<float>(g2x), d = static_cast<float>(g2y);
  ForEachRow(ny, [&](long y) {
    for (long i = y * nx; i < (y + 1) * nx; ++i) {
      ux[i] = kappa * (d * p1[i] - b * p2[i]);
      uy[i] = kappa * (c * p1[i] - a * p2[i]);
    }
  });
  return true;
}

// Forms the local g-vectors at each pixel, reference plus phase gradient, and solves for the
// lattice vectors a and b whose products with them are the indices in m. The checks come first, so
// a refusal leaves the four outputs unwritten.
bool CalculateLocalLattice(const float* p1, const float* p2, long nx, long ny, double g1x, double g1y, double g2x,
                           double g2y, double perPixelX, double perPixelY, double cosGamma, const TGpaIndexMatrix& m,
                           float* ax, float* ay, float* bx, float* by) {
  if (RefuseSmallArea(nx, ny)) return false;
  const double det = g1x * g2y - g2x * g1y;
  if (det == 0 || !std::isfinite(det)) {
    PutMessage("The two g-vectors are collinear: no local lattice can be made");
    return false;
  }
  if (m.Determinant() == 0) {
    PutMessage("The index matrix is singular: no local lattice can be made");
    return false;
  }
  // The gradient along the pixel axes, (∂x, ∂y), is (sin γ ∂x, ∂y − cos γ ∂x) / sin γ in the
  // Cartesian frame per unit length of the axes.
  if (!(std::fabs(cosGamma) < 1)) cosGamma = 0;
  const double sinGamma = std::sqrt(1 - cosGamma * cosGamma);
  const bool oblique = cosGamma != 0;
  const auto cx = static_cast<float>(sinGamma * perPixelX / (2.0 * kPi));
  const auto cy = static_cast<float>(perPixelY / (2.0 * kPi));
  const auto cxy = static_cast<float>(cosGamma * perPixelX / (2.0 * kPi));
  const float h1 = m.h1, k1 = m.k1, h2 = m.h2, k2 = m.k2;
  ForEachRowOfGradients(p1, p2, nx, ny, [&](long y, const TRowGradients& g) {
    const float *d1x = g.p1x, *d1y = g.p1y, *d2x = g.p2x, *d2y = g.p2y;
    for (long x = 0; x < nx; ++x) {
      const float l1x = static_cast<float>(g1x) + cx * d1x[x];
      float l1y = static_cast<float>(g1y) + cy * d1y[x];
      const float l2x = static_cast<float>(g2x) + cx * d2x[x];
      float l2y = static_cast<float>(g2y) + cy * d2y[x];
      // On oblique axes the step along x also has a part along Cartesian y, which is taken off
      // here.
      if (oblique) {
        l1y -= cxy * d1x[x];
        l2y -= cxy * d2x[x];
      }
      const float dt = l1x * l2y - l1y * l2x;
      const long i = y * nx + x;
      // For g1 = (0.5, 0), g2 = (0, 0.25) and the identity as index matrix, dt is 0.125, ax is 2
      // and by is -4: the y components have the sign opposite to the y axis of g.
      ax[i] = (h1 * l2y - h2 * l1y) / dt;
      ay[i] = (h1 * l2x - h2 * l1x) / dt;
      bx[i] = (k1 * l2y - k2 * l1y) / dt;
      by[i] = (k1 * l2x - k2 * l1x) / dt;
    }
  });
  return true;
}

// Turns the phase gradients into the displacement gradient and derives the requested maps from it
// in one pass over the pixels. Maps that were not requested stay empty, so a caller must not index
// them.
std::optional<TStrainMaps> CalculateStrain(const float* p1, const float* p2, long nx, long ny, double f1x, double f1y,
                                           double f2x, double f2y, double pixelAspect, double cosGamma,
                                           const TCalculateGeometricPhaseStrainData& o) {
  if (RefuseSmallArea(nx, ny)) return std::nullopt;
  const double det = f1x * f2y - f2x * f1y;
  if (det == 0 || !std::isfinite(det)) {
    PutMessage("The two g-vectors are collinear: no strain can be computed");
    return std::nullopt;
  }
  // An unusable aspect counts as square pixels and an unusable cosine as a right angle, so the
  // divisions by aspect and sine below are defined.
  if (!(pixelAspect > 0) || !std::isfinite(pixelAspect)) pixelAspect = 1.0;
  if (!(std::fabs(cosGamma) < 1)) cosGamma = 0;
  const auto n = static_cast<std::size_t>(nx * ny);
  TStrainMaps s;
  // Left unfilled: the pass below writes every element, first touching each page on the core
  // that fills it.
  const auto make = [n](bool wanted, TFloatVector& v) {
    if (wanted) v.resize(n);
  };
  make(o.makeDistortionImages, s.dxx);
  make(o.makeDistortionImages, s.dxy);
  make(o.makeDistortionImages, s.dyx);
  make(o.makeDistortionImages, s.dyy);
  make(o.makeStrainImages, s.exx);
  make(o.makeStrainImages, s.exy);
  make(o.makeStrainImages, s.eyy);
  make(o.makeRotationImage, s.rotation);
  make(o.makePrincipalStrainImages, s.e1);
  make(o.makePrincipalStrainImages, s.e2);
  make(o.makePrincipalAngleImage, s.angle);
  // The phases give the displacement in pixels along the pixel axes and its gradient G along
  // them. With the axes as the columns of A = (1 q·cos γ / 0 q·sin γ) in units of the pixel width
  // (q the aspect), the gradient per calibrated length is A G A⁻¹; on a right-angled image
  // ∂ux/∂Y = ∂ux/∂y / aspect, ∂uy/∂X = ∂uy/∂x · aspect.
  const double sinGamma = std::sqrt(1 - cosGamma * cosGamma);
  const bool oblique = cosGamma != 0;
  const auto kappa = static_cast<float>(-1.0 / det / (2.0 * kPi));
  const auto a = static_cast<float>(f1x), b = static_cast<float>(f1y);
  const auto c = static_cast<float>(f2x), d = static_cast<float>(f2y);
  const auto toY = static_cast<float>(1.0 / (pixelAspect * sinGamma));
  const auto toX = static_cast<float>(pixelAspect * sinGamma);
  const auto qCos = static_cast<float>(pixelAspect * cosGamma);
  const auto cot = static_cast<float>(cosGamma / sinGamma);
  const auto qCosCot = static_cast<float>(pixelAspect * cosGamma * cosGamma / sinGamma);
  ForEachRowOfGradients(p1, p2, nx, ny, [&](long y, const TRowGradients& g) {
    const float *x1 = g.p1x, *y1 = g.p1y, *x2 = g.p2x, *y2 = g.p2y;
    for (long x = 0; x < nx; ++x) {
      const auto i = static_cast<std::size_t>(y * nx + x);
      // The gradient of the displacement solved from both reflections: the same combination of g
      // components as for ux, applied to phase steps instead of phases.
      float gxx = kappa * (d * x1[x] - b * x2[x]);
      float gxy = kappa * (d * y1[x] - b * y2[x]) * toY;
      const float gyx = kappa * (a * x2[x] - c * x1[x]);
      float gyy = kappa * (a * y2[x] - c * y1[x]);
      if (oblique) {
        // The original diagonal values are saved because gxx is overwritten before the shear term
        // needs them.
        const float xx = gxx, yy = gyy;
        gxx = xx + qCos * gyx;
        gxy += cot * (yy - xx) - qCosCot * gyx;
        gyy = yy - qCos * gyx;
      }
      // Distortion includes the undistorted lattice as the identity: without strain the four maps
      // hold 1, 0, 0 and 1. The strains below take the 1 off again.
      const float dxx = 1.0f + gxx;
      const float dxy = gxy;
      const float dyx = gyx * toX;
      const float dyy = 1.0f + gyy;
      if (o.makeDistortionImages) {
        s.dxx[i] = dxx;
        s.dxy[i] = dxy;
        s.dyx[i] = dyx;
        s.dyy[i] = dyy;
      }
      const float exx = dxx - 1.0f;
      const float eyy = dyy - 1.0f;
      const float exy = 0.5f * (dxy + dyx);
      if (o.makeStrainImages) {
        s.exx[i] = exx;
        s.exy[i] = exy;
        s.eyy[i] = eyy;
      }
      // The antisymmetric half of the gradient, in radians for small angles; the symmetric half is
      // the shear strain exy.
      if (o.makeRotationImage) s.rotation[i] = 0.5f * (dxy - dyx);
      // atan2 copes with equal normal strains: exx = eyy with a positive shear gives π/4. The
      // result lies within -π/2 to π/2.
      if (o.makePrincipalAngleImage) s.angle[i] = 0.5f * std::atan2(2.0f * exy, exx - eyy);
      if (o.makePrincipalStrainImages) {
        const float m = 0.5f * (exx + eyy);
        // Mean plus and minus the radius of Mohr's circle, so e1 is the larger. For exx = 0.02,
        // eyy = 0 and exy = 0.01 the mean is 0.01 and the radius 0.0141, giving 0.0241 and
        // -0.0041.
        const float rho = 0.5f * std::sqrt((exx - eyy) * (exx - eyy) + 4.0f * exy * exy);
        s.e1[i] = m + rho;
        s.e2[i] = m - rho;
      }
    }
  });
  return s;
}

}  // namespace gpa
