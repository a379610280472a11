#include "ArrayTestSupport.h"

#include "app/StopRequests.h"
#include "app/UserMessages.h"
#include "numeric/FloatBlock.h"
#include "numeric/FloatBlockAccounting.h"
#include "numeric/FourierTransforms.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TArray.h"
#include "numeric/TFftPlan.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cmath>
#include <complex>
#include <functional>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace numeric_test;

// Σ_{x<n} exp(2πi (a + sign·u) x / n): the transform of the plane wave exp(2πi a x / n) along one
// axis, for a frequency a that is not a whole number (a geometric series, so every output
// element is non-zero and depends on a and u).
std::complex<double> WaveSum(double a, long u, long n, int sign) {
  const double t = 2 * std::numbers::pi * (a + sign * static_cast<double>(u)) / static_cast<double>(n);
  const std::complex<double> q = std::polar(1.0, t);
  return (1.0 - std::polar(1.0, t * static_cast<double>(n))) / (1.0 - q);
}

// Odd, prime and mixed extents, up to three dimensions, against the closed-form transform of a
// separable plane wave with fractional frequencies, forward and inverse, on blocks aligned as
// FFTW's own and on blocks 8 bytes off (which need plans of their own), in place and from one
// block into another (whose input stays as it was).
TEST(FftPlanShapes, OddAndPrimeShapesMatchTheClosedForm) {
  const FftShape shapes[] = {{1009, 1, 1}, {1, 257, 1}, {127, 131, 1}, {97, 2, 1},
                             {243, 5, 1},  {7, 11, 13}, {16, 9, 5},   {5, 1, 3}};
  const double frequency[3] = {1.37, -2.61, 0.43};  // along width, height, depth
  for (const FftShape& s : shapes)
    for (const FftDirection direction : {FftDirection::kForward, FftDirection::kInverse})
      for (const long offset : {0L, 2L})
        for (const bool into : {false, true}) {
          SCOPED_TRACE(testing::Message()
                       << s.width << " x " << s.height << " x " << s.depth
                       << (direction == FftDirection::kForward ? " forward" : " inverse") << " offset " << offset
                       << (into ? " into another block" : " in place"));
          const int sign = direction == FftDirection::kForward ? -1 : 1;
          const long extents[3] = {s.width, s.height, s.depth};
          const long count = s.width * s.height * s.depth;
          TFloatBlock storage = MakeFloatBlock(2 * count + offset);
          float* block = storage.get() + offset;
          for (long n = 0; n < count; ++n) {
            const long index[3] = {n % s.width, n / s.width % s.height, n / (s.width * s.height)};
            double phase = 0;
            for (int d = 0; d < 3; ++d)
              phase += 2 * std::numbers::pi * frequency[d] * static_cast<double>(index[d]) /
                       static_cast<double>(extents[d]);
            block[2 * n] = static_cast<float>(std::cos(phase));
            block[2 * n + 1] = static_cast<float>(std::sin(phase));
          }
          TFloatBlock target = MakeFloatBlock(2 * count + offset);
          const std::vector<float> input(block, block + 2 * count);
          if (into) {
            ASSERT_TRUE(TFftPlan::TransformInto(block, target.get() + offset, s, direction));
            EXPECT_EQ(std::memcmp(block, input.data(), input.size() * sizeof(float)), 0);
            block = target.get() + offset;
          } else {
            ASSERT_TRUE(TFftPlan::Transform(block, s, direction));
          }

          std::vector<std::complex<double>> along[3];
          for (int d = 0; d < 3; ++d)
            for (long u = 0; u < extents[d]; ++u) along[d].push_back(WaveSum(frequency[d], u, extents[d], sign));
          double largest = 0;
          std::vector<std::complex<double>> expected(count);
          for (long n = 0; n < count; ++n) {
            expected[n] = along[0][n % s.width] * along[1][n / s.width % s.height] *
                          along[2][n / (s.width * s.height)];
            largest = std::max(largest, std::abs(expected[n]));
          }
          double worst = 0;
          for (long n = 0; n < count; ++n)
            worst = std::max(worst, std::abs(std::complex<double>(block[2 * n], block[2 * n + 1]) -
                                             expected[n]));
          EXPECT_LT(worst / largest, 2e-6);
        }
}

// One piece of work for the threads: a forward or inverse transform of one shape, through an
// array (aligned block) or a bare block that is not 16-byte aligned.
struct Job {
  long width, height;
  bool inverse;
  bool unaligned;
};

std::vector<float> RunJob(const Job& job, const std::vector<std::complex<float>>& input) {
  const long count = job.width * job.height;
  if (job.unaligned) {
    TFloatBlock block = MakeFloatBlock(2 * count + 2);
    float* data = block.get() + 2;  // 8 bytes past a 64-byte boundary
    std::memcpy(data, input.data(), sizeof(float) * 2 * count);
    const bool ran = job.inverse ? IFFTW(data, job.width, job.height) : FFTW(data, job.width, job.height);
    if (!ran) return {};
    return std::vector<float>(data, data + 2 * count);
  }
  TArray a = ComplexArray(job.width, job.height, input);
  if (job.inverse) {
    a.mStorageMode = kReciprocalSpaceStorage;
    a.IFFT(true, true);
  } else {
    a.FFT();
  }
  return Floats(a);
}

// Results do not depend on the number of threads: transforms of several shapes (powers of two
// and not, one row, one column) run at once from many threads, their plans made while the
// others wait or execute, equal the single-threaded results bit for bit.
TEST(FftPlanThreads, ConcurrentTransformsEqualSingleThreadedOnesBitForBit) {
  const Job jobs[] = {{500, 500, false, false}, {720, 576, false, false}, {1, 1000, true, false},
                      {1000, 1, false, false},  {720, 576, true, false},  {500, 500, true, false},
                      {256, 256, false, false}, {256, 256, true, false},  {499, 3, false, true},
                      {500, 500, false, true},  {1, 1000, false, false},  {128, 96, true, true}};
  constexpr std::size_t kJobs = std::size(jobs);
  constexpr int kThreads = 8;
  constexpr int kRounds = 3;

  std::vector<std::vector<std::complex<float>>> inputs;
  for (std::size_t j = 0; j < kJobs; ++j)
    inputs.push_back(Pattern(jobs[j].width * jobs[j].height, static_cast<unsigned>(j + 1)));
  std::vector<std::vector<std::vector<float>>> results(kThreads, std::vector<std::vector<float>>(kRounds * kJobs));
  std::barrier start(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        // Each thread takes the jobs in its own order, so that several ask for a new plan at once.
        for (std::size_t i = 0; i < kRounds * kJobs; ++i) {
          const std::size_t j = (i + 5 * static_cast<std::size_t>(t)) % kJobs;
          results[t][i] = RunJob(jobs[j], inputs[j]);
        }
      });
  }

  for (std::size_t j = 0; j < kJobs; ++j) {
    SCOPED_TRACE(testing::Message() << jobs[j].width << " x " << jobs[j].height
                                    << (jobs[j].inverse ? " inverse" : " forward")
                                    << (jobs[j].unaligned ? " unaligned" : ""));
    const std::vector<float> alone = RunJob(jobs[j], inputs[j]);
    ASSERT_EQ(alone.size(), static_cast<std::size_t>(2 * jobs[j].width * jobs[j].height));
    for (int t = 0; t < kThreads; ++t)
      for (std::size_t i = 0; i < kRounds * kJobs; ++i) {
        if ((i + 5 * static_cast<std::size_t>(t)) % kJobs != j) continue;
        ASSERT_EQ(results[t][i].size(), alone.size());
        EXPECT_EQ(std::memcmp(results[t][i].data(), alone.data(), sizeof(float) * alone.size()), 0)
            << "thread " << t << ", pass " << i;
      }
  }
}

}  // namespace

namespace {

// The half-spectrum inverse of the transform of real values gives them back, times the element
// count, for even, odd and one-row shapes and for blocks of any alignment; the forward transform
// of the real values into a half spectrum gives the elements of the complex transform.
TEST(FftPlanShapes, HalfSpectrumInverseRestoresRealValues) {
  const FftShape shapes[] = {{64, 48}, {15, 9}, {7, 1}, {32, 27}};
  for (const FftShape& shape : shapes)
    for (const long offset : {0L, 1L}) {
      SCOPED_TRACE(std::to_string(shape.width) + " x " + std::to_string(shape.height) + ", offset " +
                   std::to_string(offset));
      const long n = shape.width * shape.height, rowElements = shape.width / 2 + 1;
      std::vector<float> values(static_cast<std::size_t>(n));
      for (long i = 0; i < n; ++i) values[std::size_t(i)] = float(std::sin(0.37 * double(i)) + 0.01 * double(i % 11));
      std::vector<float> spectrum(static_cast<std::size_t>(2 * n));
      for (long i = 0; i < n; ++i) spectrum[std::size_t(2 * i)] = values[std::size_t(i)];
      ASSERT_TRUE(TFftPlan::Transform(spectrum.data(), shape, FftDirection::kForward));
      // The elements 0 … width/2 of each row, at an offset of `offset` floats.
      std::vector<float> half(static_cast<std::size_t>(2 * rowElements * shape.height + 1)),
          real(static_cast<std::size_t>(n + 1));
      for (long r = 0; r < shape.height; ++r)
        for (long u = 0; u < 2 * rowElements; ++u)
          half[std::size_t(offset + 2 * r * rowElements + u)] = spectrum[std::size_t(2 * r * shape.width + u)];
      std::vector<float> input(static_cast<std::size_t>(n + 1)), fromReal(half.size());
      std::copy(values.begin(), values.end(), input.begin() + offset);
      ASSERT_TRUE(TFftPlan::RealToHalfSpectrum(input.data() + offset, fromReal.data() + offset, shape));
      for (std::size_t i = 0; i < half.size(); ++i) ASSERT_NEAR(fromReal[i], half[i], 2e-5 * double(n)) << i;
      EXPECT_TRUE(std::equal(values.begin(), values.end(), input.begin() + offset));
      ASSERT_TRUE(TFftPlan::HalfSpectrumToReal(half.data() + offset, real.data() + offset, shape));
      for (long i = 0; i < n; ++i)
        ASSERT_NEAR(real[std::size_t(offset + i)] / double(n), values[std::size_t(i)], 2e-6) << i;
    }
}

// Rows transformed in place a stride apart are each row's closed-form transform (a plane wave of
// fractional frequency), forward and inverse, for even, odd and prime widths; the elements
// between the rows are left as they were.
TEST(FftPlanShapes, RowsAStrideApartTransformEachRowAlone) {
  struct TRows {
    long width, rows, stride;
  };
  for (const TRows t : {TRows{512, 5, 513}, TRows{45, 3, 47}, TRows{7, 4, 7}})
    for (const FftDirection direction : {FftDirection::kForward, FftDirection::kInverse}) {
      SCOPED_TRACE(std::to_string(t.width) + " wide, stride " + std::to_string(t.stride));
      const float gap = 12345.0f;
      std::vector<float> data(static_cast<std::size_t>(2 * t.stride * t.rows), gap);
      for (long r = 0; r < t.rows; ++r)
        for (long x = 0; x < t.width; ++x) {
          const std::complex<double> v = std::polar(1.0, 2 * std::numbers::pi * (0.3 + double(r)) * double(x) / double(t.width));
          data[std::size_t(2 * (r * t.stride + x))] = float(v.real());
          data[std::size_t(2 * (r * t.stride + x) + 1)] = float(v.imag());
        }
      ASSERT_TRUE(TFftPlan::TransformRows(data.data(), t.width, t.rows, t.stride, direction));
      const int sign = direction == FftDirection::kForward ? -1 : 1;
      for (long r = 0; r < t.rows; ++r) {
        for (long u = 0; u < t.width; ++u) {
          const std::complex<double> expected = WaveSum(0.3 + double(r), u, t.width, sign);
          const std::size_t at = std::size_t(2 * (r * t.stride + u));
          EXPECT_NEAR(data[at], expected.real(), 2e-5 * double(t.width)) << r << ", " << u;
          EXPECT_NEAR(data[at + 1], expected.imag(), 2e-5 * double(t.width)) << r << ", " << u;
        }
        for (long x = t.width; x < t.stride; ++x) EXPECT_EQ(data[std::size_t(2 * (r * t.stride + x))], gap);
      }
    }
}

// A plane of more than 2048² elements is transformed in passes of bands: each row the plane wave
// exp(2πi (k + r) x / W) with its own whole frequency, whose row transform is W at u = k + r
// (mod W), and every column the same, so that the whole transform is W·H at one element.
TFloatBlock BandedWaves(long w, long h, long k) {
  TFloatBlock block = MakeFloatBlock(2 * w * h);
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      const double phase = 2 * std::numbers::pi * double((k * x) % w) / double(w);
      block[2 * (y * w + x)] = static_cast<float>(std::cos(phase));
      block[2 * (y * w + x) + 1] = static_cast<float>(std::sin(phase));
    }
  return block;
}

// The run's events are polled between the steps of a transform; the sink stops the run at poll
// `stopAt` and counts the polls and messages.
struct TStopAtPoll {
  explicit TStopAtPoll(int stopAt)
      : before(InstallMessageSinks({[this](std::string_view text) { messages += std::string(text) + "\n"; },
                                    {},
                                    {},
                                    [this, stopAt] {
                                      if (++polls == stopAt) RequestStop();
                                    }})) {}
  ~TStopAtPoll() { InstallMessageSinks(before); }
  int polls = 0;
  std::string messages;
  TMessageSinks before;
};

TEST(FftPlanPassesClosedForm, LargePlanesInPassesMatchTheClosedForm) {
  const long w = 4096, h = 2048, k = 37;
  for (const FftDirection direction : {FftDirection::kForward, FftDirection::kInverse}) {
    TFloatBlock all = BandedWaves(w, h, k);
    ASSERT_TRUE(TFftPlan::Transform(all.get(), {w, h}, direction));
    // The spike: W·H at u = k (forward) or u = W − k (inverse), v = 0; nothing elsewhere.
    const long u = direction == FftDirection::kForward ? k : w - k;
    double elsewhere = 0;
    for (long i = 0; i < w * h; ++i)
      if (i != u) elsewhere = std::max(elsewhere, double(std::hypot(all[2 * i], all[2 * i + 1])));
    EXPECT_NEAR(all[2 * u], double(w * h), 1e-4 * double(w * h));
    EXPECT_NEAR(all[2 * u + 1], 0.0, 1e-4 * double(w * h));
    EXPECT_LT(elsewhere, 1e-5 * double(w * h));
  }
}

// Pseudo-random complex values, the same on every run.
TFloatBlock NoisePlane(long w, long h) {
  TFloatBlock block = MakeFloatBlock(2 * w * h);
  std::uint32_t state = 12345;
  for (long i = 0; i < 2 * w * h; ++i) {
    state = state * 1664525u + 1013904223u;
    block[i] = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
  }
  return block;
}

// A plane whose sides are no multiples of the band (its last bands narrower) matches FFTW's own
// plan of the whole plane, forward and inverse: one that is looked at for a stop between rounds
// of bands, one just large enough to go in passes at all, and one of odd sides (an odd last band
// of columns, an odd last group of rows to gather).
TEST(FftPlanPassesWholePlane, LargePlanesInPassesMatchAWholePlanePlan) {
  for (const auto& [w, h] : {std::pair{3000L, 2880L}, std::pair{1100L, 1000L}, std::pair{1031L, 1023L}})
    for (const FftDirection direction : {FftDirection::kForward, FftDirection::kInverse}) {
      SCOPED_TRACE(w);
      const TFloatBlock input = NoisePlane(w, h);
      TFloatBlock ours = MakeFloatBlock(2 * w * h), theirs = MakeFloatBlock(2 * w * h);
      std::copy(input.get(), input.get() + 2 * w * h, ours.get());
      ASSERT_TRUE(TFftPlan::Transform(ours.get(), {w, h}, direction));
      auto* in = reinterpret_cast<fftwf_complex*>(input.get());
      auto* out = reinterpret_cast<fftwf_complex*>(theirs.get());
      fftwf_plan plan =
          fftwf_plan_dft_2d(int(h), int(w), in, out, direction == FftDirection::kForward ? FFTW_FORWARD : FFTW_BACKWARD,
                            FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
      ASSERT_NE(plan, nullptr);
      fftwf_execute(plan);
      fftwf_destroy_plan(plan);
      // Sums of w·h values of size 1/2: each result about 0.3·sqrt(w·h); single-precision sums of
      // that many terms agree to a few 1e-6 of their size.
      double worst = 0;
      for (long i = 0; i < 2 * w * h; ++i) worst = std::max(worst, double(std::fabs(ours[i] - theirs[i])));
      EXPECT_LT(worst, 1e-4 * std::sqrt(double(w * h)));
    }
}

// A plane whose band plans of rows and of columns an earlier session kept still goes through
// them, and gives their bits.
TEST(FftPlanKeptBands, LargePlanesGoThroughKeptBandPlansOfRowsAndColumns) {
  const long w = 2900, h = 2900, band = 64;
  const TFloatBlock input = NoisePlane(w, h);
  TFloatBlock expected = MakeFloatBlock(2 * w * h), ours = MakeFloatBlock(2 * w * h);
  std::copy(input.get(), input.get() + 2 * w * h, expected.get());
  std::copy(input.get(), input.get() + 2 * w * h, ours.get());
  for (long y = 0; y < h; y += band)
    ASSERT_TRUE(
        TFftPlan::TransformRows(expected.get() + 2 * y * w, w, std::min(band, h - y), w, FftDirection::kForward));
  for (long x = 0; x < w; x += band)
    ASSERT_TRUE(
        TFftPlan::TransformColumns(expected.get() + 2 * x, h, std::min(band, w - x), w, FftDirection::kForward));
  ASSERT_TRUE(TFftPlan::Transform(ours.get(), {w, h}, FftDirection::kForward));
  EXPECT_EQ(std::memcmp(ours.get(), expected.get(), sizeof(float) * 2 * std::size_t(w * h)), 0);
}

// A transform of a copy gives the bits the transform in place gives, small planes and large ones
// (in passes) alike, and leaves its input as it was.
TEST(FftPlanCopy, ATransformedCopyHasTheBitsOfTheTransformInPlace) {
  for (const FftShape shape : {FftShape{96, 40}, FftShape{4096, 2048}}) {
    SCOPED_TRACE(shape.width);
    const long floats = 2 * shape.width * shape.height;
    const TFloatBlock input = BandedWaves(shape.width, shape.height, 11);
    for (long i = 0; i < floats; i += 7) input[i] += 0.25f * float(i % 13);  // more than one spike
    TFloatBlock inPlace = MakeFloatBlock(floats), copy = MakeFloatBlock(floats);
    std::copy(input.get(), input.get() + floats, inPlace.get());
    ASSERT_TRUE(TFftPlan::Transform(inPlace.get(), shape, FftDirection::kInverse));
    const TFloatBlock before = MakeFloatBlock(floats);
    std::copy(input.get(), input.get() + floats, before.get());
    ASSERT_TRUE(TFftPlan::TransformCopyOf(input.get(), copy.get(), shape, FftDirection::kInverse));
    EXPECT_EQ(std::memcmp(copy.get(), inPlace.get(), sizeof(float) * std::size_t(floats)), 0);
    EXPECT_EQ(std::memcmp(input.get(), before.get(), sizeof(float) * std::size_t(floats)), 0);
  }
}

// With the plans made, a stop asked at the second poll comes after the first four bands of rows
// (the first poll is before any): the array transform says it did not finish and leaves the
// array as it was, bit for bit, real or complex, forward or inverse, without a word.
TEST(FftPlanStopBetweenBands, AStopBetweenTheBandsOfALargePlaneLeavesTheArrayAsItWas) {
  const long w = 4096, h = 2048, k = 5;
  struct TCase {
    const char* name;
    bool complex;
    bool forward;
  };
  for (const TCase& c : {TCase{"real, forward", false, true}, TCase{"complex, forward", true, true},
                         TCase{"complex, inverse", true, false}}) {
    SCOPED_TRACE(c.name);
    TArray array(w, h, c.complex ? kComplexArray : kRealArray);
    const TFloatBlock waves = BandedWaves(w, h, k);
    for (long i = 0; i < w * h; ++i) array.mData[c.complex ? 2 * i : i] = waves[2 * i];
    if (c.complex)
      for (long i = 0; i < w * h; ++i) array.mData[2 * i + 1] = waves[2 * i + 1];
    array.mStorageMode = c.forward ? kRealSpaceStorage : kReciprocalSpaceStorage;
    {
      TArray planned(array);  // the plans made outside the run
      c.forward ? planned.FFT() : planned.IFFT(true, false);
      ASSERT_EQ(planned.mStorageMode, c.forward ? kReciprocalSpaceStorage : kRealSpaceStorage);
    }
    const TArray before(array);
    TStopAtPoll sink(2);
    {
      const TStopScope run;
      c.forward ? array.FFT() : array.IFFT(true, false);
    }
    EXPECT_EQ(sink.polls, 2);
    EXPECT_EQ(sink.messages, "");
    EXPECT_EQ(array.mStorageMode, before.mStorageMode);
    ASSERT_EQ(array.mIsComplex, c.complex);
    EXPECT_EQ(std::memcmp(array.mData, before.mData, sizeof(float) * std::size_t(array.FloatCount())), 0);
  }
}

// A stop while a plan is measured ends the wait at the first poll, with the data untouched and
// no message; the plan is still made, and the next transform outside the run takes it.
TEST(FftPlanStopWhilePlanning, AStopWhilePlanningEndsTheWaitAndThePlanIsKept) {
  const long w = 2048, h = 4096, k = 9;  // a shape no other test plans
  TFloatBlock block = BandedWaves(w, h, k);
  const TFloatBlock input = BandedWaves(w, h, k);
  bool ran = true;
  TStopAtPoll sink(1);
  {
    const TStopScope run;
    ran = TFftPlan::Transform(block.get(), {w, h}, FftDirection::kForward);
  }
  EXPECT_FALSE(ran);
  EXPECT_EQ(sink.polls, 1);
  EXPECT_EQ(sink.messages, "");
  EXPECT_EQ(std::memcmp(block.get(), input.get(), sizeof(float) * 2 * w * h), 0);
  ASSERT_TRUE(TFftPlan::Transform(block.get(), {w, h}, FftDirection::kForward));
  EXPECT_NEAR(block[2 * k], double(w * h), 1e-4 * double(w * h));
}

// A stop during one large transform is looked for often enough to be acted on within a small
// part of a second: a 4096² plane goes in two passes (rows, then columns) of 64 bands, and each
// sixteenth of each pass ends at a poll of the run's events at the latest. The plans are made
// first, so that every poll counted is one between bands.
// On more threads each round's bands are shared out, so that a round takes about as long as on one
// thread and the polls are as far apart in time: the count is that of one thread.
TEST(FftPlanPolls, ALargeTransformPollsAtLeastOncePerSixteenthOfEachPass) {
  const long n = 4096;
  TFloatBlock block = BandedWaves(n, n, 3);
  ASSERT_TRUE(TFftPlan::Transform(block.get(), {n, n}, FftDirection::kForward));
  TStopAtPoll sink(0);  // never stops
  bool ran = false;
  numeric::RunOnOneThread([&] {
    const TStopScope run;
    ran = TFftPlan::Transform(block.get(), {n, n}, FftDirection::kForward);
  });
  EXPECT_TRUE(ran);
  const int passes = 2;
  EXPECT_GE(sink.polls, 16 * passes);
  EXPECT_EQ(sink.messages, "");
}

// Planes in passes give the same bits on one, two and four threads: in place, as a copy, with
// element-wise work folded into the first pass (which sees every element once, and gives the bits
// of the work done first), and an image's transform of real values; a plane looked at for a stop
// between rounds of bands (their size set by the threads) too.
TEST(FftPlanThreadCounts, PlanesInPassesGiveTheSameBitsOnOneTwoAndFourThreads) {
  for (const FftShape shape : {FftShape{1024, 1024}, FftShape{4096, 2048}}) {
    SCOPED_TRACE(shape.width);
    const long count = shape.width * shape.height;
    const TFloatBlock input = NoisePlane(shape.width, shape.height);
    const TFloatBlock factor = NoisePlane(shape.width, shape.height);
    const auto bytes = [&](const float* data, long floats) {
      return std::string(reinterpret_cast<const char*>(data), sizeof(float) * std::size_t(floats));
    };
    // The results of each road, in turn: in place, a copy, with folded work, an image.
    const auto results = [&] {
      std::vector<std::string> out;
      TFloatBlock block = MakeFloatBlock(2 * count);
      std::copy(input.get(), input.get() + 2 * count, block.get());
      EXPECT_TRUE(TFftPlan::Transform(block.get(), shape, FftDirection::kForward));
      out.push_back(bytes(block.get(), 2 * count));
      EXPECT_TRUE(TFftPlan::TransformCopyOf(input.get(), block.get(), shape, FftDirection::kInverse));
      out.push_back(bytes(block.get(), 2 * count));
      std::copy(input.get(), input.get() + 2 * count, block.get());
      std::vector<std::atomic<int>> seen(static_cast<std::size_t>(count));
      const TFftPlan::TRowWork work = [&](long first, long last) {
        for (long i = first; i < last; ++i) {
          ++seen[std::size_t(i)];
          block[2 * i] *= factor[2 * i];
          block[2 * i + 1] += factor[2 * i + 1];
        }
      };
      EXPECT_TRUE(TFftPlan::Transform(block.get(), shape, FftDirection::kForward, &work));
      EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](const std::atomic<int>& n) { return n.load() == 1; }));
      out.push_back(bytes(block.get(), 2 * count));
      TArray image(shape.width, shape.height, kRealArray);
      for (long i = 0; i < count; ++i) image.mData[i] = input[2 * i];
      image.FFT();
      out.push_back(bytes(image.mData, image.FloatCount()));
      return out;
    };
    std::vector<std::string> one;
    numeric::RunOnOneThread([&] { one = results(); });
    // The work done first, then the transform: the folded road's bits.
    TFloatBlock worked = MakeFloatBlock(2 * count);
    for (long i = 0; i < count; ++i) {
      worked[2 * i] = input[2 * i] * factor[2 * i];
      worked[2 * i + 1] = input[2 * i + 1] + factor[2 * i + 1];
    }
    ASSERT_TRUE(TFftPlan::Transform(worked.get(), shape, FftDirection::kForward));
    EXPECT_TRUE(one[2] == bytes(worked.get(), 2 * count));
    for (const long threads : {2L, 4L}) {
      std::vector<std::string> many;
      numeric::RunOnThreads(threads, [&] { many = results(); });
      ASSERT_EQ(many.size(), one.size());
      for (std::size_t road = 0; road < one.size(); ++road)
        EXPECT_TRUE(many[road] == one[road]) << threads << " threads, road " << road;
    }
  }
}

// A filter, F⁻¹[K · F[x]], of a large plane goes in passes of its own, the forward and inverse
// transforms of each band of columns with the product between them, and no transform of the
// columns where the kernel is 0 (outside an aperture). It equals the transform, the product and
// the inverse transform done one after the other, and gives the same bits on one, two and four
// threads, with the kernel prepared or read where it lies, and with the product shown in Fourier
// space on the way (which then holds the product itself). Two filters joined (the second's
// rows begun by the first) give the bits of the two one after the other.
TEST(FftPlanFilter, AFilterOfALargePlaneEqualsItsTransformsAndProductAndKeepsItsBits) {
  // 1030²: the last band of rows and the last band of columns are short.
  for (const FftShape shape : {FftShape{2048, 512}, FftShape{512, 2048}, FftShape{1030, 1030}}) {
    SCOPED_TRACE(testing::Message() << shape.width << " x " << shape.height);
    const long W = shape.width, H = shape.height, count = W * H;
    const TFloatBlock input = NoisePlane(W, H);
    // An aperture: the kernel is 0 beyond a quarter of the width from column 0 (both ways), but
    // for one element in the middle of what is 0, which keeps its band of columns.
    TFloatBlock kernel = NoisePlane(W, H);
    for (long y = 0; y < H; ++y)
      for (long x = W / 4; x < W - W / 4; ++x) kernel[2 * (y * W + x)] = kernel[2 * (y * W + x) + 1] = 0;
    kernel[2 * (H / 3 * W + W / 2 + 3)] = 0.25f;
    const TFloatBlock grating = NoisePlane(W, H);
    TFloatBlock second = MakeFloatBlock(2 * count);
    std::reverse_copy(grating.get(), grating.get() + 2 * count, second.get());
    // The plain road: the rows' work, the transform, the product and the inverse transform.
    TFloatBlock plain = MakeFloatBlock(2 * count);
    std::vector<std::complex<float>> product(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) {
      const std::complex<float> x(input[2 * i], input[2 * i + 1]), g(grating[2 * i], grating[2 * i + 1]);
      plain[2 * i] = (x * g).real(), plain[2 * i + 1] = (x * g).imag();
    }
    ASSERT_TRUE(TFftPlan::Transform(plain.get(), shape, FftDirection::kForward));
    for (long i = 0; i < count; ++i) {
      product[std::size_t(i)] =
          std::complex<float>(plain[2 * i], plain[2 * i + 1]) * std::complex<float>(kernel[2 * i], kernel[2 * i + 1]);
      plain[2 * i] = product[std::size_t(i)].real(), plain[2 * i + 1] = product[std::size_t(i)].imag();
    }
    ASSERT_TRUE(TFftPlan::Transform(plain.get(), shape, FftDirection::kInverse));
    const auto bytes = [&](const float* data) {
      return std::string(reinterpret_cast<const char*>(data), sizeof(float) * std::size_t(2 * count));
    };
    // Each road's result: the kernel where it lies, prepared, and shown in Fourier space on the way.
    double shownError = 0, shownScale = 0;
    const auto results = [&] {
      std::vector<std::string> out;
      TFloatBlock block = MakeFloatBlock(2 * count);
      const auto productWith = [&](const float* g) -> TFftPlan::TRowWork {
        return [&block, g](long first, long last) {
          for (long i = first; i < last; ++i) {
            const std::complex<float> z =
                std::complex<float>(block[2 * i], block[2 * i + 1]) * std::complex<float>(g[2 * i], g[2 * i + 1]);
            block[2 * i] = z.real(), block[2 * i + 1] = z.imag();
          }
        };
      };
      const TFftPlan::TRowWork byGrating = productWith(grating.get()), bySecond = productWith(second.get());
      std::copy(input.get(), input.get() + 2 * count, block.get());
      EXPECT_TRUE(TFftPlan::Filter(block.get(), shape, kernel.get(), &byGrating));
      out.push_back(bytes(block.get()));
      const TFilterKernel prepared(kernel.get(), shape);
      std::copy(input.get(), input.get() + 2 * count, block.get());
      EXPECT_TRUE(TFftPlan::Filter(block.get(), shape, prepared, &byGrating));
      out.push_back(bytes(block.get()));
      for (const bool isPrepared : {false, true}) {
        int calls = 0;
        const std::function<void()> shown = [&] {
          ++calls;
          shownError = shownScale = 0;
          for (long i = 0; i < count; ++i) {
            shownError += std::norm(std::complex<float>(block[2 * i], block[2 * i + 1]) - product[std::size_t(i)]);
            shownScale += std::norm(product[std::size_t(i)]);
          }
        };
        std::copy(input.get(), input.get() + 2 * count, block.get());
        EXPECT_TRUE(isPrepared ? TFftPlan::Filter(block.get(), shape, prepared, &byGrating, &shown)
                               : TFftPlan::Filter(block.get(), shape, kernel.get(), &byGrating, &shown));
        EXPECT_EQ(calls, 1);
        EXPECT_LT(std::sqrt(shownError / shownScale), 1e-5);
        out.push_back(bytes(block.get()));
      }
      // Two filters, apart and joined.
      EXPECT_TRUE(TFftPlan::FiltersJoin(block.get(), shape));
      std::copy(input.get(), input.get() + 2 * count, block.get());
      EXPECT_TRUE(TFftPlan::Filter(block.get(), shape, prepared, &byGrating));
      EXPECT_TRUE(TFftPlan::Filter(block.get(), shape, prepared, &bySecond));
      out.push_back(bytes(block.get()));
      std::copy(input.get(), input.get() + 2 * count, block.get());
      EXPECT_TRUE(TFftPlan::Filter(block.get(), shape, prepared, &byGrating, nullptr, {false, &bySecond}));
      EXPECT_TRUE(TFftPlan::Filter(block.get(), shape, prepared, &bySecond, nullptr, {true, nullptr}));
      out.push_back(bytes(block.get()));
      return out;
    };
    std::vector<std::string> one;
    numeric::RunOnOneThread([&] { one = results(); });
    ASSERT_EQ(one.size(), 6u);
    EXPECT_TRUE(one[5] == one[4]) << "joined filters";
    double error = 0, scale = 0;
    const auto* filtered = reinterpret_cast<const float*>(one[0].data());
    for (long i = 0; i < 2 * count; ++i) {
      error += double(filtered[i] - plain[i]) * double(filtered[i] - plain[i]);
      scale += double(plain[i]) * double(plain[i]);
    }
    EXPECT_LT(std::sqrt(error / scale), 1e-5);
    for (std::size_t road = 1; road < 4; ++road) EXPECT_TRUE(one[road] == one[0]) << "road " << road;
    for (const long threads : {2L, 4L}) {
      std::vector<std::string> many;
      numeric::RunOnThreads(threads, [&] { many = results(); });
      ASSERT_EQ(many.size(), one.size());
      for (std::size_t road = 0; road < one.size(); ++road)
        EXPECT_TRUE(many[road] == one[road]) << threads << " threads, road " << road;
    }
  }
}

// A large plane whose band workspace cannot be had is told "Out of Memory", once, not as a
// transform that cannot be set up; the array is left as it was, and with the memory back the
// same transform runs. The memory is held to what is in use through the float-block ceiling
// (after the kept blocks are let go, so that none of an earlier transform is lent instead).
TEST(FftPlanOutOfMemory, AWorkspaceALargeTransformCannotHaveIsOutOfMemorySaidOnce) {
  const long w = 4096, h = 2048, k = 7;
  TArray array(w, h, kComplexArray);
  {
    const TFloatBlock waves = BandedWaves(w, h, k);
    std::copy(waves.get(), waves.get() + 2 * w * h, array.mData);
  }
  const TArray before(array);
  MessageCapture capture;
  numeric::ReleaseKeptWorkspaces();
  const std::uint64_t previous = SetFloatBytesCeiling(FloatBytesHeld());
  array.FFT();
  SetFloatBytesCeiling(previous);
  EXPECT_EQ(capture.Messages(), std::vector<std::string>{"Out of Memory"});
  EXPECT_EQ(array.mStorageMode, kRealSpaceStorage);
  EXPECT_EQ(std::memcmp(array.mData, before.mData, sizeof(float) * std::size_t(array.FloatCount())), 0);
  array.FFT();
  EXPECT_EQ(capture.Messages().size(), 1u);
  ASSERT_EQ(array.mStorageMode, kReciprocalSpaceStorage);
  EXPECT_NEAR(array.mData[2 * k], double(w * h), 1e-4 * double(w * h));
}

}  // namespace
