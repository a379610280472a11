#include "propagation/PotentialReconstruction.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "propagation/TPotentialReconstructionRecord.h"
#include "app/StopRequests.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>

namespace {

using cf = std::complex<float>;
constexpr double kPi = 3.14159265358979323846;
// Below this modulus a grating value or a derivative counts as 0: its reciprocal and its step
// are taken as 0 instead of infinite.
constexpr float kTiny = 1e-12f;

long Near(double x) { return std::lround(x); }

cf Reciprocal(cf m) { return std::norm(m) < kTiny * kTiny ? cf(0, 0) : cf(1, 0) / m; }

// The wave multiplied by the kernel in Fourier space: IFFT(FFT(x) · kernel), the backward
// transform unnormalised (the kernel carries 1/(W H)).
class TPropagator {
public:
  TPropagator(long w, long h) : mWork(w, h, kComplexArray) {}
  void Apply(std::vector<cf>& x, const std::vector<cf>& kernel) {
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

double Length2(const std::vector<cf>& v) {
  double s = 0;
  for (cf z : v) s += double(std::norm(z));
  return s;
}

// The image named and calibrated in Å with q Å per pixel.
std::unique_ptr<TImage> Calibrated(std::unique_ptr<TImage> image, const std::string& name, float q) {
  image->SetName(name);
  image->mCalibrationUnit = CalibrationUnit::kAngstrom;
  image->mXScale = image->mYScale = q;
  image->mPhysicalWidth = static_cast<float>(image->mWidth) * q;
  image->mPhysicalHeight = static_cast<float>(image->mHeight) * q;
  image->UpdateCalibrationUnitString();
  return image;
}

std::unique_ptr<TImage> RealImage(long w, long h, const std::vector<float>& values, const std::string& name, float q) {
  return Calibrated(std::make_unique<TImage>(w, h, values.data()), name, q);
}

std::unique_ptr<TImage> ComplexImage(long w, long h, const std::vector<cf>& values, const std::string& name, float q) {
  return Calibrated(std::make_unique<TImage>(w, h, values.data(), 90.0f, ImageDataType::kComplex32), name, q);
}

}  // namespace

float InteractionConstant(float wavelength) {
  const float l2 = wavelength * wavelength;
  return static_cast<float>(wavelength * 0.0208886 * std::sqrt(0.00058886579 / l2 + 1.0));
}

TPotentialReconstructionResult RunPotentialReconstruction(const TImage& exitWave,
                                                          const TPotentialReconstructionRecord& rec,
                                                          const TImage* startPotential,
                                                          const std::vector<TPotentialPeak>& peaks,
                                                          const std::function<void(const TImage&)>& currentPotential, std::stop_token runStop) {
  TPotentialReconstructionResult result;
  const long W = exitWave.mData->mWidth, H = exitWave.mData->mHeight;
  if (!exitWave.mData->mIsComplex || W < 1 || H < 1) {
    result.error = "The potential is reconstructed from a complex exit wave.";
    return result;
  }
  if (!(rec.calibration > 1e-5f) || !(rec.sliceThickness >= 0.0001f) || !(rec.voltage > 0)) {
    result.error = "The calibration, the slice thickness and the voltage must be greater than 0.";
    return result;
  }
  const bool showPotential = rec.showPotential && currentPotential;
  Report("\n *** Starting Potential Reconstruction ***\n");
  Report("\n Press 'Apple' + '.'  (AppleKey plus Period) to cancel at any time\n");
  const float Q = rec.calibration;
  const double V = rec.voltage;
  const float lambda = static_cast<float>(12.263652 / std::sqrt(1000.0 * V * (1.0 + 0.0009785025 * V)));
  const float sigma = InteractionConstant(lambda);
  const float dz = rec.sliceThickness;
  const float sdz = sigma * dz;
  const long nMin = Near(rec.minThickness / dz), nMax = Near(rec.maxThickness / dz);
  const float dkx2 = (1.0f / (Q * static_cast<float>(W))) * (1.0f / (Q * static_cast<float>(W)));
  const float dky2 = (1.0f / (Q * static_cast<float>(H))) * (1.0f / (Q * static_cast<float>(H)));
  const float gN = static_cast<float>(W) * (1.0f / (Q * static_cast<float>(W))) * 0.5f;
  const float gMax = std::min(rec.maxResolution, gN);
  const float gMax2 = gMax * gMax;
  const std::size_t count = static_cast<std::size_t>(W * H);

  Report("Allocating all needed arrays...\n");
  const cf* psiData = reinterpret_cast<const cf*>(exitWave.mData->mData);
  const std::vector<cf> psi(psiData, psiData + count);
  std::vector<cf> P(count), B(count), L(count), M(count), J(count), O(count), N(count), o(count), Mbest(count);
  std::vector<cf> u(count), h(count), v(count);
  std::vector<float> g(count);
  TPropagator propagator(W, H);

  Report("Calculating aperture...\n");
  Report("Calculating propagator...\n");
  const double norm = 1.0 / static_cast<double>(W * H);
  for (long r = 0; r < H; ++r) {
    const long l = r <= H - 1 - H / 2 ? r : r - H;
    for (long c = 0; c < W; ++c) {
      const long k = c <= W - 1 - W / 2 ? c : c - W;
      const float g2 = dky2 * static_cast<float>(l * l) + dkx2 * static_cast<float>(k * k);
      cf p(0, 0);
      if (g2 < gMax2) {
        const double phi = static_cast<float>(-kPi * lambda * dz * g2);
        p = cf(static_cast<float>(std::cos(phi) * norm), static_cast<float>(std::sin(phi) * norm));
      }
      P[static_cast<std::size_t>(c + r * W)] = p;
      B[static_cast<std::size_t>(c + r * W)] = std::conj(p);
    }
  }

  // Usable peaks lie more than 5 pixels inside every edge.
  std::vector<TPotentialPeak> usable;
  if (rec.usePeaks)
    for (const TPotentialPeak& p : peaks) {
      const long x = Near(p.x), y = Near(p.y);
      if (x > 5 && x < W - 5 && y > 5 && y < H - 5) usable.push_back(p);
    }
  std::vector<float> table(5 * usable.size(), 0.0f);
  const long rows = std::max<long>(0, nMax - nMin + 1);
  const long columns = std::max<long>(1, rec.maxIterations);
  std::vector<float> progress;
  if (rec.showProgress) progress.assign(static_cast<std::size_t>(columns * std::max<long>(1, rows)), 0.0f);

  Report("Setting up initial potential...\n");
  std::vector<float> current(count, 0.0f);  // the potential shown [V]
  const auto startFromPhase = [&](long n) {
    for (std::size_t e = 0; e < count; ++e) {
      const float r = std::max(0.0f, std::arg(psi[e])) / (static_cast<float>(n) * dz);
      current[e] = r / sigma;
      L[e] = std::polar(1.0f, r * dz);
    }
  };
  if (rec.startPotential == kPotentialFromImage) {
    if (startPotential == nullptr) {
      Report("Failed to load the requested potential\n");
      result.error = "Failed to load the requested potential";
      return result;
    }
    if (startPotential->mData->mWidth != W || startPotential->mData->mHeight != H || startPotential->mData->mIsComplex) {
      result.error = "The starting potential must be a real image of the exit wave's size.";
      Report(result.error + "\n");
      return result;
    }
    for (std::size_t e = 0; e < count; ++e) {
      current[e] = startPotential->mData->mData[e];
      L[e] = std::polar(1.0f, current[e] * sdz);
    }
  } else if (rec.startPotential == kPotentialFromPhase) {
    startFromPhase(std::max<long>(1, nMin));
  } else {
    std::fill(L.begin(), L.end(), cf(1, 0));
  }
  const auto show = [&] {
    if (showPotential) currentPotential(*RealImage(W, H, current, "Current Potential", Q));
  };
  std::vector<float> kept = current;
  show();
  ProcessEvents();

  const bool selected[3] = {rec.useExitWave, rec.usePlaneWave, rec.usePhaseObject};
  const float weightOf[3] = {rec.weightExitWave, rec.weightPlaneWave, rec.weightPhaseObject};
  const char* names[3] = {"Comparing Calc. vs Exp ", "Comparing With Plane Wave ", "Testing Phase Object "};
  const int c = int(selected[0]) + int(selected[1]) + int(selected[2]);
  if (c == 0) {
    result.error = "One of the optimization Criteria must be selected";
    return result;
  }
  // The criterion of switch s in method 2: the first selected, then 2 when selected, else 3.
  const auto criterionOf = [&](int s) {
    if (s == 0) return selected[0] ? 0 : (selected[1] ? 1 : 2);
    if (s == 1) return selected[1] ? 1 : 2;
    return 2;
  };
  long largestIteration = 0;

  for (long n = nMin; n <= nMax; ++n) {
    if (n < 1) continue;
    if (rec.startPotential == kPotentialFromPhase) {
      startFromPhase(n);
      kept = current;
      show();
    }
    M = L;
    for (std::size_t e = 0; e < count; ++e) J[e] = Reciprocal(M[e]);
    float a = rec.overallWeight;
    long i = 0;
    int kInc = 0, kStep = 0, kSw = 0;
    bool halved10 = false, halved1 = false;
    double dChi = 100;
    float chi = 1e10f, chiPrev = chi;
    float w[3] = {0, 0, 0};
    const auto setSingle = [&](int s) {
      const int crit = criterionOf(s);
      for (int j = 0; j < 3; ++j) w[j] = j == crit ? weightOf[j] : 0.0f;
      return crit;
    };
    if (rec.maxIterations > 0 && rec.minChange < 100) {
      for (;;) {
        {
          char text[64];
          std::snprintf(text, sizeof text, "Iteration # %ld ... ", i + 1);
          Report(text);
        }
        ProcessEvents();
        bool aborted = false, stopped = false;
        const auto checkAbort = [&] {
          if (runStop.stop_requested() && !aborted) {
            Report("\nCanceled.. Will Finish the Iteration\n");
            aborted = true;
          }
        };
        checkAbort();
        if (rec.method == kOneCriterionInTurn) {
          if (kStep % std::max<int>(1, rec.conjugateSteps) != 0) {
            ++kStep;
          } else {
            Report(names[setSingle(kSw % c)]);
            ++kSw;
            ++kStep;
          }
        } else {
          for (int j = 0; j < 3; ++j) w[j] = selected[j] ? weightOf[j] : 0.0f;
        }

        std::fill(O.begin(), O.end(), cf(1, 0));
        N = psi;
        std::fill(o.begin(), o.end(), cf(1, 0));
        for (long j = 1; j <= n; ++j) {
          if (j == n) o = O;
          for (std::size_t e = 0; e < count; ++e) O[e] *= M[e];
          propagator.Apply(O, P);
          if (rec.usePlaneWave) {
            propagator.Apply(N, B);
            for (std::size_t e = 0; e < count; ++e) N[e] *= J[e];
          }
          ProcessEvents();
          checkAbort();
        }

        if (!aborted) {
          double e1 = 0, e2 = 0, e3 = 0;
          if (selected[0] || w[0] != 0) {
            for (std::size_t e = 0; e < count; ++e) u[e] = O[e] - psi[e];
            e1 = Length2(u);
          }
          if (selected[1] || w[1] != 0) {
            for (std::size_t e = 0; e < count; ++e) h[e] = N[e] - cf(1, 0);
            e2 = Length2(h);
          }
          if (selected[2] || w[2] != 0) {
            for (std::size_t e = 0; e < count; ++e) {
              g[e] = std::norm(M[e]) - 1.0f;
              e3 += double(g[e]) * g[e];
            }
          }
          chi = static_cast<float>(double(w[2]) * e3 + double(w[1]) * e2 + double(w[0]) * e1);
          if (i == 0) {
            Report(platform::FormatText(" Chisq2 = %.2f", chi));
          } else {
            dChi = (double(chi) - chiPrev) * 100.0 / chiPrev;
            Report(platform::FormatText(" Chisq2 = %.2f  dChiSq = %.2f Perc.", chi, dChi));
          }

          if (i == 0) {
            Mbest = M;
            Report("\n");
            chiPrev = chi;
          } else if (dChi > 0) {
            ++kInc;
            Report("\n");
            const int m = kInc % 5;
            if (m == 2) a /= 2;
            if (rec.method != kOneCriterionInTurn) {
              if (m == 2) a /= 2;
              if (m == 0) {
                char text[120];
                std::snprintf(text, sizeof text, "\n *** ChiSq has increased %d consecutive times. Stopping *** \n", kInc);
                Report(text);
                stopped = true;
              }
            } else if (m == 0 && kInc == 5 * c) {
              char text[120];
              std::snprintf(text, sizeof text, "\n *** ChiSq has increased %d consecutive times. Stopping *** \n", kInc);
              Report(text);
              stopped = true;
            } else if (m == 0) {
              char text[120];
              std::snprintf(text, sizeof text,
                            "\n *** ChiSq has increased %d consecutive times. Swiching Criteria *** \n", kInc);
              Report(text);
              setSingle(kSw % c);
              kStep = 0;
            }
            M = Mbest;
            for (std::size_t e = 0; e < count; ++e) J[e] = Reciprocal(M[e]);
            dChi = 100;
          } else if (dChi < 0) {
            if (std::fabs(dChi) < 10 && !halved10) {
              a /= 2;
              halved10 = true;
            }
            if (std::fabs(dChi) < 1 && !halved1) {
              a /= 2;
              halved1 = true;
            }
            Mbest = M;
            for (std::size_t e = 0; e < count; ++e) current[e] = std::arg(M[e]) / sdz;
            if (showPotential) {
              show();
              const auto [lo, hi] = std::minmax_element(current.begin(), current.end());
              Report(platform::FormatText(" Pot: Max = %.2f, Min = %.2f\n", *hi, *lo));
            } else {
              Report("\n");
            }
            kInc = 0;
            chiPrev = chi;
          }

          ProcessEvents();
          if (!stopped && i < rec.maxIterations - 1) {
            const float nf = static_cast<float>(n);
            for (std::size_t e = 0; e < count; ++e) {
              cf num(0, 0), den(0, 0);
              if (w[0] != 0) {
                const cf t = nf * o[e];
                num += w[0] * u[e] * t;
                den += w[0] * t * t;
              }
              if (w[1] != 0) {
                const cf d = -nf * N[e] * Reciprocal(M[e]);
                num += w[1] * h[e] * d;
                den += w[1] * d * d;
              }
              if (w[2] != 0) {
                const cf cc = 2.0f * std::conj(M[e]);
                num += w[2] * g[e] * cc;
                den += w[2] * cc * cc;
              }
              v[e] = std::abs(den) < kTiny ? cf(0, 0) : num / den;
              M[e] -= a * v[e];
            }
            ProcessEvents();
            checkAbort();
            if (!rec.usePhaseObject)
              for (std::size_t e = 0; e < count; ++e) M[e] = std::polar(1.0f, std::max(0.0f, std::arg(M[e])));
            for (std::size_t e = 0; e < count; ++e) J[e] = Reciprocal(M[e]);
            ProcessEvents();
          }
        }

        for (std::size_t q = 0; q < usable.size(); ++q) {
          const long X = Near(usable[q].x), Y = Near(usable[q].y);
          double s = 0;
          for (long y = Y - 5; y < Y + 5; ++y)
            for (long x = X - 5; x < X + 5; ++x) {
              const std::size_t e = static_cast<std::size_t>(x + y * W);
              s += double(std::norm(psi[e] - O[e]));
            }
          float* row = &table[5 * q];
          if (row[3] > s || row[3] == 0) {
            row[0] = usable[q].x;
            row[1] = usable[q].y;
            row[2] = static_cast<float>(i);
            row[3] = static_cast<float>(s);
            row[4] = static_cast<float>(n);
          }
        }
        if (!progress.empty()) progress[static_cast<std::size_t>(i + (n - nMin) * columns)] = chi;
        largestIteration = std::max(largestIteration, i);
        if (i + 1 >= rec.maxIterations || chi <= 1 || aborted || stopped || std::fabs(dChi) <= rec.minChange) break;
        ++i;
      }
    }

    // The potential of the best grating found (the start when no iteration improved the fit).
    char name[64];
    std::snprintf(name, sizeof name, "Optimum Potential for %ld slices", n);
    result.potentials.push_back(RealImage(W, H, current, name, Q));
    if (rec.saveExitWaves) {
      std::snprintf(name, sizeof name, "Optimum EW_%ld", n);
      result.exitWaves.push_back(ComplexImage(W, H, O, name, Q));
    }
    current = kept;
    if (n < nMax) show();
  }

  Report("Finished !\n");
  if (rec.usePeaks && !usable.empty()) {
    result.peakTable = std::make_unique<TImage>(5, static_cast<long>(usable.size()), table.data());
    result.peakTable->SetName("Peak ChiSquare");
  }
  if (!progress.empty() && rows > 0) {
    numeric::Rect r{0, 0, static_cast<std::int32_t>(rows), static_cast<std::int32_t>(largestIteration + 1)};
    TArray all(columns, rows, kRealArray, progress.data());
    result.progress = std::make_unique<TImage>(all, &r);
    result.progress->SetName("Chi-Square Progress");
    result.progress->SetDisplayType(ImageDisplayMode::kLineGraphDisplay);
  }
  return result;
}
