/*
 * Turns the complex transform of an image into a defocus value by way of its radial profile.
 * FindAverageNoiseSpectrum reduces the transform to one squared median per ring, FindPeakPositions
 * collects the maxima of that profile in a CPeakList, and FindDefocus tries several runs of odd
 * ring indices on those peaks and keeps the most consistent one. SearchDefocus needs no peaks: it
 * correlates the whole profile with a computed transfer curve. DefocusSpread then measures how far
 * the peaks scatter about a given focus. Profile and peak positions count in samples, so the
 * frequency step has to travel with them.
 */
#include "ctf/DefocusFromRings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <numbers>
#include <string>
#include <vector>

#include "app/UserMessages.h"
#include "ctf/CPeakList.h"
#include "ctf/CTFRecord.h"
#include "ctf/DefocusPlot.h"
#include "ctf/FocusSettings.h"
#include "numeric/ElectronConstants.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/Rounding.h"
#include "platform/FormatText.h"

namespace {

// Frequencies in 1/Å. Samples outside 0.04 ≤ q < 0.6 are cleared; inside the band a sample below
// the noise floor is cleared only above 0.1, so weak inner rings stay in the profile.
constexpr float kBandLow = 0.04f;
constexpr float kBandHigh = 0.6f;
constexpr float kFloorLimit = 0.1f;

// The ring of the element in column x, row y of a width × height transform, in steps of the
// horizontal frequency: rows scaled by width/height, so the rings are circles of frequency.
long RingOf(long x, long y, long width, long height) {
  // Past the middle, Fourier order holds the negative frequencies. In an 8 × 4 transform row 3 is
  // ky = −1, which scales to fy = −2, so its column 0 falls in ring 2.
  const long kx = x <= width / 2 ? x : x - width;
  const long ky = y <= height / 2 ? y : y - height;
  const float fy = static_cast<float>(ky) * static_cast<float>(width) / static_cast<float>(height);
  return numeric::near(std::sqrt(static_cast<float>(kx * kx) + fy * fy));
}

// Median of the positive moduli of each ring below half the width, over the upper half rows.
bool RingMedians(float* spectrum, long width, long height, std::vector<float>& median) {
  // The transform of a real image has equal moduli at opposite frequencies, so the first half of
  // the rows is enough for the medians. A transform of one row still gets that row counted.
  const long half = width / 2;
  const long rows = std::max(height / 2, 1L);
  constexpr long kRowsPerBlock = 32;
  const long blocks = numeric::BlockCount(rows, kRowsPerBlock);
  // The ring of row y's element x, or −1 where it takes no part (beyond the rings, or no modulus).
  const auto ringOf = [&](long x, long y, float modulus) {
    // The counting pass and the placing pass share this test, so each value has a place reserved
    // for it. A NaN modulus fails the comparison and is left out like a zero one.
    const long r = RingOf(x, y, width, height);
    return (r < half && modulus > 0) ? r : -1;
  };
  try {
    // Moduli in place; each block of rows counts its members of every ring.
    std::vector<long> counts(static_cast<std::size_t>(blocks * half), 0);
    // Each block writes only to its own stretch of half counters, so the blocks can run side by
    // side without a lock.
    numeric::ForEachBlock(rows, kRowsPerBlock, [&](long block, long first, long last) {
      long* count = counts.data() + block * half;
      for (long y = first; y < last; ++y)
        for (long x = 0; x < width; ++x) {
          float* v = spectrum + 2 * (x + y * width);
          const float m = std::sqrt(v[0] * v[0] + v[1] * v[1]);
          // Only the real slot is replaced; the imaginary part keeps its old value. The placing
          // pass below reads the modulus back from here.
          v[0] = m;
          if (const long r = ringOf(x, y, m); r >= 0) ++count[r];
        }
    });
    // The rest of the transform becomes moduli too.
    numeric::ForEachBlock(height - rows, 32, [&](long, long first, long last) {
      for (long y = rows + first; y < rows + last; ++y)
        for (long x = 0; x < width; ++x) {
          float* v = spectrum + 2 * (x + y * width);
          v[0] = std::sqrt(v[0] * v[0] + v[1] * v[1]);
        }
    });
    // Each ring's values lie together, block after block and within a block in row order: the
    // order of one pass over the rows. counts becomes each block's first place in each ring.
    std::vector<long> start(static_cast<std::size_t>(half) + 1, 0);
    long next = 0;
    for (long r = 0; r < half; ++r) {
      start[static_cast<std::size_t>(r)] = next;
      // With next at 10 and two blocks holding 3 and 2 members of this ring, the blocks start at
      // 10 and 13 and the next ring starts at 15.
      for (long b = 0; b < blocks; ++b) {
        long& c = counts[static_cast<std::size_t>(b * half + r)];
        const long members = c;
        c = next;
        next += members;
      }
    }
    start[static_cast<std::size_t>(half)] = next;
    std::vector<float> values(static_cast<std::size_t>(next));
    // The rows must be split exactly as in the counting pass, because a block's places were worked
    // out from that block's counts. Placing advances the offsets, so counts no longer holds the
    // starts afterwards.
    numeric::ForEachBlock(rows, kRowsPerBlock, [&](long block, long first, long last) {
      long* place = counts.data() + block * half;
      for (long y = first; y < last; ++y)
        for (long x = 0; x < width; ++x) {
          const float m = spectrum[2 * (x + y * width)];
          if (const long r = ringOf(x, y, m); r >= 0) values[static_cast<std::size_t>(place[r]++)] = m;
        }
    });
    median.assign(static_cast<std::size_t>(half), 0.0f);
    numeric::ForEachBlock(half, 16, [&](long, long first, long last) {
      for (long r = first; r < last; ++r) {
        float* b = values.data() + start[static_cast<std::size_t>(r)];
        const long c = start[static_cast<std::size_t>(r) + 1] - start[static_cast<std::size_t>(r)];
        // A ring without members keeps the median 0 assigned above.
        if (c == 0) continue;
        float* mid = b + c / 2;
        // For an even count nth_element leaves the upper middle value at mid, and the largest
        // value before it is the lower middle one. The values 4, 1, 3, 2 give 3 at mid and 2
        // before it, so the median is 2.5.
        std::nth_element(b, mid, b + c);
        float m = *mid;
        if (c % 2 == 0) m = 0.5f * (*std::max_element(b, mid) + m);
        median[static_cast<std::size_t>(r)] = m;
      }
    });
  } catch (const std::bad_alloc&) {
    // An allocation can fail after the moduli were written, so the spectrum must not be taken as
    // still complex when this returns false.
    PutMessage("Unable to allocate memory for 'average' in 'FindAverageNoiseSpectrum'");
    return false;
  }
  return true;
}

// The limits bind only while the suggested range is in use, and both ends belong to it. A NaN
// focus fails when the range is in use and passes when it is not.
bool InBounds(float focus, const TFocusSettings& settings) {
  return !settings.useSuggestedFocusValues || (settings.minDefocus <= focus && focus <= settings.maxDefocus);
}

// One way of numbering the peaks: the radial position of the first peak used, the size and sign of
// its index, and how many peaks took part. value is the score the candidate won by, a frequency
// deviation in byQ and a focus scatter in byRms, so the two are not comparable.
struct Candidate {
  bool set = false;
  int used = 0, start = 0, firstIndex = 0, sign = 0;
  float value = 1e20f, average = 0;
};

}  // namespace

// Solves the ring condition as a quadratic in u = q², trying the root with the minus sign first.
// With Cs = λ = 1, focus −2 and n = −3 give D = 1 and u = 1, the inner of two positive roots.
// Focus 1 and n = 3 give D = 4 and u = −3, so the other root, u = 1, is taken.
float RingFrequency(float focus, int n, float cs, float lambda) {
  const float D = focus * focus + static_cast<float>(n) * cs * lambda;
  if (D < 0) return 999.0f;
  const float denominator = cs * lambda * lambda;
  float u = (-focus - std::sqrt(D)) / denominator;
  if (u < 0) u = (-focus + std::sqrt(D)) / denominator;
  return std::sqrt(u);
}

// The inverse of RingFrequency for a fixed n: with Cs = λ = 1, q = 1 and n = −3 give (−3 − 1) / 2
// = −2. q must not be 0.
float FocusForRing(float q, int n, float cs, float lambda) {
  const float q2 = q * q;
  return (static_cast<float>(n) / q2 - cs * lambda * lambda * lambda * q2) / (2.0f * lambda);
}

bool FindAverageNoiseSpectrum(float* spectrum, long width, long height, float* profile, long& lastIndex,
                              float& scale, const TFocusSettings& settings) {
  const long half = width / 2;
  std::vector<float> median;
  if (width < 2 || height < 1 || !RingMedians(spectrum, width, height, median)) return false;
  for (float& m : median) m *= m;
  const float s = 1e-9f * median[0];
  // Written as !(s > 0) so that NaN is refused along with 0; an intensity that overflowed to
  // infinity is refused as well. profile has not been touched at this point.
  if (!(s > 0) || !std::isfinite(s)) {
    PutMessage("The power spectrum has no zero-frequency intensity to set its noise floor");
    return false;
  }
  const float k = settings.inverseAngstromPerPixel;
  for (long r = 0; r < half; ++r) {
    const float q = static_cast<float>(r) * k;
    // Clearing the medians before the smoothing matters: the first and last samples of the band
    // then take 0 from their outer neighbours and no unwanted low-frequency intensity leaks in.
    if (q < kBandLow || q >= kBandHigh) {
      median[static_cast<std::size_t>(r)] = 0;
      profile[r] = 0;
    } else if (median[static_cast<std::size_t>(r)] < s && q > kFloorLimit) {
      median[static_cast<std::size_t>(r)] = 0;
    }
  }
  // Before this factor the three weights add up to 2.472, so level medians m inside the band come
  // out as about 1.424 m / s. Later comparisons of the profile with 1 are made on this scale.
  const float factor = static_cast<float>(0.5760368663594471) / s;
  for (long r = 1; r < half - 1; ++r) {
    const float q = static_cast<float>(r) * k;
    const auto i = static_cast<std::size_t>(r);
    if (q >= kBandLow && q < kBandHigh)
      profile[r] = (median[i] + 0.736f * (median[i - 1] + median[i + 1])) * factor;
    else
      profile[r] = median[i] / s;
  }
  // The last sample is not smoothed: its ring median stands for it.
  if (half >= 1) profile[half - 1] = median[static_cast<std::size_t>(half - 1)] / s;
  // Ring 0 lies below the band, so its median was cleared above, after s had been taken from it.
  if (half >= 2) profile[0] = median[0] / s;
  lastIndex = -1;
  for (long r = half - 1; r >= 0; --r)
    if (profile[r] != 0) {
      lastIndex = r;
      break;
    }
  // Multiplying a profile value by this floor brings it back to the scale of the intensities.
  scale = s;
  return true;
}

void FindPeakPositions(const float* profile, long n, CPeakList& list, const TFocusSettings& settings) {
  const float k = settings.inverseAngstromPerPixel;
  // Both radii in the settings are frequencies and become sample counts here, so k must be above
  // 0. The exclusion never exceeds 20 samples, however fine the sampling.
  const float exclusion = std::min(settings.exclusionRadius / k, 20.0f);
  std::vector<float> L(static_cast<std::size_t>(std::max(n, 0L)), 0.0f);
  float largest = -1e20f, smallest = 1e20f;
  for (long i = 0; i < n; ++i) {
    // Values up to 1, the noise floor, become 0, which also keeps the logarithm away from 0 and
    // negative arguments.
    L[static_cast<std::size_t>(i)] = profile[i] > 1 ? std::log(profile[i]) : 0.0f;
    const float v = L[static_cast<std::size_t>(i)];
    largest = std::max(largest, v);
    if (v > 0) smallest = std::min(smallest, v);
  }
  // A peak must rise a tenth of the way from the smallest positive logarithm to the largest: 2 and
  // 12 give 3. If no value is above the floor, smallest stays at 1e20 and the threshold is far out
  // of reach.
  const double threshold = smallest + 0.1 * (static_cast<double>(largest) - smallest);
  for (long i = 1; i + 1 < n; ++i) {
    const float v = L[static_cast<std::size_t>(i)];
    // Both comparisons are strict, so a flat top of equal samples gives no peak, and the end
    // samples are never tested.
    if (!(v > L[static_cast<std::size_t>(i - 1)] && v > L[static_cast<std::size_t>(i + 1)] && v > threshold)) continue;
    std::string line =
        settings.reportPeaks ? platform::FormatText("Found peak at %f Å-1", static_cast<double>(i * k)) : "";
    const CPeak candidate{static_cast<float>(i), v};
    CPeak* newest = list.GetPeak(0);
    // Only the peak added last is compared, which suffices because the scan runs outwards. With an
    // exclusion of 20, a peak of height 7 at 36 replaces one of height 5 at 30, and one of height
    // 6 at 52 is then dropped for lying 16 from it. Of equal heights the inner stays.
    if (!newest || std::fabs(newest->mPosition - static_cast<float>(i)) >= exclusion) {
      list.AddPeak(candidate);
      line += " Adding... \n";
    } else if (v > newest->mHeight) {
      list.RemovePeak(0);
      list.AddPeak(candidate);
      line += " Adding... Throwing away previous\n";
    } else {
      line += " Not Keeping.. Previous higher within exclusion radius\n";
    }
    if (settings.reportPeaks) Report(line);
  }
  const int count = list.Count();
  if (count > 0) {
    const long w = std::min(numeric::near(settings.centerOfMassRadius / k), 8L);
    if (settings.reportPeaks) Report("\n **** Center of Mass Refinement *** \n");
    for (int index = count - 1; index >= 0; --index) {
      CPeak* peak = list.GetPeak(index);
      if (settings.reportPeaks)
        Report(platform::FormatText("Peak Number %d: Original Position %f \n", index + 1, peak->mPosition * k));
      double mass = 0, moment = 0;
      for (long o = -w; o <= w; ++o) {
        // Window samples beyond either end of the profile are skipped, so a peak near an end is
        // weighed over a lopsided window.
        const long j = numeric::near(peak->mPosition + static_cast<float>(o));
        if (j < 0 || j >= n) continue;
        mass += L[static_cast<std::size_t>(j)];
        moment += static_cast<double>(j) * L[static_cast<std::size_t>(j)];
      }
      // Logarithms 1, 3, 2 at samples 9, 10, 11 move the peak to 61 / 6 ≈ 10.17. With too little
      // mass the quotient would mean nothing and the position stays. The height is not changed,
      // and the exclusion radius is not applied again.
      if (w >= 0 && mass > 0.1) peak->mPosition = static_cast<float>(moment / mass);
      if (settings.reportPeaks)
        Report(platform::FormatText("Peak Number %d: Refined Position %f \n", index + 1, peak->mPosition * k));
    }
  }
  if (settings.reportPeaks) {
    Report("\n **** Final List of peaks *** \n");
    for (int r = 0; r < count; ++r) {
      // Numbers here start at the far end of the list, whereas the refinement report numbers by
      // list index: of three peaks, Number 3 there is Number 1 here.
      const CPeak* peak = list.GetPeak(count - 1 - r);
      Report(platform::FormatText("Peak Number %d: Position %f ; Peak Height = %f\n", r + 1, peak->mPosition * k,
                                  peak->mHeight));
    }
    Report("\n\n");
  }
}

bool FindDefocus(const CPeakList& list, float qStep, float& focus, float& spread, bool& positiveIndex, TFocusSettings& settings) {
  const int N = list.Count();
  const float lambda = settings.wavelength;
  const float cs = 1e7f * settings.csMm;
  // Peaks are added outwards and the newest has index 0, so counting from the list's end makes
  // radial 0 the innermost ring.
  auto qOf = [&](int radial) { return qStep * list.GetPeak(N - 1 - radial)->mPosition; };
  Candidate byQ, byRms;
  // Starting at the second or third peak allows for false inner maxima, and starting at index 3
  // allows for a first ring that was not found. Both signs are tried, as the peaks alone do not
  // say which branch they belong to.
  for (int s = 0; s < std::min(N, 3); ++s)
    for (int m0 : {1, 3})
      for (int sign : {-1, 1}) {
        std::vector<float> foci, qs;
        std::vector<int> indices;
        int n = sign * m0;
        double sum = 0;
        // Indices step by 2 because bright rings have odd ones: −1, −3, −5, −7 for m0 = 1 and sign
        // = −1. A peak whose focus is out of bounds is left out but still uses up its index, since
        // the step is in the loop header. Four foci at most are averaged.
        for (int p = s; p < N && foci.size() < 4; ++p, n += 2 * sign) {
          const float q = qOf(p);
          const float df = FocusForRing(q, n, cs, lambda);
          if (!InBounds(df, settings)) continue;
          foci.push_back(df);
          indices.push_back(n);
          qs.push_back(q);
          sum += df;
        }
        const int j = static_cast<int>(foci.size());
        if (j == 0) continue;
        const auto average = static_cast<float>(sum / j);
        if (!InBounds(average, settings)) continue;
        double squares = 0, deviation = 0;
        std::vector<float> predicted(foci.size());
        for (int k = 0; k < j; ++k) {
          squares += (static_cast<double>(foci[k]) - average) * (foci[k] - average);
          // An index that has no ring at the average focus returns 999 and so weighs heavily
          // against the assignment; a NaN makes the whole deviation NaN, which loses every
          // comparison below.
          predicted[k] = RingFrequency(average, indices[k], cs, lambda);
          deviation += std::fabs(static_cast<double>(predicted[k]) - qs[k]);
        }
        const auto rms = static_cast<float>(std::sqrt(squares) / j);
        const auto qDeviation = static_cast<float>(deviation);
        const Candidate c{true, j, s, m0, sign, 0, average};
        if (j >= 2) {
          if (qDeviation < byQ.value) byQ = c, byQ.value = qDeviation;
          if (rms < byRms.value) byRms = c, byRms.value = rms;
        } else if (qDeviation > 0 && qDeviation < byQ.value) {
          // With one peak the focus scatter is 0 by construction, so such an assignment may
          // compete by frequency only and never enters byRms.
          byQ = c, byQ.value = qDeviation;
        }
        if (settings.reportPeaks) {
          Report(platform::FormatText("Starting Peak = %d ; QDeviation = %f ; rmsFocus = %f ; Average Focus = %f \n", s,
                                      static_cast<double>(qDeviation), static_cast<double>(rms),
                                      static_cast<double>(average)));
          for (int k = 0; k < j; ++k)
            Report(platform::FormatText("\tPeak Used: %f  ;  q-Value for index n = %d:  %f ; Focus[%d] = %f \n",
                                        static_cast<double>(predicted[k]), indices[k], static_cast<double>(qs[k]), k,
                                        static_cast<double>(foci[k])));
        }
      }
  if (settings.reportPeaks) {
    Report(platform::FormatText(
        " ** Optimum Starting Peak Based on RMS Focus = %d with Index %d ; rmsFocus = %f ; Average Focus = "
        "%f \n",
        byRms.start, byRms.firstIndex * byRms.sign, static_cast<double>(byRms.set ? byRms.value : 0),
        static_cast<double>(byRms.average)));
    Report(platform::FormatText(
        " ** Optimum Starting Peak Based on RMS Q = %d with Index %d ; rmsDeviation = %f ; Average Focus = "
        "%f \n",
        byQ.start, byQ.firstIndex * byQ.sign, static_cast<double>(byQ.set ? byQ.value : 0),
        static_cast<double>(byQ.average)));
  }
  // Both outputs are cleared before the first early return. positiveIndex is left as the caller
  // had it when no candidate was found.
  focus = spread = 0;
  if (!byQ.set && !byRms.set) return false;
  // The average of a single focus predicts its own peak almost exactly, so a one-peak candidate
  // can hold byQ with a tiny deviation that proves nothing. A candidate from two or more peaks is
  // therefore preferred, and the single peak is the last resort.
  const Candidate& chosen = (byQ.set && byQ.used >= 2) ? byQ : byRms.set ? byRms : byQ;
  positiveIndex = chosen.sign == 1;
  std::vector<float> kept;
  int n = chosen.sign * chosen.firstIndex;
  for (int p = chosen.start; p < N && static_cast<int>(kept.size()) < chosen.used; ++p) {
    const float df = FocusForRing(qOf(p), n, cs, lambda);
    if (!InBounds(df, settings)) continue;
    kept.push_back(df);
    n += 2 * chosen.sign;
  }
  const int m = static_cast<int>(kept.size());
  if (m == 0) return false;
  double sum = 0;
  for (float f : kept) sum += f;
  const auto average = static_cast<float>(sum / m);
  if (m >= 2) {
    double v = 0;
    for (float f : kept) v += (static_cast<double>(f) - average) * (f - average);
    // The sample variance, over m − 1: foci of −1000 and −1010 give 50 and a spread of about 7.07.
    v /= (m - 1);
    spread = std::fabs(v) < 0.001 ? 0.0f : static_cast<float>(std::sqrt(v));
  } else {
    // One focus has no scatter to measure, so the root of its size stands in: 10000 Å gives 100 Å.
    spread = std::sqrt(std::fabs(average));
  }
  focus = average;
  // The settings change only on success, so an earlier expected focus survives a failed call.
  settings.currentExpectedFocus = focus;
  return true;
}

namespace {

// Takes from v its components along the orthonormal vectors of the basis; returns the squared norm
// of what is left.
double RemoveComponents(std::vector<double>& v, const std::vector<std::vector<double>>& basis) {
  // Each dot product uses v as the vectors before have left it, which limits the build-up of
  // rounding errors. With an empty basis v is unchanged and its own squared norm comes back.
  for (const auto& e : basis) {
    double dot = 0;
    for (std::size_t i = 0; i < v.size(); ++i) dot += v[i] * e[i];
    for (std::size_t i = 0; i < v.size(); ++i) v[i] -= dot * e[i];
  }
  double norm = 0;
  for (double x : v) norm += x * x;
  return norm;
}

}  // namespace

std::optional<float> SearchDefocus(const float* profile, long n, float qStep, float low, float high, const TFocusSettings& settings) {
  // The negated comparisons also refuse NaN limits and a NaN step.
  if (!(low <= high) || !(qStep > 0) || !std::isfinite(low) || !std::isfinite(high)) return std::nullopt;
  std::vector<double> q, y;
  std::vector<std::size_t> sample;
  for (long i = 1; i < n; ++i)
    if (profile[i] > 0 && std::isfinite(profile[i])) {
      sample.push_back(static_cast<std::size_t>(i));
      q.push_back(static_cast<double>(i) * qStep);
      y.push_back(std::log(static_cast<double>(profile[i])));
    }
  const std::size_t m = q.size();
  if (m < 8) return std::nullopt;
  // Profile and model are compared without their quadratic trends in q (the broad decay of the
  // spectrum and of the damped curve), projected out through an orthonormal basis of 1, q, q².
  std::vector<std::vector<double>> basis;
  for (int power = 0; power < 3; ++power) {
    std::vector<double> e(m);
    // Dividing by the largest q keeps the powers between 0 and 1, so the limit of 1e-12 below does
    // not depend on the frequency unit.
    for (std::size_t i = 0; i < m; ++i) e[i] = std::pow(q[i] / q.back(), power);
    const double norm = RemoveComponents(e, basis);
    if (!(norm > 1e-12)) return std::nullopt;
    for (double& v : e) v /= std::sqrt(norm);
    basis.push_back(std::move(e));
  }
  auto detrend = [&](std::vector<double>& v) { return RemoveComponents(v, basis); };
  std::vector<double> r = y;
  const double rNorm = detrend(r);
  // A profile whose logarithm is exactly quadratic in q leaves nothing to correlate with.
  if (!(rNorm > 0)) return std::nullopt;

  // The curve the defocus window draws for the settings' microscope values.
  CTFRecord record;
  record.csMm = settings.csMm;
  record.voltage = settings.accelVoltage;
  record.divergenceMrad = settings.divergence;
  record.focusSpread = settings.delta;
  // The curve covers all n samples, so every entry of sample is a valid index into it. Its
  // wavelength follows from the voltage, whereas FindDefocus reads settings.wavelength; the two
  // settings have to agree for the results to be comparable.
  const CDefocusCurve curve(record, qStep, n);
  auto correlation = [&](double focus, std::vector<double>& model) {
    if (!curve.Valid()) return -1.0;
    const auto f = static_cast<float>(focus);
    for (std::size_t i = 0; i < m; ++i) model[i] = curve.At(static_cast<long>(sample[i]), f);
    const double norm = detrend(model);
    double cross = 0;
    for (std::size_t i = 0; i < m; ++i) cross += model[i] * r[i];
    // Both vectors are free of trend, constant included, so this is a correlation coefficient
    // between −1 and 1. A model that is all trend gets the lowest score.
    return norm > 0 ? cross / std::sqrt(norm * rNorm) : -1.0;
  };
  double best = low, bestValue = -2;
  // The correlations of focusAt(0 … count − 1) are worked out on all cores; the first of the
  // highest is taken, as a scan in order would.
  auto scan = [&](long count, const auto& focusAt) {
    std::vector<double> values(static_cast<std::size_t>(count));
    numeric::ForEachBlock(count, 16, [&](long, long first, long last) {
      // One work vector for each block, because correlation overwrites it and blocks may run at
      // the same time.
      std::vector<double> model(m);
      for (long i = first; i < last; ++i) values[static_cast<std::size_t>(i)] = correlation(focusAt(i), model);
    });
    for (long i = 0; i < count; ++i)
      if (values[static_cast<std::size_t>(i)] > bestValue)
        bestValue = values[static_cast<std::size_t>(i)], best = focusAt(i);
  };
  // The grid turns the phase at the highest frequency by π/16 a step; the best node is then
  // refined on a grid 32 times finer within one step either side.
  const double top = q.back();
  // The phase is π λ q² times the focus plus a constant, so this step changes it by π/16 at the
  // top frequency: λ = 0.02 Å and q = 0.5 give 12.5 Å. The lower limit of 0.01 Å keeps the step
  // from vanishing.
  const double step = std::max(1.0 / (16 * static_cast<double>(static_cast<float>(ElectronWavelength(settings.accelVoltage))) * top * top), 0.01);
  const double span = static_cast<double>(high) - low;
  // h is the span divided evenly, so it differs a little from step: a span of 105 Å at 12.5 Å
  // gives 9 nodes 13.125 Å apart. Where the cap on nodes applies, the grid is coarser than the
  // phase rule asks.
  const long nodes = std::min(static_cast<long>(span / step) + 1, 200000L);
  const double h = nodes > 1 ? span / static_cast<double>(nodes - 1) : 0.0;
  scan(nodes, [&](long i) { return i + 1 == nodes ? static_cast<double>(high) : low + h * static_cast<double>(i); });
  // Copied because scan changes best while the second grid is still being worked out from the
  // centre. bestValue carries over, so a finer node must beat the coarse one outright, and
  // clamping keeps the grid inside the range.
  const double centre = best;
  scan(65, [&](long i) {
    return std::clamp(centre + h * static_cast<double>(i - 32) / 32.0, static_cast<double>(low),
                      static_cast<double>(high));
  });
  return static_cast<float>(best);
}

float DefocusSpread(const CPeakList& list, float qStep, float focus, const TFocusSettings& settings) {
  const int count = list.Count();
  if (count == 0) return 0;
  if (count == 1) return std::sqrt(std::fabs(focus));
  const double lambda = settings.wavelength, cs = 1e7 * static_cast<double>(settings.csMm);
  const double pi = std::numbers::pi;
  double sum = 0, squares = 0;
  for (int i = 0; i < count; ++i) {
    const double q = qStep * static_cast<double>(list.GetPeak(i)->mPosition);
    // The phase at the peak for the given focus. Unlike FindDefocus, which deals out consecutive
    // indices, each peak finds its own ring from it, so two peaks may share one. If 2χ/π is −4.2,
    // lround(−2.6) = −3 leads to ring −5.
    const double chi = pi * lambda * q * q * (focus + 0.5 * cs * lambda * lambda * q * q);
    // The bright ring nearest the peak: χ = nπ/2 with n odd.
    const long ring = 2 * std::lround((2 * chi / pi - 1) / 2) + 1;
    const double f = FocusForRing(static_cast<float>(q), static_cast<int>(ring), static_cast<float>(cs),
                                  static_cast<float>(lambda));
    sum += f;
    squares += f * f;
  }
  const double mean = sum / count;
  // The difference of two large sums can come out slightly negative through rounding; the test
  // below turns that into 0 before the root is taken.
  const double v = (squares - count * mean * mean) / (count - 1);
  return v < 1e-3 ? 0.0f : static_cast<float>(std::sqrt(v));
}
