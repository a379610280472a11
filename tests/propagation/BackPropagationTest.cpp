// Back-propagation of an exit wave opened from an MRC file into modulus and phase volumes,
// checked against numpy's propagation of the same wave (tools/make_tomography_fixtures.py), and
// the 3-D maxima searches on a volume of blobs checked against scipy's maximum filter.

#include "app/UserMessages.h"
#include "fileformats/ImageFiles.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "numeric/TArray.h"
#include "numeric/TArray3D.h"
#include "numeric/ParallelBlocks.h"
#include "propagation/TBackPropagatedVolumes.h"
#include "peaks/PeakCriteraRecord.h"
#include "peaks/PlateauPeakSearch.h"
#include "peaks/TPeakList.h"
#include "propagation/ThreeDMaxima.h"
#include "propagation/VolumeAccess.h"

#include "tests/propagation/TomographyFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

std::string Data(const std::string& name) { return TomographyData(name); }
std::vector<float> ReadFloats(const std::string& name) { return ReadTomographyFloats(name); }

std::unique_ptr<TImage3D> VolumeOf(long nx, long ny, long nz, const std::vector<float>& values, float s = 1.0f) {
  auto v = std::make_unique<TImage3D>(nx, ny, nz);
  for (long i = 0; i < v->mData->mCount; ++i) v->mData->mData[i] = values[std::size_t(i)];
  v->mXScale = v->mYScale = v->mZScale = s;
  v->mCalibrationUnit = CalibrationUnit::kAngstrom;
  return v;
}

using Voxel = std::tuple<long, long, long>;

std::set<Voxel> Positions(TListArray<TPeak3D>& list) {
  std::set<Voxel> out;
  for (long i = 0; i < list.GetCount(); ++i) {
    const TPeak3D* p = list.GetEntry(i);
    out.insert({long(p->x), long(p->y), long(p->z)});
  }
  return out;
}

void PropagatedFixture(TBackPropagatedVolumes& v) {
  v.mExitWave = ImportMRCFile(Data("wave64.mrc"));
  v.mF0 = 5;
  v.mF1 = -15;
  v.mSections = 8;
  v.mDx = v.mDy = 0.2f;
  v.mVoltage = 300;
}

// The plane search done plainly: every plane cut from the volume voxel by voxel and searched
// (distance trunc(R / s) of the plane's finer sampling, the XY border, the XY area), the voxels
// found in all three orientations, and, strongest first, those no stronger candidate within R
// clears, in scan order with their values and phases.
std::vector<TPeak3D> PlainPlaneSearch(const std::vector<float>& values, const std::vector<float>& phases, long nx,
                                      long ny, long nz, const TPlaneMaximaSettings& s) {
  auto at = [&](long x, long y, long z) { return values[std::size_t(x + nx * (y + ny * z))]; };
  std::map<long, int> finds;
  const auto search = [&](long w, long h, float sampling1, float sampling2, short border, auto pixel, auto voxel,
                          bool xy) {
    PeakCriteraRecord c;
    c.minValue = s.minValue;
    c.maxValue = s.maxValue;
    c.border = border;
    c.minDistance = std::int16_t(std::min(s.radius / sampling1, s.radius / sampling2));
    TImage plane(w, h);
    for (long b = 0; b < h; ++b)
      for (long a = 0; a < w; ++a) plane.mData->mData[a + w * b] = pixel(a, b);
    plane.mData->ResetStatistics();
    std::set<long> found;
    if (const auto list = FindPeaks(plane, c))
      for (long k = 0; k < list->Count(); ++k) {
        const long a = std::lround(list->GetPeak(k)->x), b = std::lround(list->GetPeak(k)->y);
        if (xy && s.restrictXY && !(a >= s.left && a < s.right && b >= s.top && b < s.bottom)) continue;
        found.insert(voxel(a, b));
      }
    for (const long v : found) ++finds[v];
  };
  for (long z = 0; z < nz; ++z)
    search(
        nx, ny, s.sx, s.sy, s.xyBorder, [&](long a, long b) { return at(a, b, z); },
        [&](long a, long b) { return a + nx * (b + ny * z); }, true);
  for (long y = 0; y < ny; ++y)
    search(
        nx, nz, s.sx, s.sz, 0, [&](long a, long b) { return at(a, y, b); },
        [&](long a, long b) { return a + nx * (y + ny * b); }, false);
  for (long x = 0; x < nx; ++x)
    search(
        ny, nz, s.sy, s.sz, 0, [&](long a, long b) { return at(x, a, b); },
        [&](long a, long b) { return x + nx * (a + ny * b); }, false);
  TListArray<TPeak3D> candidates;
  for (const auto& [v, count] : finds)
    if (count == 3)
      candidates.AddEntry(
          new TPeak3D{float(v % nx), float((v / nx) % ny), float(v / (nx * ny)), values[std::size_t(v)]});
  SortPeaks(&candidates);
  std::set<long> cleared;
  const auto key = [&](const TPeak3D* p) { return long(p->x) + nx * (long(p->y) + ny * long(p->z)); };
  for (long i = candidates.GetCount() - 1; i >= 0; --i) {
    const TPeak3D* p = candidates.GetEntry(i);
    if (cleared.count(key(p))) continue;
    for (long j = 0; j < candidates.GetCount(); ++j) {
      const TPeak3D* q = candidates.GetEntry(j);
      const double dx = (q->x - p->x) * s.sx, dy = (q->y - p->y) * s.sy, dz = (q->z - p->z) * s.sz;
      if (j != i && dx * dx + dy * dy + dz * dz <= double(s.radius) * s.radius) cleared.insert(key(q));
    }
  }
  std::vector<TPeak3D> out;
  for (const auto& [v, count] : finds)
    if (count == 3 && !cleared.count(v)) {
      TPeak3D p{float(v % nx), float((v / nx) % ny), float(v / (nx * ny)), values[std::size_t(v)]};
      p.phase = phases.empty() ? 0.0f : phases[std::size_t(v)];
      out.push_back(p);
    }
  return out;
}

}  // namespace

TEST(BackPropagation, SectionsOfAnOpenedWaveMatchNumpy) {
  TBackPropagatedVolumes v;
  PropagatedFixture(v);
  ASSERT_TRUE(v.mExitWave);
  ASSERT_TRUE(v.mExitWave->mData->mIsComplex);
  std::vector<double> seen;
  EXPECT_EQ(v.PropagateWave(false, [&](double p) { seen.push_back(p); }), "");
  ASSERT_TRUE(v.mModulus && v.mPhase);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 100.0);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  const std::vector<float> modulus = ReadFloats("wave64_modulus.f32"), phase = ReadFloats("wave64_phase.f32");
  ASSERT_EQ(long(modulus.size()), v.mModulus->mData->mCount);
  double worstModulus = 0, worstPhase = 0;
  float low = 1e9f, high = -1e9f;
  for (std::size_t i = 0; i < modulus.size(); ++i) {
    worstModulus = std::max(worstModulus, double(std::fabs(v.mModulus->mData->mData[i] - modulus[i])));
    // Phases near ±π may wrap; compare on the circle, where the modulus is not tiny.
    if (modulus[i] > 1e-3f) {
      const double d = std::remainder(double(v.mPhase->mData->mData[i]) - phase[i], 2 * std::numbers::pi);
      worstPhase = std::max(worstPhase, std::fabs(d));
    }
    low = std::min(low, modulus[i]);
    high = std::max(high, modulus[i]);
  }
  EXPECT_LT(worstModulus, 1e-5);
  EXPECT_LT(worstPhase, 1e-3);
  std::fprintf(stderr, "WORST %g %g\n", worstModulus, worstPhase);
  // dz = |F1 − F0| / n in Å whatever the wave's unit, extents from it.
  EXPECT_FLOAT_EQ(v.mDz, 2.5f);
  EXPECT_EQ(v.mModulus->mCalibrationUnit, CalibrationUnit::kAngstrom);
  EXPECT_FLOAT_EQ(v.mModulus->mZScale, 2.5f);
  EXPECT_FLOAT_EQ(v.mModulus->PhysicalWidth(), 64 * 0.2f);
  EXPECT_NEAR(v.mMinimum, low, 1e-5);
  EXPECT_NEAR(v.mMaximum, high, 1e-5);
  EXPECT_FLOAT_EQ(v.mUpperThreshold, 1.01f * v.mMaximum);
  EXPECT_FLOAT_EQ(v.mLowerThreshold, v.mMinimum + 0.05f * (v.mMaximum - v.mMinimum));
  // The strips are cut through the centre row.
  ASSERT_TRUE(v.mModulusStrip && v.mPhaseStrip);
  EXPECT_EQ(v.mModulusStrip->mWidth, 21);
  EXPECT_EQ(v.mModulusStrip->mHeight, 8);
  EXPECT_FLOAT_EQ(v.mModulusStrip->mData->mData[10 + 21 * 3], v.mModulus->mData->mData[32 + 64 * (32 + 64 * 3)]);
}

TEST(BackPropagation, MaskingBlanksOnlyBelowTheLimit) {
  TBackPropagatedVolumes v;
  PropagatedFixture(v);
  ASSERT_EQ(v.PropagateWave(true), "");
  const std::vector<float> modulus = ReadFloats("wave64_modulus.f32"), phase = ReadFloats("wave64_phase.f32");
  long blanked = 0;
  for (std::size_t i = 0; i < modulus.size(); ++i) {
    const double im = modulus[i] * std::sin(phase[i]);
    if (im < -1e-4) {
      EXPECT_EQ(v.mModulus->mData->mData[i], 0.0f);
      ++blanked;
    } else if (im > 1e-4) {
      EXPECT_NEAR(v.mModulus->mData->mData[i], modulus[i], 1e-5);
    }
  }
  EXPECT_GT(blanked, 0);
}

TEST(BackPropagation, BadParametersAreRefusedWithoutVolumes) {
  struct Case {
    long n;
    float dx, voltage, f1;
  };
  for (const Case c : {Case{0, 0.2f, 300, -15}, Case{-3, 0.2f, 300, -15}, Case{8, 0, 300, -15}, Case{8, 0.2f, 0, -15},
                       Case{8, 0.2f, 300, NAN}}) {
    TBackPropagatedVolumes v;
    PropagatedFixture(v);
    v.mSections = c.n;
    v.mDx = c.dx;
    v.mVoltage = c.voltage;
    v.mF1 = c.f1;
    EXPECT_NE(v.PropagateWave(false), "") << c.n << " " << c.dx;
    EXPECT_FALSE(v.mModulus);
  }
  // Equal foci give sections at F0 and dz = 0, not a failure.
  TBackPropagatedVolumes v;
  PropagatedFixture(v);
  v.mF1 = v.mF0;
  v.mSections = 2;
  EXPECT_EQ(v.PropagateWave(false), "");
  EXPECT_EQ(v.mDz, 0.0f);
  for (long i = 0; i < 64 * 64; ++i)
    ASSERT_FLOAT_EQ(v.mModulus->mData->mData[i], v.mModulus->mData->mData[i + 64 * 64]);
}

TEST(BackPropagation, FilterGivesZeroMeanAndBlocksTheRoot) {
  TBackPropagatedVolumes v;
  PropagatedFixture(v);
  ASSERT_EQ(v.PropagateWave(false), "");
  // The default limit, a quarter of the smaller Nyquist frequency, and one above every frequency.
  for (float gMax : {0.25f * 0.5f / 0.2f, 100.0f}) {
    ASSERT_TRUE(v.ApplyGSquareFilter(gMax));
    for (long k = 0; k < 8; ++k) {
      double sum = 0;
      for (long i = 0; i < 64 * 64; ++i) sum += v.mModulus->mData->mData[k * 64 * 64 + i];
      EXPECT_NEAR(sum / (64 * 64), 0.0, 1e-6) << k;
    }
    EXPECT_LT(v.mMinimum, 0.0f);
    EXPECT_FLOAT_EQ(v.mLowerThreshold, 0.05f * v.mMaximum);
  }
  // The filter is g² up to the limit and 0 at the zero frequency (the centre).
  ASSERT_TRUE(v.mFilter);
  EXPECT_EQ(v.mFilter->mData->mData[32 + 64 * 32], 0.0f);
  const float g = 1.0f / (64 * 0.2f);
  EXPECT_FLOAT_EQ(v.mFilter->mData->mData[33 + 64 * 32], g * g);
  // Roots of negative voxels are refused until the next propagation.
  EXPECT_FALSE(v.ToggleModulusIntensity());
  ASSERT_EQ(v.PropagateWave(false), "");
  EXPECT_TRUE(v.ToggleModulusIntensity());
}

TEST(BackPropagation, SquaringTwiceRestoresTheModulus) {
  TBackPropagatedVolumes v;
  PropagatedFixture(v);
  ASSERT_EQ(v.PropagateWave(false), "");
  const std::vector<float> before(v.mModulus->mData->mData, v.mModulus->mData->mData + v.mModulus->mData->mCount);
  const float high = v.mMaximum;
  ASSERT_TRUE(v.ToggleModulusIntensity());
  EXPECT_EQ(v.mModulusState, 1);
  EXPECT_FLOAT_EQ(v.mMaximum, high * high);
  ASSERT_TRUE(v.ToggleModulusIntensity());
  EXPECT_EQ(v.mModulusState, 2);
  for (std::size_t i = 0; i < before.size(); i += 97) EXPECT_NEAR(v.mModulus->mData->mData[i], before[i], 1e-6);
}

TEST(BackPropagation, BlankingByPhaseAndStripColumns) {
  TBackPropagatedVolumes v;
  PropagatedFixture(v);
  ASSERT_EQ(v.PropagateWave(false), "");
  ASSERT_TRUE(v.SetModulusToZeroForNegativePhase());
  for (long i = 0; i < v.mModulus->mData->mCount; ++i)
    if (v.mPhase->mData->mData[i] < -0.00001f) {
      ASSERT_EQ(v.mModulus->mData->mData[i], 0.0f);
    }
  // A point at x = 3 writes strip columns 7 to 20 and leaves 0 to 6 as they were.
  v.mModulusStrip.reset();
  v.CreateCrossSectionModulus(3.0f, 40.0f);
  ASSERT_TRUE(v.mModulusStrip);
  for (long k = 0; k < 8; ++k)
    for (long c = 0; c < 21; ++c) {
      const float s = v.mModulusStrip->mData->mData[c + 21 * k];
      if (c < 7) {
        EXPECT_EQ(s, 0.0f);
      } else
        EXPECT_EQ(s, v.mModulus->mData->mData[(c - 7) + 64 * (40 + 64 * k)]);
    }
}

TEST(BackPropagation, ComplexVolumeInNanometresBecomesAngstrom) {
  auto volume = std::make_unique<TImage3D>(8, 6, 4, kComplexArray);
  for (long i = 0; i < volume->mData->mCount; ++i) {
    volume->mData->mData[2 * i] = float(i % 7) - 3;
    volume->mData->mData[2 * i + 1] = float(i % 5) - 2;
  }
  volume->mXScale = volume->mYScale = 0.02f;
  volume->mZScale = 0.1f;
  volume->mCalibrationUnit = CalibrationUnit::kNanometre;
  TBackPropagatedVolumes v;
  v.TakeVolume(std::move(volume));
  ASSERT_TRUE(v.mModulus && v.mPhase);
  EXPECT_FLOAT_EQ(v.mDx, 0.2f);
  EXPECT_FLOAT_EQ(v.mDz, 1.0f);
  EXPECT_EQ(v.mModulus->mCalibrationUnit, CalibrationUnit::kAngstrom);
  EXPECT_FLOAT_EQ(v.mModulus->mXScale, 0.2f);
  EXPECT_FLOAT_EQ(v.mF1, 4.0f);
  EXPECT_FLOAT_EQ(v.mModulus->mData->mData[1], std::hypot(-2.0f, -1.0f));
  EXPECT_FLOAT_EQ(v.mPhase->mData->mData[1], std::atan2(-1.0f, -2.0f));
  ASSERT_TRUE(v.mModulusStrip);
  EXPECT_FALSE(v.mPhaseStrip);
}

// The sections are shared out among the cores in fixed blocks: a run whose blocks all run on
// one thread (a nested parallel call does) gives the same volumes bit for bit, across a chunk
// boundary and a short last block too.
TEST(BackPropagation, SectionsAreTheSameOnOneThreadAndOnAllCores) {
  TBackPropagatedVolumes all, one;
  PropagatedFixture(all);
  PropagatedFixture(one);
  all.mSections = one.mSections = 70;
  ASSERT_EQ(all.PropagateWave(false), "");
  numeric::ForEachBlock(2, 1, [&](long block, long, long) {
    if (block == 0) {
      EXPECT_EQ(one.PropagateWave(false), "");
    }
  });
  ASSERT_TRUE(all.mModulus && one.mModulus && all.mPhase && one.mPhase);
  const TArray3D &a = *all.mModulus->mData, &b = *one.mModulus->mData;
  ASSERT_EQ(a.mCount, b.mCount);
  EXPECT_TRUE(std::equal(a.mData, a.mData + a.mCount, b.mData));
  EXPECT_TRUE(std::equal(all.mPhase->mData->mData, all.mPhase->mData->mData + a.mCount, one.mPhase->mData->mData));
  // The last section is the wave 70 steps on: its modulus differs from the first's.
  EXPECT_NE(a.mData[69 * 64 * 64 + 2080], a.mData[2080]);
}

// A second run of the same size writes over the volumes of the first: nothing of the first run
// may remain, extrema and strips included.
TEST(BackPropagation, RerunOverKeptVolumesEqualsAFreshRun) {
  TBackPropagatedVolumes again, fresh;
  PropagatedFixture(again);
  PropagatedFixture(fresh);
  ASSERT_EQ(again.PropagateWave(true), "");
  again.mF0 = fresh.mF0 = -3;
  ASSERT_EQ(again.PropagateWave(false), "");
  ASSERT_EQ(fresh.PropagateWave(false), "");
  const TArray3D &a = *again.mModulus->mData, &b = *fresh.mModulus->mData;
  ASSERT_EQ(a.mCount, b.mCount);
  EXPECT_TRUE(std::equal(a.mData, a.mData + a.mCount, b.mData));
  EXPECT_TRUE(std::equal(again.mPhase->mData->mData, again.mPhase->mData->mData + a.mCount, fresh.mPhase->mData->mData));
  EXPECT_EQ(again.mMinimum, fresh.mMinimum);
  EXPECT_EQ(again.mMaximum, fresh.mMaximum);
  ASSERT_TRUE(again.mPhaseStrip && fresh.mPhaseStrip);
  EXPECT_EQ(again.mPhaseStrip->mData->mData[10 + 21 * 5], fresh.mPhaseStrip->mData->mData[10 + 21 * 5]);
}

// ---- 3-D maxima ------------------------------------------------------------------------------

TEST(ThreeDMaxima, BlobMaximaEqualScipyMaximumFilter) {
  auto volume = VolumeOf(32, 32, 32, ReadFloats("blobs32.f32"));
  std::set<Voxel> expected;
  std::ifstream in(Data("blobs32_maxima.txt"));
  long x, y, z;
  while (in >> x >> y >> z) expected.insert({x, y, z});
  ASSERT_EQ(expected.size(), 7u);
  std::vector<std::string> log;
  // Each Report call kept apart, so the last one can be checked.
  TMessageSinks old = InstallMessageSinks({nullptr, nullptr, [&](std::string_view t) { log.emplace_back(t); }, nullptr});
  auto experimental = ExperimentalFindMaxima(volume.get(), 0.1f, 2.0f, 1.0f);
  InstallMessageSinks(old);
  ASSERT_TRUE(experimental);
  EXPECT_EQ(Positions(*experimental), expected);
  EXPECT_EQ(log.back(), "Finished finding peaks\n");
  // Values are the voxels, phase 0, in z, y, x scan order.
  for (long i = 0; i < experimental->GetCount(); ++i) {
    const TPeak3D* p = experimental->GetEntry(i);
    EXPECT_EQ(p->value, volume->mData->mData[long(p->x) + 32 * (long(p->y) + 32 * long(p->z))]);
    EXPECT_EQ(p->phase, 0.0f);
    if (i > 0) {
      EXPECT_LE(experimental->GetEntry(i - 1)->z, p->z);
    }
  }
  auto lines = FindMaxima(volume.get(), 0.1f, 2.0f, 1.0f);
  ASSERT_TRUE(lines);
  EXPECT_EQ(Positions(*lines), expected);
}

TEST(ThreeDMaxima, RadiusSuppressesTheWeakerOfTwoClosePeaks) {
  // Two narrow blobs three voxels apart along x: both survive R = 2, only the stronger R = 3
  // (the bound is inclusive).
  std::vector<float> values(16 * 16 * 16, 0.0f);
  auto blob = [&](long cx, long cy, long cz, float a) {
    for (long z = 0; z < 16; ++z)
      for (long y = 0; y < 16; ++y)
        for (long x = 0; x < 16; ++x)
          values[std::size_t(x + 16 * (y + 16 * z))] +=
              a * std::exp(-float((x - cx) * (x - cx) + (y - cy) * (y - cy) + (z - cz) * (z - cz)) / 0.5f);
  };
  blob(6, 8, 8, 1.0f);
  blob(9, 8, 8, 0.9f);
  auto volume = VolumeOf(16, 16, 16, values);
  TPlaneMaximaSettings s;
  s.minValue = 0.5f;
  s.maxValue = 2;
  s.radius = 1;
  auto both = PlaneMaximaSearch(*volume, s);
  ASSERT_TRUE(both);
  EXPECT_EQ(Positions(*both), (std::set<Voxel>{{6, 8, 8}, {9, 8, 8}}));
  // R = 3 with a sampling of 1.5 along x: the 2-D distance is trunc(3/1.5) = 2 pixels, so the
  // planes keep both and the close-peak removal (3 voxels × 1.5 Å = 4.5 Å > 3) keeps both too;
  // at 1.0 Å the distance is exactly 3 and the weaker goes.
  s.radius = 3;
  s.sx = 1.0f;
  s.minValue = 0.5f;
  auto one = PlaneMaximaSearch(*volume, s);
  ASSERT_TRUE(one);
  EXPECT_EQ(Positions(*one), (std::set<Voxel>{{6, 8, 8}}));
}

namespace {

// count values of `levels` levels in [0, 1), drawn from a linear congruential sequence.
std::vector<float> QuantisedNoise(long count, std::uint32_t seed, std::uint32_t levels) {
  std::vector<float> values(static_cast<std::size_t>(count));
  for (float& value : values) {
    seed = seed * 1664525u + 1013904223u;
    value = float((seed >> 24) % levels) / float(levels);
  }
  return values;
}

}  // namespace

TEST(ThreeDMaxima, OneThreadAndAllCoresGiveTheSameList) {
  // Quantised noise: many maxima, plateaus and ties, so any dependence on how the planes are
  // shared out among threads would show in the order or the set.
  const long n = 40;
  const std::vector<float> values = QuantisedNoise(n * n * n, 12345, 8);
  auto volume = VolumeOf(n, n, n, values);
  TPlaneMaximaSettings s;
  s.minValue = 0.3f;
  s.maxValue = 1;
  s.radius = 1.5f;
  s.threads = 1;
  auto serial = PlaneMaximaSearch(*volume, s);
  ASSERT_TRUE(serial);
  ASSERT_GT(serial->GetCount(), 50);
  for (const int threads : {0, 2, 3}) {
    s.threads = threads;
    auto parallel = PlaneMaximaSearch(*volume, s);
    ASSERT_TRUE(parallel);
    ASSERT_EQ(serial->GetCount(), parallel->GetCount()) << threads;
    for (long i = 0; i < serial->GetCount(); ++i) EXPECT_TRUE(*serial->GetEntry(i) == *parallel->GetEntry(i)) << i;
  }
  // The same volume as the real parts of complex voxels, whose planes are gathered voxel by
  // voxel where real ones go in tiles, gives the same list.
  auto complex = std::make_unique<TImage3D>(n, n, n, kComplexArray);
  for (long i = 0; i < n * n * n; ++i) {
    complex->mData->mData[2 * i] = values[std::size_t(i)];
    complex->mData->mData[2 * i + 1] = 1.0f - values[std::size_t(i)];
  }
  for (const int threads : {0, 1}) {
    s.threads = threads;
    auto list = PlaneMaximaSearch(*complex, s);
    ASSERT_TRUE(list);
    ASSERT_EQ(serial->GetCount(), list->GetCount()) << threads;
    for (long i = 0; i < serial->GetCount(); ++i) EXPECT_TRUE(*serial->GetEntry(i) == *list->GetEntry(i)) << i;
  }
}

// Planes large enough that the search goes in several chunks, on one thread and on two (a chunk
// then holds planes of two orientations and YZ groups): the log lists the orientations and their
// planes in order whatever the chunks, the progress only grows, the peaks are the same, and a stop
// between chunks ends the search with no error.
TEST(ThreeDMaxima, ChunksKeepTheLogInOrder) {
  const long nx = 300, ny = 300, nz = 6;
  auto volume = VolumeOf(nx, ny, nz, QuantisedNoise(nx * ny * nz, 777, 16));
  std::vector<std::string> expected;
  const std::pair<const char*, long> orientations[] = {{"XY", nz}, {"XZ", ny}, {"YZ", nx}};
  for (const auto& [name, planes] : orientations) {
    expected.push_back(std::string("Finding peaks in the ") + name + " planes...\n");
    for (long q = 1; q <= planes; ++q)
      expected.push_back("Processing plane number " + std::to_string(q) + " of " + std::to_string(planes) + "...\n");
  }
  TPlaneMaximaSettings s;
  s.minValue = 0.5f;
  s.maxValue = 1;
  s.radius = 2;
  std::unique_ptr<TListArray<TPeak3D>> first;
  for (const int threads : {1, 2}) {
    SCOPED_TRACE(threads);
    s.threads = threads;
    std::vector<std::string> log;
    std::vector<double> progress;
    s.log = [&](const std::string& line) {
      if (line.rfind("Finding peaks in", 0) == 0 || line.rfind("Processing plane", 0) == 0) log.push_back(line);
    };
    // The chunks' polls are those with no message before "Processing Peaks...".
    bool planesDone = false;
    s.poll = [&](double p, const char* message) {
      if (message && std::string(message) == "Processing Peaks...") planesDone = true;
      if (!message && !planesDone) progress.push_back(p);
      return true;
    };
    auto list = PlaneMaximaSearch(*volume, s);
    ASSERT_TRUE(list);
    EXPECT_EQ(log, expected);
    // Several chunks, each announced by its progress, which only grows.
    ASSERT_GE(progress.size(), 2u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    if (!first) {
      ASSERT_GT(list->GetCount(), 20);
      first = std::move(list);
      continue;
    }
    ASSERT_EQ(list->GetCount(), first->GetCount());
    for (long i = 0; i < list->GetCount(); ++i) EXPECT_TRUE(*list->GetEntry(i) == *first->GetEntry(i)) << i;
  }
  // A stop at the second chunk.
  int chunks = 0;
  s.log = nullptr;
  s.poll = [&](double, const char* message) { return message || ++chunks < 2; };
  std::string error = "not cleared";
  EXPECT_FALSE(PlaneMaximaSearch(*volume, s, &error));
  EXPECT_EQ(error, "");
  EXPECT_EQ(chunks, 2);
}

// A volume of unequal sides, none a multiple of the groups in which planes are gathered, with
// three separated blobs: the maxima are their centres, from real voxels and from the real parts
// of complex ones.
TEST(ThreeDMaxima, BlobCentresInAVolumeOfUnequalSides) {
  const long nx = 21, ny = 13, nz = 11;
  const long centres[][3] = {{4, 3, 2}, {15, 9, 7}, {10, 6, 5}};
  std::vector<float> values(std::size_t(nx * ny * nz), 0.0f);
  for (long z = 0; z < nz; ++z)
    for (long y = 0; y < ny; ++y)
      for (long x = 0; x < nx; ++x)
        for (const auto& c : centres) {
          const float r2 = float((x - c[0]) * (x - c[0]) + (y - c[1]) * (y - c[1]) + (z - c[2]) * (z - c[2]));
          values[std::size_t(x + nx * (y + ny * z))] += std::exp(-r2) * (1.0f + 0.1f * float(c[0]) / 15.0f);
        }
  const std::set<Voxel> expected{{4, 3, 2}, {15, 9, 7}, {10, 6, 5}};
  for (const bool complex : {false, true}) {
    auto volume = std::make_unique<TImage3D>(nx, ny, nz, complex ? kComplexArray : kRealArray);
    for (long i = 0; i < nx * ny * nz; ++i) {
      if (complex) {
        volume->mData->mData[2 * i] = values[std::size_t(i)];
        volume->mData->mData[2 * i + 1] = 3.0f - values[std::size_t(i)];  // largest where the real parts are least
      } else {
        volume->mData->mData[i] = values[std::size_t(i)];
      }
    }
    TPlaneMaximaSettings s;
    s.minValue = 0.5f;
    s.maxValue = 2;
    s.radius = 1;
    for (const int threads : {0, 1}) {
      s.threads = threads;
      auto list = PlaneMaximaSearch(*volume, s);
      ASSERT_TRUE(list) << complex << threads;
      EXPECT_EQ(Positions(*list), expected) << complex << threads;
      // In scan order, with the voxels' values.
      ASSERT_EQ(list->GetCount(), 3);
      EXPECT_EQ(list->GetEntry(0)->z, 2.0f);
      EXPECT_EQ(list->GetEntry(2)->z, 7.0f);
      EXPECT_EQ(list->GetEntry(1)->value, values[std::size_t(10 + nx * (6 + ny * 5))]);
    }
  }
}

// The stages of the plane search against the search done plainly, on a volume of unequal sides
// that fills one full group of YZ planes and leaves tails in x and y, with unequal samplings, an
// XY border and area, and phases: real voxels and the real parts of complex ones, on one thread
// and on all.
TEST(ThreeDMaxima, StagesGiveThePlainSearch) {
  const long nx = 35, ny = 20, nz = 9;
  std::vector<float> values(std::size_t(nx * ny * nz)), phases(values.size());
  std::mt19937 random(11);
  std::uniform_real_distribution<float> noise(0, 0.3f);
  for (long z = 0; z < nz; ++z)
    for (long y = 0; y < ny; ++y)
      for (long x = 0; x < nx; ++x) {
        const std::size_t i = std::size_t(x + nx * (y + ny * z));
        values[i] = float(std::cos(x * 0.9) + std::cos(y * 1.1) + std::cos(z * 1.4)) + noise(random);
        phases[i] = float(i % 13) / 13.0f;
      }
  TPlaneMaximaSettings s;
  s.minValue = 0.8f;
  s.maxValue = 4;
  s.radius = 2.5f;
  s.sx = 0.7f, s.sy = 1.1f, s.sz = 1.3f;
  s.xyBorder = 2;
  s.restrictXY = true;
  s.left = 3, s.top = 1, s.right = 32, s.bottom = 18;
  TImage3D phase(nx, ny, nz);
  std::copy(phases.begin(), phases.end(), phase.mData->mData);
  s.phase = &phase;
  const std::vector<TPeak3D> expected = PlainPlaneSearch(values, phases, nx, ny, nz, s);
  ASSERT_GT(expected.size(), 10u);
  for (const bool complex : {false, true}) {
    TImage3D volume(nx, ny, nz, complex ? kComplexArray : kRealArray);
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (complex) {
        volume.mData->mData[2 * i] = values[i];
        volume.mData->mData[2 * i + 1] = -values[i];
      } else {
        volume.mData->mData[i] = values[i];
      }
    }
    for (const int threads : {1, 0}) {
      SCOPED_TRACE(std::string(complex ? "complex" : "real") + ", threads " + std::to_string(threads));
      s.threads = threads;
      const auto list = PlaneMaximaSearch(volume, s);
      ASSERT_TRUE(list);
      ASSERT_EQ(std::size_t(list->GetCount()), expected.size());
      for (long i = 0; i < list->GetCount(); ++i) {
        const TPeak3D& p = *list->GetEntry(i);
        const TPeak3D& e = expected[std::size_t(i)];
        EXPECT_EQ(std::tie(p.x, p.y, p.z, p.value, p.phase), std::tie(e.x, e.y, e.z, e.value, e.phase)) << i;
      }
    }
  }
}

// The candidates are the voxels listed exactly three times over the orientations' lists, found
// slab by slab: against a plain count, with voxels in every slab, at slab edges and listed up to
// four times.
TEST(ThreeDMaxima, CandidatesAreTheVoxelsFoundThreeTimes) {
  const long plane = 30, nz = 11;
  std::mt19937 random(3);
  std::uniform_int_distribution<long> voxel(0, plane * nz - 1);
  std::uniform_int_distribution<int> lists(0, 6);
  std::vector<std::vector<long>> hits[3];
  for (auto& orientation : hits) orientation.resize(7);
  std::map<long, int> count;
  for (int k = 0; k < 400; ++k) {
    const long v = voxel(random);
    const int orientation = k % 3;
    std::vector<long>& list = hits[orientation][std::size_t(lists(random))];
    // An XY plane lists a voxel once.
    if (orientation == 0 && std::find(list.begin(), list.end(), v) != list.end()) continue;
    list.push_back(v);
    ++count[v];
  }
  for (auto& orientation : hits)
    for (auto& list : orientation) std::sort(list.begin(), list.end());
  std::vector<long> expected;
  for (const auto& [v, n] : count)
    if (n == 3) expected.push_back(v);
  ASSERT_GT(expected.size(), 10u);
  EXPECT_EQ(VoxelsFoundThrice(hits, nz, plane), expected);
}

// Strongest first, a standing candidate clears every other within R (inclusive, in Å with
// unequal samplings); against all pairs compared plainly. A stop asked for ends the removal.
TEST(ThreeDMaxima, CloseCandidatesGiveWayToStrongerOnes) {
  const long nx = 14, ny = 11, nz = 9;
  std::mt19937 random(7);
  std::uniform_int_distribution<long> voxel(0, nx * ny * nz - 1);
  std::set<long> chosen;
  while (chosen.size() < 150) chosen.insert(voxel(random));
  const std::vector<long> voxels(chosen.begin(), chosen.end());
  std::vector<float> value(voxels.size());
  for (std::size_t k = 0; k < voxels.size(); ++k) value[k] = float((k * 7919) % voxels.size());  // distinct
  TListArray<TPeak3D> list;
  for (std::size_t k = 0; k < voxels.size(); ++k) {
    const long v = voxels[k];
    list.AddEntry(new TPeak3D{float(v % nx), float((v / nx) % ny), float(v / (nx * ny)), value[k]});
  }
  SortPeaks(&list);
  TClosePeakRemoval removal{nx, ny, nz, 0.7f, 1.1f, 1.3f, 2.5f, nullptr};
  std::vector<char> standing;
  ASSERT_TRUE(ClearClosePeaks(removal, voxels, PeakEntries(list), standing));
  std::vector<std::size_t> order(voxels.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return value[a] > value[b]; });
  std::vector<char> expected(voxels.size(), 1);
  for (const std::size_t a : order) {
    if (!expected[a]) continue;
    for (std::size_t b = 0; b < voxels.size(); ++b) {
      const double dx = double(voxels[b] % nx - voxels[a] % nx) * 0.7,
                   dy = double((voxels[b] / nx) % ny - (voxels[a] / nx) % ny) * 1.1,
                   dz = double(voxels[b] / (nx * ny) - voxels[a] / (nx * ny)) * 1.3;
      if (b != a && dx * dx + dy * dy + dz * dz <= 2.5 * 2.5) expected[b] = 0;
    }
  }
  EXPECT_EQ(standing, expected);
  EXPECT_GT(std::count(expected.begin(), expected.end(), 0), 20);
  EXPECT_GT(std::count(expected.begin(), expected.end(), 1), 20);
  removal.poll = [] { return false; };
  EXPECT_FALSE(ClearClosePeaks(removal, voxels, PeakEntries(list), standing));
}

TEST(ThreeDMaxima, RefusalsAndAbort) {
  auto volume = VolumeOf(32, 32, 32, ReadFloats("blobs32.f32"));
  std::string error;
  TPlaneMaximaSettings s;
  s.minValue = 0.1f;
  s.maxValue = 2;
  s.sz = 0;
  EXPECT_FALSE(PlaneMaximaSearch(*volume, s, &error));
  EXPECT_NE(error, "");
  s.sz = 1;
  s.radius = 1e6f;  // 1e6 pixels does not fit a 16-bit distance
  EXPECT_FALSE(PlaneMaximaSearch(*volume, s, &error));
  EXPECT_NE(error, "");
  s.radius = 1;
  int polls = 0;
  s.poll = [&](double, const char*) { return ++polls < 40; };
  EXPECT_FALSE(PlaneMaximaSearch(*volume, s, &error));
  EXPECT_EQ(error, "");
  EXPECT_EQ(polls, 40);
}

TEST(ThreeDMaxima, SortPeaksOrdersFromTheNewestDown) {
  TListArray<TPeak3D> list;
  const float values[] = {3, 1, 4, 1, 5, 9, 2, 6};
  for (int i = 0; i < 8; ++i) list.AddEntry(new TPeak3D{float(i), 0, 0, values[i]});
  list.GetEntry(2)->flag = true;
  SortPeaks(&list);
  for (long i = 1; i < 8; ++i) EXPECT_LE(list.GetEntry(i - 1)->value, list.GetEntry(i)->value);
  EXPECT_EQ(list.GetEntry(7)->value, 9.0f);
  EXPECT_EQ(list.GetEntry(7)->x, 5.0f);
  EXPECT_TRUE(list.GetEntry(2)->flag);  // flags stay with their entries
  TListArray<TPeak3D> empty;
  SortPeaks(&empty);
  EXPECT_EQ(empty.GetCount(), 0);
}

// Blanking a wave by its phase: a pixel whose imaginary part is below −0.00001 becomes 0 + 0i
// (the limit itself is kept); a real image is left alone.
TEST(BackPropagation, BlankingAWaveWhereItsImaginaryPartIsNegative) {
  const float values[] = {1, -1, 2, -0.00001f, 3, -0.00002f, 4, 0.5f};
  TImage wave(2, 2, values, 90.0f, ImageDataType::kComplex32);
  TBackPropagatedVolumes::SetWaveToZeroForNegativePhase(&wave);
  const float expected[] = {0, 0, 2, -0.00001f, 0, 0, 4, 0.5f};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(wave.mData->mData[i], expected[i]) << i;

  const float real[] = {-1, -2, 3, -4};
  TImage image(2, 2, real);
  TBackPropagatedVolumes::SetWaveToZeroForNegativePhase(&image);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(image.mData->mData[i], real[i]) << i;
  TBackPropagatedVolumes::SetWaveToZeroForNegativePhase(nullptr);
}
