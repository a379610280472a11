// What the Display palette shows: the output a prompt's answer chooses, the answer it proposes,
// and the montage cells of images, exit waves and potentials for 3 defoci × 2 thicknesses.

#include <gtest/gtest.h>

#include "document/ControlOutputs.h"
#include "multislice/MontageOrder.h"

namespace {

TEST(ControlOutputs, AnswersAndProposals) {
  const std::pair<long, int> answers[] = {{1, 0}, {3, 2}, {5, 4}, {9, 4}, {0, 0}, {-3, 0}};
  for (const auto& [answer, index] : answers) EXPECT_EQ(ChosenOutputIndex(answer, 5), index) << answer;
  EXPECT_EQ(ChosenOutputIndex(3, 0), 0);
  // After the second exit wave (index 1) the next prompt proposes the third; never past the count.
  EXPECT_EQ(ProposedOutputAnswer(1, 1, true, 5), 3);
  EXPECT_EQ(ProposedOutputAnswer(4, 4, true, 5), 5);
  EXPECT_EQ(ProposedOutputAnswer(1, 4, false, 5), 2);
}

TEST(ControlOutputs, MontageCells) {
  constexpr int F = 3, T = 2;
  // Order 0: defoci across, thicknesses down; image n = thickness n / F, defocus n mod F.
  TOutputLayout images = OutputLayout(DisplayObjectType::kDisplayImage, true, 0, 0, F, T, 1, nullptr);
  ASSERT_EQ(images.columns, 3);
  ASSERT_EQ(images.rows, 2);
  for (int k = 0; k < T; ++k)
    for (int l = 0; l < F; ++l) {
      EXPECT_EQ(images.At(k, l) / F, k);  // the row's thickness
      EXPECT_EQ(images.At(k, l) % F, l);  // the column's defocus
    }
  // Order 1: thicknesses across.
  TOutputLayout transposed = OutputLayout(DisplayObjectType::kDisplayImage, true, 1, 0, F, T, 1, nullptr);
  ASSERT_EQ(transposed.columns, 2);
  ASSERT_EQ(transposed.rows, 3);
  EXPECT_EQ(transposed.numbers, (std::vector<int>{0, 3, 1, 4, 2, 5}));
  // Image-plane intensities are laid out as images, not as one output repeated.
  for (const auto type : {DisplayObjectType::kDisplayImageWaveComplex, DisplayObjectType::kDisplayImageWaveIntensity})
    EXPECT_EQ(OutputLayout(type, true, 0, 0, F, T, 1, nullptr).numbers, images.numbers);
  // Order 2: the user's table, thicknesses 2 … 2 down and defoci 1 … 3 step 2 across.
  TMontageOrder user;
  user.userOrder = 0;
  user.SetUserSequence(1, 2, 3, 2, 1, 2, F);
  TOutputLayout chosen = OutputLayout(DisplayObjectType::kDisplayImage, true, 2, 0, F, T, 1, &user);
  ASSERT_EQ(chosen.rows, 1);
  EXPECT_EQ(chosen.numbers, (std::vector<int>{3, 5}));

  EXPECT_EQ(OutputLayout(DisplayObjectType::kDisplayExitWaveAmplitude, true, 0, 0, F, T, 1, nullptr).numbers,
            (std::vector<int>{0, 1}));
  EXPECT_EQ(OutputLayout(DisplayObjectType::kDisplayExitWaveComplex, true, 1, 0, F, T, 1, nullptr).columns, 2);
  EXPECT_EQ(OutputLayout(DisplayObjectType::kDisplayPotential, true, 1, 0, F, T, 4, nullptr).rows, 4);
  // Without the montage, the chosen output alone.
  EXPECT_EQ(OutputLayout(DisplayObjectType::kDisplayImage, false, 0, 4, F, T, 1, nullptr).numbers,
            (std::vector<int>{4}));
}

}  // namespace
