// The peak motif and its thresholds, and the maxima model: its slices and colours, the
// structure file it writes ("Peaks.at") read back by the program's structure reader.

#include "crystal/StructureFileReaders.h"
#include "crystal/TCrystal.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "numeric/TArray.h"
#include "numeric/TArray3D.h"
#include "propagation/PeakMotif.h"
#include "propagation/TBigBangObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// A 20 × 20 × 5 volume in Å (0.2 Å voxels, 1 Å sections) with Gaussian bumps of height a at the
// given voxels.
std::unique_ptr<TImage3D> Bumps(std::initializer_list<std::array<float, 4>> bumps) {
  auto v = std::make_unique<TImage3D>(20, 20, 5);
  for (long z = 0; z < 5; ++z)
    for (long y = 0; y < 20; ++y)
      for (long x = 0; x < 20; ++x) {
        float s = 0.01f;
        for (const auto& b : bumps)
          s += b[3] * std::exp(-((x - b[0]) * (x - b[0]) + (y - b[1]) * (y - b[1])) / 3.0f - (z - b[2]) * (z - b[2]) / 2.0f);
        v->mData->mData[x + 20 * (y + 20 * z)] = s;
      }
  v->mXScale = v->mYScale = 0.2f;
  v->mZScale = 1.0f;
  v->mCalibrationUnit = CalibrationUnit::kAngstrom;
  return v;
}

std::unique_ptr<TListArray<TPeak3D>> ListOf(std::initializer_list<TPeak3D> peaks) {
  auto list = std::make_unique<TListArray<TPeak3D>>();
  for (const TPeak3D& p : peaks) list->AddEntry(new TPeak3D(p));
  return list;
}

}  // namespace

TEST(PeakMotif, SizesFromWidthAndSampling) {
  struct Case {
    float width, sampling;
    long h;
  };
  for (const Case c : {Case{1.0f, 0.2f, 2}, Case{1.0f, 0.5f, 1}, Case{0.1f, 0.5f, 0}, Case{1.0f, 0.0f, -1}}) {
    EXPECT_EQ(MotifHalfWidth(c.width, c.sampling), c.h) << c.width << " at " << c.sampling;
  }
}

TEST(PeakMotif, MotifOfOnePeakIsItsNeighbourhoodAndCorrelatesFully) {
  auto volume = Bumps({{8, 9, 2, 1.0f}, {14, 5, 2, 0.7f}});
  volume->SetPeakList(ListOf({{8, 9, 2, 1.0f}}));
  auto motif = ExtractPeakMotif(volume.get(), 1.0f);
  ASSERT_TRUE(motif);
  ASSERT_EQ(motif->mWidth, 5);
  for (long j = 0; j < 5; ++j)
    for (long i = 0; i < 5; ++i)
      EXPECT_FLOAT_EQ(motif->mData->mData[i + 5 * j], volume->mData->mData[(6 + i) + 20 * ((7 + j) + 20 * 2)]);
  // The window's 2-D test does not subtract the mean: the peak itself has cc = 1, a flat
  // neighbourhood less, and the order is reversed.
  auto peaks = ListOf({{8, 9, 2, 1}, {14, 5, 2, 0.7f}, {3, 14, 2, 0.01f}});
  auto kept = ThresholdPeaksWithMotif(*volume, *peaks, *motif, nullptr, false, 1.0f, 1.0f, 0.9999f);
  ASSERT_EQ(kept->GetCount(), 2);
  EXPECT_EQ(kept->GetEntry(0)->x, 14.0f);
  EXPECT_EQ(kept->GetEntry(1)->x, 8.0f);
  // A square touching the last column (x + h = nx − 1) does not take part.
  auto edge = ListOf({{17, 9, 2, 1}});
  EXPECT_EQ(ThresholdPeaksWithMotif(*volume, *edge, *motif, nullptr, false, 1.0f, 1.0f, -2.0f)->GetCount(), 0);
  auto inside = ListOf({{16, 9, 2, 1}});
  EXPECT_EQ(ThresholdPeaksWithMotif(*volume, *inside, *motif, nullptr, false, 1.0f, 1.0f, -2.0f)->GetCount(), 1);
}

TEST(PeakMotif, ScriptThresholdSubtractsTheMeanAndRefusesNonSquareMotifs) {
  auto volume = Bumps({{8, 9, 2, 1.0f}, {14, 5, 2, 0.7f}});
  volume->SetPeakList(ListOf({{8, 9, 2, 1}, {14, 5, 2, 0.7f}, {4, 15, 2, 0.01f}}));
  auto motif = ExtractPeakMotif(volume.get(), 1.0f);
  ASSERT_TRUE(motif);
  TImage wide(5, 3);
  EXPECT_FALSE(ThresholdPeaksUsingPeakMotif(volume.get(), wide, 0.0f));
  EXPECT_EQ(volume->mPeaks->GetCount(), 3);
  // A flat neighbourhood correlates 0 with a zero-mean motif; the bumps positively.
  ASSERT_TRUE(ThresholdPeaksUsingPeakMotif(volume.get(), *motif, 0.3f));
  ASSERT_EQ(volume->mPeaks->GetCount(), 2);
  EXPECT_EQ(volume->mPeaks->GetEntry(0)->x, 14.0f);
  // A zero motif gives no number: nothing is kept.
  TImage zero(5, 5);
  ASSERT_TRUE(ThresholdPeaksUsingPeakMotif(volume.get(), zero, -1.0f));
  EXPECT_EQ(volume->mPeaks->GetCount(), 0);
}

TEST(PeakMotif, WindowMotifVolumeDepthAndThreeDimensionalTest) {
  auto volume = Bumps({{8, 9, 2, 1.0f}, {13, 13, 0, 0.8f}});
  auto peaks = ListOf({{8, 9, 2, 1}, {13, 13, 0, 0.8f}});
  // sz = 1 Å: near(3) = 3, hz = 1, three planes; the peak in section 0 only counts in 2-D.
  TPeakMotifs motifs = FindPeakMotif(*volume, *peaks, 1.0f, 0.2f, 1.0f);
  ASSERT_TRUE(motifs.motif && motifs.volume);
  EXPECT_EQ(motifs.volume->mDepth, 3);
  EXPECT_EQ(motifs.peaks2D, 2);
  EXPECT_EQ(motifs.peaks3D, 1);
  // Width 5 Å at sz = 1: S = 2 exceeds the motif, the whole 3 planes are compared; the peak
  // used for the motif matches it fully.
  auto kept = ThresholdPeaksWithMotif(*volume, *peaks, *motifs.motif, motifs.volume.get(), true, 5.0f, 1.0f, 0.9999f);
  ASSERT_EQ(kept->GetCount(), 1);
  EXPECT_EQ(kept->GetEntry(0)->x, 8.0f);
}

TEST(MaximaModel, ColoursOfAColumnOfOneTwoThree) {
  TBigBangObject model(1, 10, 10, 3);
  for (float v : {1.0f, 2.0f, 3.0f}) model.AddSlice(0, 4, 6, {v, 0});
  TImage3D volume(10, 10, 3);
  volume.mXScale = volume.mYScale = volume.mZScale = 0.5f;
  volume.mCalibrationUnit = CalibrationUnit::kAngstrom;
  model.SetColors(volume, 0.5f, 0.2f);
  const auto& column = model.Column(0);
  const auto& palette = TBigBangObject::HuePalette();
  EXPECT_EQ(column[0].radius, 0.0f);
  EXPECT_EQ(column[0].color, palette[255]);
  EXPECT_EQ(column[1].radius, 0.0f);
  EXPECT_EQ(column[1].color, palette[128]);
  EXPECT_FLOAT_EQ(column[2].radius, 0.2f);
  EXPECT_EQ(column[2].color, palette[0]);
  ASSERT_EQ(model.Peaks()->GetCount(), 1);
  EXPECT_FLOAT_EQ(model.Peaks()->GetEntry(0)->z, 2.0f / 3.0f);  // zc = 2
  EXPECT_FLOAT_EQ(model.A(), 5.0f);
  // Entries 0 and 255 are both red.
  EXPECT_EQ(palette[0], palette[255]);
  // A constant column and an empty one: no NaN, no maximum for the empty one.
  TBigBangObject flat(2, 10, 10, 3);
  for (int k = 0; k < 3; ++k) flat.AddSlice(0, 4, 6, {1.0f, 0});
  flat.SetColors(volume, 0.0f, 0.2f);
  EXPECT_EQ(flat.Peaks()->GetCount(), 1);
  EXPECT_FLOAT_EQ(flat.Column(0)[0].radius, 0.2f);
  EXPECT_FLOAT_EQ(flat.Peaks()->GetEntry(0)->z, 1.0f / 3.0f);
}

TEST(MaximaModel, SlicesWalkUntilALargerValue) {
  // Column (2, 3) along z: 5 4 9 6 1 with the maximum at section 3 (value 6): the walk down
  // stops at 9, the walk up adds section 4 below the threshold only when cutoff reaches it.
  TImage3D volume(6, 6, 5);
  const float column[] = {5, 4, 9, 6, 1};
  for (long z = 0; z < 5; ++z) volume.mData->mData[2 + 6 * (3 + 6 * z)] = column[z];
  volume.mCalibrationUnit = CalibrationUnit::kPixels;
  auto peaks = ListOf({{2, 3, 3, 6}, {9, 3, 1, 2}});
  TBigBangObject model(peaks.get(), 6, 6, 5);
  model.SetSlices(volume, 1.0f, 0.2f);
  const auto& slices = model.Column(0);
  ASSERT_EQ(slices.size(), 2u);  // the maximum and section 4 (value 1, the column minimum)
  EXPECT_FLOAT_EQ(slices[0].radius, 4.0f);  // pixels: ×20
  EXPECT_EQ(slices[0].y, 3.0f);  // mirrored: ny − y
  EXPECT_EQ(slices[1].z, 4.0f);
  EXPECT_FLOAT_EQ(slices[1].radius, 0.0f);
  EXPECT_TRUE(model.Column(1).empty());  // outside the volume: skipped
  EXPECT_FLOAT_EQ(model.Peaks()->GetEntry(0)->x, 2.0f / 6.0f);
  EXPECT_FLOAT_EQ(model.Peaks()->GetEntry(0)->z, 3.0f / 5.0f);
}

TEST(MaximaModel, PeaksFileReadsBackAsCarbonMirrored) {
  auto peaks = ListOf({{0.25f, 0.125f, 0.5f, 1}, {0.75f, 0.5f, 0.25f, 1}});
  TBigBangObject model(peaks.get(), 12.8f, 12.8f, 20.0f);
  const std::string text = model.StructureFileText();
  EXPECT_EQ(text,
            "peaks.at\n1\n12.800000 12.800000 20.000000 90.0 90.0 90.0\n2.0\n0 0 1\n1 1\n2 1\n"
            "1 C 0.2500 0.8750 0.5000 0.5 1.0\n1 C 0.7500 0.5000 0.2500 0.5 1.0\n"
            "CM300 0.6 30.0 0.2\n800.0\n0.0 0.0\n10.0\nNO\n-400.0\n1.25\n 0.0 0.0 0.0 0.0\nx,y,z\n1\n0.0");
  EXPECT_NE(model.PrintText().find("1 C 0.2500 0.1250 0.5000"), std::string::npos);  // y as stored
  const auto path = std::filesystem::temp_directory_path() / ("Peaks_" + std::to_string(::getpid()) + ".at");
  ASSERT_TRUE(model.Save(path));
  auto crystal = ReadFromStructFile(path);
  std::filesystem::remove(path);
  ASSERT_TRUE(crystal);
  EXPECT_FLOAT_EQ(crystal->mA, 12.8f);
  EXPECT_FLOAT_EQ(crystal->mC, 20.0f);
  ASSERT_EQ(crystal->mBasisAtoms.size(), 2u);
  EXPECT_EQ(crystal->mBasisAtoms[0].atomicNumber, 6);
  EXPECT_FLOAT_EQ(crystal->mBasisAtoms[0].y, 0.875f);
  // No maxima: "0 1" and the fixed block.
  TBigBangObject empty(static_cast<TListArray<TPeak3D>*>(nullptr), 1, 1, 1);
  EXPECT_NE(empty.StructureFileText().find("1 1\n0 1\nCM300"), std::string::npos);
  // An unwritable place is said, not half written.
  EXPECT_FALSE(model.Save("/nonexistent-folder/Peaks.at"));
}

// ---- Analysis of a propagated volume ---------------------------------------------------------

namespace {

std::unique_ptr<TImage3D> Flat(long nx, long ny, long nz, float s, CalibrationUnit unit) {
  auto v = std::make_unique<TImage3D>(nx, ny, nz);
  v->mXScale = v->mYScale = v->mZScale = s;
  v->mCalibrationUnit = unit;
  return v;
}

void Set(TImage3D& v, long x, long y, long z, float value) { v.mData->mData[x + v.mWidth * (y + v.mHeight * z)] = value; }

}  // namespace

#include "propagation/BackPropagatedAnalysis.h"
#include "peaks/TPeakList.h"

TEST(MaximaAnalysis, SingleVoxelAndTheTenSectionRule) {
  auto v = Flat(12, 12, 30, 0.2f, CalibrationUnit::kAngstrom);
  Set(*v, 5, 6, 7, 0.2f);
  auto one = AnalyzeBackPropagatedExitWave(*v, 0.12f, 0.25f);
  ASSERT_EQ(one->GetCount(), 1);
  EXPECT_EQ(*one->GetEntry(0), (TPeak3D{5, 6, 7, 0.2f}));
  // A larger value 10 sections away (even above hi) drops the column maximum; 11 away does not.
  Set(*v, 5, 6, 17, 0.9f);
  EXPECT_EQ(AnalyzeBackPropagatedExitWave(*v, 0.12f, 0.25f)->GetCount(), 0);
  Set(*v, 5, 6, 17, 0);
  Set(*v, 5, 6, 18, 0.9f);
  auto kept = AnalyzeBackPropagatedExitWave(*v, 0.12f, 0.25f);
  ASSERT_EQ(kept->GetCount(), 1);
  EXPECT_EQ(kept->GetEntry(0)->z, 7.0f);
  // Outside the value range: nothing.
  EXPECT_EQ(AnalyzeBackPropagatedExitWave(*v, 0.3f, 0.5f)->GetCount(), 0);
}

TEST(MaximaAnalysis, AngstromNeighbourhoodKeepsTheLarger) {
  // 0.2 Å voxels, the second maximum one section higher (0.2 Å) so that the section search
  // keeps both: 0.45 Å apart only the larger stays, 1.02 Å apart both.
  for (const auto& [gap, expected] : {std::pair{2L, 1L}, std::pair{5L, 2L}}) {
    for (CalibrationUnit unit : {CalibrationUnit::kAngstrom, CalibrationUnit::kNanometre}) {
      auto v = Flat(24, 12, 12, unit == CalibrationUnit::kNanometre ? 0.02f : 0.2f, unit);
      Set(*v, 6, 6, 5, 0.2f);
      Set(*v, 6 + gap, 6, 6, 0.18f);
      auto found = AnalyzeBackPropagatedExitWave(*v, 0.12f, 0.25f);
      EXPECT_EQ(found->GetCount(), expected) << gap;
      EXPECT_EQ(found->GetEntry(0)->value, 0.2f);
    }
  }
}

TEST(MaximaAnalysis, FollowingPeaksGivesAmplitudesAndAModel) {
  auto v = Flat(10, 10, 5, 1.0f, CalibrationUnit::kPixels);
  for (long z = 0; z < 5; ++z) Set(*v, 3, 4, z, float(z + 1));
  TPeakList peaks;
  peaks.AppendPeak(TPeak(3, 4, 0));
  peaks.AppendPeak(TPeak(7, 2, 0));
  peaks.AppendPeak(TPeak(1, 1, 0));
  std::unique_ptr<TBigBangObject> model;
  auto image = AnalyzeBackPropagatedExitWave(*v, peaks, &model);
  ASSERT_TRUE(image && model);
  EXPECT_EQ(image->mWidth, 3);
  EXPECT_EQ(image->mHeight, 5);
  EXPECT_TRUE(image->mData->mIsComplex);
  EXPECT_FLOAT_EQ(image->mData->mData[2 * (0 + 3 * 4)], 5.0f);
  EXPECT_EQ(model->ColumnCount(), 3);
  EXPECT_EQ(model->Column(0).size(), 5u);
}
