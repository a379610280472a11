/*
 * Turns X-ray fits from a table of fixed-size records into electron scattering factors and sums
 * those over the atoms of a cell to give a reflection's amplitude. Prepare has to succeed before
 * Amplitude can give anything but zero: it stores the atoms in parallel arrays cut into runs, and
 * Amplitude calls MottBetheFactor once per run. The excitation error and the clipped Bragg line
 * stand apart from that sum and work from their arguments alone.
 */
#include "pattern/KinematicalAmplitudes.h"

#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace {
constexpr std::size_t kScatteringRecordSize = 90;
constexpr float kMottBethe = 0.023934f;  // m₀e²/(8π²ε₀h²) in Å for s² in 1/Å²
constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;
}  // namespace

std::optional<TXrayFit> ReadScatteringFactorRecord(const std::uint8_t* data, std::size_t size,
                                                   int Z) {
  if (!data || Z < 1) return std::nullopt;
  // Z counts from 1, so Z = 3 starts at byte 180. A last record cut short is still read as far as
  // it goes, and the field count below decides whether that was enough.
  const std::size_t start = static_cast<std::size_t>(Z - 1) * kScatteringRecordSize;
  if (start >= size) return std::nullopt;
  const std::size_t length = std::min(kScatteringRecordSize, size - start);
  // The extra zero byte ends the text when a record fills all 90 bytes. symbol has the same size,
  // so a record without a single blank still fits the %90s field.
  char line[kScatteringRecordSize + 1] = {};
  std::memcpy(line, data + start, length);
  char symbol[kScatteringRecordSize + 1] = {};
  TXrayFit fit;
  const int read = platform::ScanText(line, "%90s %f %f %f %f %f %f %f %f %f", symbol, &fit.a[0], &fit.b[0], &fit.a[1],
                                      &fit.b[1], &fit.a[2], &fit.b[2], &fit.a[3], &fit.b[3], &fit.c);
  // The symbol counts as a field too: 1 + 9 numbers.
  if (read != 10) return std::nullopt;
  for (int i = 0; i < 4; ++i)
    if (!std::isfinite(fit.a[i]) || !std::isfinite(fit.b[i])) return std::nullopt;
  if (!std::isfinite(fit.c)) return std::nullopt;
  return fit;
}

float MottBetheFactor(const TXrayFit& p, float g2, int Z, float B) {
  // The general form divides by s², so g² = 0 has to take the limit; the damping is exp(0) = 1
  // there and drops out.
  if (g2 == 0)
    return kMottBethe * (p.a[0] * p.b[0] + p.a[1] * p.b[1] + p.a[2] * p.b[2] + p.a[3] * p.b[3]);
  const float s2 = g2 / 4;
  const float fx = p.a[0] * std::exp(-p.b[0] * s2) + p.a[1] * std::exp(-p.b[1] * s2) +
                   p.a[2] * std::exp(-p.b[2] * s2) + p.a[3] * std::exp(-p.b[3] * s2) + p.c;
  return kMottBethe * (static_cast<float>(Z) - fx) / s2 * std::exp(-B * s2);
}

float ExcitationError(float x, float y, float z, float wavelength) {
  return 0.5f * wavelength * (x * x + y * y) - z;
}

bool TStructureFactorSites::Prepare(const std::vector<TScatteringSite>& sites,
                                    const std::function<std::optional<TXrayFit>(int Z)>& fitOf,
                                    int* missingZ) {
  mX.clear(), mY.clear(), mZ.clear(), mOccupancy.clear(), mRuns.clear();
  for (std::size_t i = 0; i < sites.size(); ++i) {
    const TScatteringSite& s = sites[i];
    // Only neighbours are compared: sites with Z = 14, 14, 8, 14 and equal B give three runs, the
    // third copying the fit of the first without asking fitOf again.
    if (mRuns.empty() || mRuns.back().Z != s.Z || mRuns.back().B != s.B) {
      TRun run;
      run.begin = i;
      run.Z = s.Z;
      run.B = s.B;
      // Fits by element: a run of an element met before reuses its fit.
      const auto same = std::find_if(mRuns.begin(), mRuns.end(),
                                     [&](const TRun& r) { return r.Z == s.Z; });
      if (same != mRuns.end()) {
        run.fit = same->fit;
      } else {
        const auto fit = fitOf(s.Z);
        if (!fit) {
          if (missingZ) *missingZ = s.Z;
          // Sites before the failing one are already stored, so everything is cleared together and
          // a later Amplitude sums nothing and returns 0.
          mX.clear(), mY.clear(), mZ.clear(), mOccupancy.clear(), mRuns.clear();
          return false;
        }
        run.fit = *fit;
      }
      mRuns.push_back(run);
    }
    mRuns.back().end = i + 1;
    mX.push_back(s.x), mY.push_back(s.y), mZ.push_back(s.z);
    mOccupancy.push_back(s.occupancy);
  }
  return true;
}

float TStructureFactorSites::Amplitude(int h, int k, int l, float g2) const {
  const float fh = static_cast<float>(h), fk = static_cast<float>(k), fl = static_cast<float>(l);
  const float* x = mX.data();
  const float* y = mY.data();
  const float* z = mZ.data();
  const float* q = mOccupancy.data();
  float re = 0, im = 0;
  for (const TRun& run : mRuns) {
    float c = 0, s = 0;
    for (std::size_t i = run.begin; i < run.end; ++i) {
      // The phase's whole turns are dropped before the sine and cosine, so large indices keep
      // the single-precision phase as fine as small ones.
      float t = fh * x[i] + fk * y[i] + fl * z[i];
      // The cast truncates toward zero, so 7.25 becomes 0.25 and −7.25 becomes −0.25; sine and
      // cosine are the same as for the full phase.
      t -= static_cast<float>(static_cast<long>(t));
      const float phi = kTwoPi * t;
      c += q[i] * std::cos(phi);
      s += q[i] * std::sin(phi);
    }
    const float f = MottBetheFactor(run.fit, g2, run.Z, run.B);
    re += f * c;
    im += f * s;
  }
  return std::sqrt(re * re + im * im);
}

bool ClipBraggLine(float x, float y, float z, float g2, float radius, float wavelength,
                   TBraggLine& line, float verticalBelow) {
  const float r2 = radius * radius;
  // Solving the line for Y divides by y, so a nearly vertical line is solved for X further down
  // instead.
  if (std::fabs(y) > verticalBelow) {
    const float m = -x / y;
    const float b = (2 * z / wavelength - g2) / (2 * y);
    const float A = m * m + 1, B = 2 * m * b;
    // Putting Y = m·X + b into X² + Y² = r² gives A·X² + B·X + b² − r² = 0. With m = 0, b = 3 and
    // r = 5, D is 64 and the ends are X = −4 and 4. A line that only touches the circle has D = 0
    // and counts as a miss.
    const float D = B * B - 4 * A * (b * b - r2);
    if (!(D > 0)) return false;
    line.vertical = false;
    line.m = m;
    line.b = b;
    line.x1 = (-B - std::sqrt(D)) / (2 * A);
    line.x2 = (-B + std::sqrt(D)) / (2 * A);
    return true;
  }
  if (x == 0) return false;  // the beam itself: no line
  const float x0 = (2 * z / wavelength - g2) / (2 * x);
  if (!(r2 - x0 * x0 > 0)) return false;
  line.vertical = true;
  line.x0 = x0;
  line.t = std::sqrt(r2 - x0 * x0);
  return true;
}
