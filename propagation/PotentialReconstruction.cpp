#include "propagation/PotentialReconstruction.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "numeric/ElectronConstants.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/TArray.h"
#include "propagation/TPotentialReconstructionRecord.h"
#include "app/StopRequests.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <span>
#include <string>
#include <vector>

namespace {

using cf = std::complex<float>;
constexpr double kPi = std::numbers::pi;
// Below this modulus a grating value or a derivative counts as 0: its reciprocal and its step
// are taken as 0 instead of infinite.
constexpr float kTiny = 1e-12f;
// The image-sized arrays of a run: the propagator's, thirteen complex and three real ones.
constexpr long kRunArrays = 1 + 13 + 3;
// A fit whose misfit per pixel and unit of weight is this small matches waves of modulus about 1
// to about 1e-5 in every pixel, near what single precision holds after a few slices.
constexpr double kConvergedMisfitPerPixel = 1e-10;

long Near(double x) { return std::lround(x); }

cf Reciprocal(cf m) { return std::norm(m) < kTiny * kTiny ? cf(0, 0) : cf(1, 0) / m; }

// The wave multiplied by the kernel in Fourier space: IFFT(FFT(x) · kernel), the backward
// transform unnormalised (the kernel carries 1/(W H)).
class TPropagator {
public:
  // Works in the w × h complex block given.
  TPropagator(float* block, long w, long h) : mWork(TArray::Borrowing(block, w, h, true)) {}
  void Apply(std::span<cf> x, std::span<const cf> kernel) {
    cf* a = reinterpret_cast<cf*>(mWork.mData);
    std::copy(x.begin(), x.end(), a);
    mWork.FFT();
    for (std::size_t e = 0; e < x.size(); ++e) a[e] *= kernel[e];
    mWork.IFFT(true, false);
    std::copy(a, a + x.size(), x.begin());
  }

private:
  TArray mWork;
};

double Length2(std::span<const cf> v) {
  double s = 0;
  for (cf z : v) s += double(std::norm(z));
  return s;
}

// The image named and calibrated in Å with q Å per pixel.
std::unique_ptr<TImage> Calibrated(std::unique_ptr<TImage> image, const std::string& name, float q) {
  image->SetName(name);
  image->mCalibrationUnit = CalibrationUnit::kAngstrom;
  image->mXScale = image->mYScale = q;
  image->UpdateCalibrationUnitString();
  return image;
}

std::unique_ptr<TImage> RealImage(long w, long h, std::span<const float> values, const std::string& name, float q) {
  return Calibrated(std::make_unique<TImage>(w, h, values.data()), name, q);
}

std::unique_ptr<TImage> ComplexImage(long w, long h, std::span<const cf> values, const std::string& name, float q) {
  return Calibrated(std::make_unique<TImage>(w, h, values.data(), 90.0f, ImageDataType::kComplex32), name, q);
}

// What a run works with: the wave and the record's constants, the Fresnel propagators forward
// (P) and back (B), the start grating L and its potential, the fit's arrays (grating M, its
// reciprocal J, forward wave O and the wave o entering the last slice, the back-propagated wave
// N, the best grating, the misfits u, h, g and the step v), the usable peaks and the misfit
// records. The image-sized arrays lie in one block kept between runs of one size, cleared at the
// start of each run.
struct TReconstructionRun {
  TReconstructionRun(const TImage& exitWave, const TPotentialReconstructionRecord& record, std::stop_token stop);

  const TPotentialReconstructionRecord& rec;
  std::stop_token runStop;
  long W, H;
  std::size_t count;
  float Q = 0, lambda = 0, sigma = 0, dz = 0, sdz = 0;
  long nMin = 0, nMax = 0;
  long slot;  // floats per complex array, rounded up to a 64-byte line
  numeric::TKeptWorkspace block;
  std::span<cf> psi;
  std::span<cf> P, B, L, M, J, O, N, o, Mbest, u, h, v;
  std::span<float> g;
  TPropagator propagator;
  std::vector<TPotentialPeak> usable;
  std::vector<float> table;  // (x, y, iteration, misfit, slices) per usable peak
  long rows = 0, columns = 1;
  std::vector<float> progress;  // the misfit of iteration i of slice count n at i + (n − nMin) columns
  std::span<float> current;     // the potential shown [V]
  std::span<float> kept;
  std::function<void()> show;
  bool selected[3];
  float weightOf[3];
  int criteria = 0;
  long largestIteration = 0;
};

TReconstructionRun::TReconstructionRun(const TImage& exitWave, const TPotentialReconstructionRecord& record,
                                       std::stop_token stop)
    : rec(record), runStop(std::move(stop)), W(exitWave.mData->mWidth), H(exitWave.mData->mHeight),
      count(static_cast<std::size_t>(W * H)), slot((2 * W * H + 15) / 16 * 16),
      block("potential reconstruction", kRunArrays * slot), propagator(block.get(), W, H),
      selected{record.useExitWave, record.usePlaneWave, record.usePhaseObject},
      weightOf{record.weightExitWave, record.weightPlaneWave, record.weightPhaseObject} {
  // Slot 0 is the propagator's, which every use fills first.
  std::fill_n(block.get() + slot, (kRunArrays - 1) * slot, 0.0f);
  long k = 1;
  for (std::span<cf>* a : {&psi, &P, &B, &L, &M, &J, &O, &N, &o, &Mbest, &u, &h, &v})
    *a = std::span<cf>(reinterpret_cast<cf*>(block.get() + k++ * slot), count);
  for (std::span<float>* a : {&g, &current, &kept}) *a = std::span<float>(block.get() + k++ * slot, count);
}

// The state of the fit of one slice count: relaxation factor a, iteration i, the counts of rising
// misfits, of steps and of switches of criterion, the misfit and its change [%], the weights of
// the three criteria now, and whether a stop was asked or the fit ended.
struct TFitState {
  float a = 0;
  long i = 0;
  int kInc = 0, kStep = 0, kSw = 0;
  bool halved10 = false, halved1 = false;
  double dChi = 100;
  float chi = 1e10f, chiPrev = chi;
  float w[3] = {0, 0, 0};
  bool aborted = false, stopped = false;
  // The falls of the misfit in the last accepted steps at one relaxation factor, the newest
  // last, and how many of them are known (none at the start, after a rise and after the factor
  // changed).
  std::array<double, 4> falls{};
  std::size_t fallsKnown = 0;
  void ForgetFalls() { fallsKnown = 0; }
  void AddFall(double fall) {
    std::shift_left(falls.begin(), falls.end(), 1);
    falls.back() = fall;
    fallsKnown = std::min(fallsKnown + 1, falls.size());
  }
};

// Whether the misfit has no more than minChange % of itself left to lose. Falling from step to
// step by the ratio q < 1, the fit would still lose fall · q / (1 − q) after its last fall if it
// went on; a fall that does not slow down is not converged. One step's change alone says little
// once the relaxation is small: it is then small while the fit is still far from its end. The
// ratio is taken over the last two falls against the two before them: the ratio of one fall to
// the one before follows the rounding of the sums, which the size of the area and the Fourier
// plans change, and one unlucky pair would end a fit far from its end.
bool MisfitConverged(const TFitState& f, float minChange) {
  if (f.fallsKnown < f.falls.size()) return false;
  const double earlier = f.falls[0] + f.falls[1], later = f.falls[2] + f.falls[3];
  if (!(earlier > 0 && later > 0 && later < earlier)) return false;
  const double q = std::sqrt(later / earlier);
  return f.falls[3] * q / (1 - q) <= double(minChange) / 100 * f.chi;
}

// Why the wave and the record cannot be fitted; empty when they can.
std::string InputError(const TImage& exitWave, const TPotentialReconstructionRecord& rec) {
  const long W = exitWave.mData->mWidth, H = exitWave.mData->mHeight;
  if (!exitWave.mData->mIsComplex || W < 1 || H < 1) return "The potential is reconstructed from a complex exit wave.";
  if (!(rec.calibration > 1e-5f) || !(rec.sliceThickness >= 0.0001f) || !(rec.voltage > 0))
    return "The calibration, the slice thickness and the voltage must be greater than 0.";
  return PotentialSliceCountError(rec.minThickness, rec.maxThickness, rec.sliceThickness);
}

// The Fresnel propagator over Δz, P(g) = e^{−iπλΔz g²}/(W H) inside the aperture g < gMax (the
// smaller of the record's resolution and Nyquist), 0 outside; B its conjugate.
void FresnelPropagators(TReconstructionRun& r) {
  const long W = r.W, H = r.H;
  const float Q = r.Q;
  const float dkx2 = (1.0f / (Q * static_cast<float>(W))) * (1.0f / (Q * static_cast<float>(W)));
  const float dky2 = (1.0f / (Q * static_cast<float>(H))) * (1.0f / (Q * static_cast<float>(H)));
  const float gN = static_cast<float>(W) * (1.0f / (Q * static_cast<float>(W))) * 0.5f;
  const float gMax = std::min(r.rec.maxResolution, gN);
  const float gMax2 = gMax * gMax;
  const double norm = 1.0 / static_cast<double>(W * H);
  for (long row = 0; row < H; ++row) {
    const long l = row <= H - 1 - H / 2 ? row : row - H;
    for (long c = 0; c < W; ++c) {
      const long k = c <= W - 1 - W / 2 ? c : c - W;
      const float g2 = dky2 * static_cast<float>(l * l) + dkx2 * static_cast<float>(k * k);
      cf p(0, 0);
      if (g2 < gMax2) {
        const double phi = static_cast<float>(-kPi * r.lambda * r.dz * g2);
        p = cf(static_cast<float>(std::cos(phi) * norm), static_cast<float>(std::sin(phi) * norm));
      }
      r.P[static_cast<std::size_t>(c + row * W)] = p;
      r.B[static_cast<std::size_t>(c + row * W)] = std::conj(p);
    }
  }
}

// The start grating of n slices from the wave's phase: φ = max(0, arg ψ)/n per slice.
void StartFromPhase(TReconstructionRun& r, long n) {
  for (std::size_t e = 0; e < r.count; ++e) {
    const float ph = std::max(0.0f, std::arg(r.psi[e])) / (static_cast<float>(n) * r.dz);
    r.current[e] = ph / r.sigma;
    r.L[e] = std::polar(1.0f, ph * r.dz);
  }
}

// The start grating L and its potential: from the given potential, from the wave's phase, or
// flat (L = 1, potential 0). An error text when the given potential is missing or unfit.
std::string StartingGrating(TReconstructionRun& r, const TImage* startPotential) {
  if (r.rec.startPotential == kPotentialFromImage) {
    if (startPotential == nullptr) {
      Report("Failed to load the requested potential\n");
      return "Failed to load the requested potential";
    }
    if (startPotential->mData->mWidth != r.W || startPotential->mData->mHeight != r.H ||
        startPotential->mData->mIsComplex) {
      std::string error = "The starting potential must be a real image of the exit wave's size.";
      Report(error + "\n");
      return error;
    }
    for (std::size_t e = 0; e < r.count; ++e) {
      r.current[e] = startPotential->mData->mData[e];
      r.L[e] = std::polar(1.0f, r.current[e] * r.sdz);
    }
  } else if (r.rec.startPotential == kPotentialFromPhase) {
    StartFromPhase(r, std::max<long>(1, r.nMin));
  } else {
    std::fill(r.L.begin(), r.L.end(), cf(1, 0));
  }
  return {};
}

void CheckStop(const TReconstructionRun& r, TFitState& f) {
  if (r.runStop.stop_requested() && !f.aborted) {
    Report("\nCanceled.. Will Finish the Iteration\n");
    f.aborted = true;
  }
}

// Only the criterion of switch s weighted (method 2): the first selected, then 2 when selected,
// else 3. Returns the criterion.
int SetSingleCriterion(const TReconstructionRun& r, TFitState& f, int s) {
  int crit = 2;
  if (s == 0)
    crit = r.selected[0] ? 0 : (r.selected[1] ? 1 : 2);
  else if (s == 1)
    crit = r.selected[1] ? 1 : 2;
  for (int j = 0; j < 3; ++j) f.w[j] = j == crit ? r.weightOf[j] : 0.0f;
  f.ForgetFalls();  // another misfit from here on
  return crit;
}

// The weights of this iteration: every selected criterion together, or one criterion in turn,
// switched every conjugateSteps iterations.
void ChooseWeights(const TReconstructionRun& r, TFitState& f) {
  static const char* const names[3] = {"Comparing Calc. vs Exp ", "Comparing With Plane Wave ", "Testing Phase Object "};
  if (r.rec.method == kOneCriterionInTurn) {
    if (f.kStep % std::max<int>(1, r.rec.conjugateSteps) != 0) {
      ++f.kStep;
    } else {
      Report(names[SetSingleCriterion(r, f, f.kSw % r.criteria)]);
      ++f.kSw;
      ++f.kStep;
    }
  } else {
    for (int j = 0; j < 3; ++j) f.w[j] = r.selected[j] ? r.weightOf[j] : 0.0f;
  }
}

// The plane wave carried through n slices of grating M (O, and o the wave entering the last
// slice) and, with the plane-wave criterion, the exit wave carried back through them (N).
void ForwardWaves(TReconstructionRun& r, TFitState& f, long n) {
  std::fill(r.O.begin(), r.O.end(), cf(1, 0));
  std::ranges::copy(r.psi, r.N.begin());
  std::fill(r.o.begin(), r.o.end(), cf(1, 0));
  for (long j = 1; j <= n; ++j) {
    if (j == n) std::ranges::copy(r.O, r.o.begin());
    for (std::size_t e = 0; e < r.count; ++e) r.O[e] *= r.M[e];
    r.propagator.Apply(r.O, r.P);
    if (r.rec.usePlaneWave) {
      r.propagator.Apply(r.N, r.B);
      for (std::size_t e = 0; e < r.count; ++e) r.N[e] *= r.J[e];
    }
    ProcessEvents();
    CheckStop(r, f);
  }
}

// The misfits of the criteria (u = O − ψ, h = N − 1, g = |M|² − 1) and their weighted sum of
// squares χ², reported with its change.
void Misfits(TReconstructionRun& r, TFitState& f) {
  double e1 = 0, e2 = 0, e3 = 0;
  if (r.selected[0] || f.w[0] != 0) {
    for (std::size_t e = 0; e < r.count; ++e) r.u[e] = r.O[e] - r.psi[e];
    e1 = Length2(r.u);
  }
  if (r.selected[1] || f.w[1] != 0) {
    for (std::size_t e = 0; e < r.count; ++e) r.h[e] = r.N[e] - cf(1, 0);
    e2 = Length2(r.h);
  }
  if (r.selected[2] || f.w[2] != 0) {
    for (std::size_t e = 0; e < r.count; ++e) {
      r.g[e] = std::norm(r.M[e]) - 1.0f;
      e3 += double(r.g[e]) * r.g[e];
    }
  }
  f.chi = static_cast<float>(double(f.w[2]) * e3 + double(f.w[1]) * e2 + double(f.w[0]) * e1);
  if (f.i == 0) {
    Report(platform::FormatText(" Chisq2 = %.2f", f.chi));
  } else {
    f.dChi = (double(f.chi) - f.chiPrev) * 100.0 / f.chiPrev;
    Report(platform::FormatText(" Chisq2 = %.2f  dChiSq = %.2f Perc.", f.chi, f.dChi));
  }
}

// The misfit judged: the first is kept; a rise goes back to the best grating, halves the
// relaxation and after five rises in a row ends the fit (or switches criterion, method 2); a fall
// keeps the grating as the best, its potential shown, and halves the relaxation once below 10 %
// and once below 1 %.
void JudgeMisfit(TReconstructionRun& r, TFitState& f) {
  const float a = f.a;
  if (f.i == 0) {
    std::ranges::copy(r.M, r.Mbest.begin());
    Report("\n");
    f.chiPrev = f.chi;
  } else if (f.dChi > 0) {
    f.ForgetFalls();
    ++f.kInc;
    Report("\n");
    const int m = f.kInc % 5;
    if (m == 2) f.a /= 2;
    if (r.rec.method != kOneCriterionInTurn) {
      if (m == 2) f.a /= 2;
      if (m == 0) {
        Report(platform::FormatText("\n *** ChiSq has increased %d consecutive times. Stopping *** \n", f.kInc));
        f.stopped = true;
      }
    } else if (m == 0 && f.kInc == 5 * r.criteria) {
      Report(platform::FormatText("\n *** ChiSq has increased %d consecutive times. Stopping *** \n", f.kInc));
      f.stopped = true;
    } else if (m == 0) {
      Report(platform::FormatText("\n *** ChiSq has increased %d consecutive times. Swiching Criteria *** \n", f.kInc));
      SetSingleCriterion(r, f, f.kSw % r.criteria);
      f.kStep = 0;
    }
    std::ranges::copy(r.Mbest, r.M.begin());
    for (std::size_t e = 0; e < r.count; ++e) r.J[e] = Reciprocal(r.M[e]);
    f.dChi = 100;
  } else if (f.dChi < 0) {
    if (std::fabs(f.dChi) < 10 && !f.halved10) {
      f.a /= 2;
      f.halved10 = true;
    }
    if (std::fabs(f.dChi) < 1 && !f.halved1) {
      f.a /= 2;
      f.halved1 = true;
    }
    f.AddFall(double(f.chiPrev) - f.chi);
    std::ranges::copy(r.M, r.Mbest.begin());
    for (std::size_t e = 0; e < r.count; ++e) r.current[e] = std::arg(r.M[e]) / r.sdz;
    if (r.show) {
      r.show();
      const auto [lo, hi] = std::minmax_element(r.current.begin(), r.current.end());
      Report(platform::FormatText(" Pot: Max = %.2f, Min = %.2f\n", *hi, *lo));
    } else {
      Report("\n");
    }
    f.kInc = 0;
    f.chiPrev = f.chi;
  }
  // A step of another size falls by another amount: the rate starts again.
  if (f.a != a) f.ForgetFalls();
}

// One Gauss-Newton step of every pixel's grating value, M −= a Σ w d̄ r / Σ w |d|² over the
// criteria's residuals r and derivatives d (the least-squares step of r ≈ d δM; for one criterion
// r / d); without the phase-object criterion the grating is then held to modulus 1 and a phase in
// [0, π]. The sums are of d̄ r and |d|², not of r d and d²: the derivatives of the exit wave and of
// the wave propagated back turn against each other by the phase the n slices give, and where that
// nears π/2 (a column of 110 V in five slices of 4 Å at 200 kV) d² of the one cancels that of the
// other, so that the step of d² grew without bound and the fit stalled short of the potential.
void GaussNewtonStep(TReconstructionRun& r, const TFitState& f, long n) {
  const float nf = static_cast<float>(n);
  const float* w = f.w;
  for (std::size_t e = 0; e < r.count; ++e) {
    cf num(0, 0);
    float den = 0;
    if (w[0] != 0) {
      const cf t = nf * r.o[e];
      num += w[0] * std::conj(t) * r.u[e];
      den += w[0] * std::norm(t);
    }
    if (w[1] != 0) {
      const cf d = -nf * r.N[e] * Reciprocal(r.M[e]);
      num += w[1] * std::conj(d) * r.h[e];
      den += w[1] * std::norm(d);
    }
    if (w[2] != 0) {
      const cf cc = 2.0f * std::conj(r.M[e]);
      num += w[2] * std::conj(cc) * r.g[e];
      den += w[2] * std::norm(cc);
    }
    r.v[e] = den < kTiny ? cf(0, 0) : num / den;
    r.M[e] -= f.a * r.v[e];
  }
}

// Each usable peak's misfit Σ|ψ − O|² over the 10 × 10 pixels about it; its row keeps the least.
void PeakMisfits(TReconstructionRun& r, long i, long n) {
  for (std::size_t q = 0; q < r.usable.size(); ++q) {
    const long X = Near(r.usable[q].x), Y = Near(r.usable[q].y);
    double s = 0;
    for (long y = Y - 5; y < Y + 5; ++y)
      for (long x = X - 5; x < X + 5; ++x) {
        const std::size_t e = static_cast<std::size_t>(x + y * r.W);
        s += double(std::norm(r.psi[e] - r.O[e]));
      }
    float* row = &r.table[5 * q];
    if (row[3] > s || row[3] == 0) {
      row[0] = r.usable[q].x;
      row[1] = r.usable[q].y;
      row[2] = static_cast<float>(i);
      row[3] = static_cast<float>(s);
      row[4] = static_cast<float>(n);
    }
  }
}

// The fit has ended: its misfit per pixel and unit of weight is as small as single precision can
// tell, it no longer changes, or it has no more than minChange % of itself left to lose. None of
// these depends on the size of the area or on the scale of the weights.
bool Converged(const TReconstructionRun& r, const TFitState& f) {
  const double weights = double(f.w[0]) + f.w[1] + f.w[2];
  if (weights > 0 && double(f.chi) / (static_cast<double>(r.count) * weights) <= kConvergedMisfitPerPixel) return true;
  if (f.i > 0 && f.dChi == 0) return true;
  return MisfitConverged(f, r.rec.minChange);
}

// The fit of n slices from the start grating, iteration by iteration, until the iterations run
// out, the fit has converged, a stop is asked or the misfit has risen too often.
void FitSliceCount(TReconstructionRun& r, long n) {
  const TPotentialReconstructionRecord& rec = r.rec;
  std::ranges::copy(r.L, r.M.begin());
  for (std::size_t e = 0; e < r.count; ++e) r.J[e] = Reciprocal(r.M[e]);
  TFitState f;
  f.a = rec.overallWeight;
  if (!(rec.maxIterations > 0 && rec.minChange < 100)) return;
  for (;;) {
    Report(platform::FormatText("Iteration # %ld ... ", f.i + 1));
    ProcessEvents();
    f.aborted = f.stopped = false;
    CheckStop(r, f);
    ChooseWeights(r, f);
    ForwardWaves(r, f, n);
    if (!f.aborted) {
      Misfits(r, f);
      JudgeMisfit(r, f);
      ProcessEvents();
      if (!f.stopped && f.i < rec.maxIterations - 1) {
        GaussNewtonStep(r, f, n);
        ProcessEvents();
        CheckStop(r, f);
        if (!rec.usePhaseObject)
          for (std::size_t e = 0; e < r.count; ++e) r.M[e] = std::polar(1.0f, std::max(0.0f, std::arg(r.M[e])));
        for (std::size_t e = 0; e < r.count; ++e) r.J[e] = Reciprocal(r.M[e]);
        ProcessEvents();
      }
    }
    PeakMisfits(r, f.i, n);
    if (!r.progress.empty()) r.progress[static_cast<std::size_t>(f.i + (n - r.nMin) * r.columns)] = f.chi;
    r.largestIteration = std::max(r.largestIteration, f.i);
    if (f.i + 1 >= rec.maxIterations || f.aborted || f.stopped || Converged(r, f)) break;
    ++f.i;
  }
}

}  // namespace

std::string PotentialSliceCountError(float minThickness, float maxThickness, float sliceThickness) {
  // The counts as the run takes them: the nearest whole numbers of slices.
  const double slices = std::round(double(maxThickness / sliceThickness));
  if (!(slices <= double(kMostPotentialSlices)))
    return platform::FormatText(
        "Estimated Slice thickness of %g Å makes %.0f slices of the Maximum thickness: at most %ld are propagated",
        double(sliceThickness), slices, kMostPotentialSlices);
  const double counts = slices - std::round(double(minThickness / sliceThickness)) + 1;
  if (counts > double(kMostPotentialSliceCounts))
    return platform::FormatText(
        "Estimated Slice thickness of %g Å makes %.0f slice counts from the Minimum to the Maximum thickness: at most "
        "%ld are fitted in one run",
        double(sliceThickness), counts, kMostPotentialSliceCounts);
  return {};
}

TPotentialReconstructionResult RunPotentialReconstruction(const TImage& exitWave,
                                                          const TPotentialReconstructionRecord& rec,
                                                          const TImage* startPotential,
                                                          const std::vector<TPotentialPeak>& peaks,
                                                          const std::function<void(const TImage&)>& currentPotential, std::stop_token runStop) {
  TPotentialReconstructionResult result;
  result.error = InputError(exitWave, rec);
  if (!result.error.empty()) return result;
  const bool showPotential = rec.showPotential && currentPotential;
  Report("\n *** Starting Potential Reconstruction ***\n");
  Report("\n Press 'Apple' + '.'  (AppleKey plus Period) to cancel at any time\n");
  TReconstructionRun r(exitWave, rec, std::move(runStop));
  r.Q = rec.calibration;
  r.lambda = static_cast<float>(ElectronWavelength(rec.voltage));
  r.sigma = static_cast<float>(InteractionConstant(r.lambda));
  r.dz = rec.sliceThickness;
  r.sdz = r.sigma * r.dz;
  r.nMin = Near(rec.minThickness / r.dz), r.nMax = Near(rec.maxThickness / r.dz);
  const long W = r.W, H = r.H;
  const std::size_t count = r.count;

  Report("Allocating all needed arrays...\n");
  const cf* psiData = reinterpret_cast<const cf*>(exitWave.mData->mData);
  std::copy_n(psiData, count, r.psi.begin());

  Report("Calculating aperture...\n");
  Report("Calculating propagator...\n");
  FresnelPropagators(r);

  // Usable peaks lie more than 5 pixels inside every edge.
  if (rec.usePeaks)
    for (const TPotentialPeak& p : peaks) {
      const long x = Near(p.x), y = Near(p.y);
      if (x > 5 && x < W - 5 && y > 5 && y < H - 5) r.usable.push_back(p);
    }
  r.table.assign(5 * r.usable.size(), 0.0f);
  r.rows = std::max<long>(0, r.nMax - r.nMin + 1);
  r.columns = std::max<long>(1, rec.maxIterations);
  if (rec.showProgress) r.progress.assign(static_cast<std::size_t>(r.columns * std::max<long>(1, r.rows)), 0.0f);

  Report("Setting up initial potential...\n");
  result.error = StartingGrating(r, startPotential);
  if (!result.error.empty()) return result;
  if (showPotential)
    r.show = [&] { currentPotential(*RealImage(W, H, r.current, "Current Potential", r.Q)); };
  const auto show = [&] {
    if (r.show) r.show();
  };
  std::ranges::copy(r.current, r.kept.begin());
  show();
  ProcessEvents();

  r.criteria = int(r.selected[0]) + int(r.selected[1]) + int(r.selected[2]);
  if (r.criteria == 0) {
    result.error = "One of the optimization Criteria must be selected";
    return result;
  }
  for (long n = r.nMin; n <= r.nMax; ++n) {
    if (n < 1) continue;
    if (rec.startPotential == kPotentialFromPhase) {
      StartFromPhase(r, n);
      std::ranges::copy(r.current, r.kept.begin());
      show();
    }
    FitSliceCount(r, n);
    // The potential of the best grating found (the start when no iteration improved the fit).
    result.potentials.push_back(RealImage(W, H, r.current, platform::FormatText("Optimum Potential for %ld slices", n), r.Q));
    if (rec.saveExitWaves) result.exitWaves.push_back(ComplexImage(W, H, r.O, platform::FormatText("Optimum EW_%ld", n), r.Q));
    std::ranges::copy(r.kept, r.current.begin());
    // A stop ends the run with the slice count it stopped: the counts after it are not fitted.
    if (r.runStop.stop_requested()) {
      if (n < r.nMax)
        Report(platform::FormatText("\nCanceled: the fits of %ld to %ld slices are not made\n", n + 1, r.nMax));
      break;
    }
    if (n < r.nMax) show();
  }

  Report("Finished !\n");
  if (rec.usePeaks && !r.usable.empty()) {
    result.peakTable = std::make_unique<TImage>(5, static_cast<long>(r.usable.size()), r.table.data());
    result.peakTable->SetName("Peak ChiSquare");
  }
  if (!r.progress.empty() && r.rows > 0) {
    numeric::Rect rect{0, 0, static_cast<std::int32_t>(r.rows), static_cast<std::int32_t>(r.largestIteration + 1)};
    TArray all(r.columns, r.rows, kRealArray, r.progress.data());
    result.progress = std::make_unique<TImage>(all, &rect);
    result.progress->SetName("Chi-Square Progress");
    result.progress->SetDisplayType(ImageDisplayMode::kLineGraphDisplay);
  }
  return result;
}
