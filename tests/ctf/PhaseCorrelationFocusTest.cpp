/*
 * Compares the phase correlation of two 32 × 32 images at a trial focus difference with tabulated
 * reference values. The table holds both images and then, for each focus difference, one row and
 * one column of the expected correlation. The spectra are built here, the first one conjugated,
 * and a single object is updated for 0 and then 800. A second test covers trace lengths and
 * refused input.
 */
#include <gtest/gtest.h>

#include <vector>

#include "CtfTestSupport.h"
#include "ctf/PhaseCorrelationFocus.h"
#include "numeric/ElectronConstants.h"
#include "numeric/TArray.h"
#include "numeric/TFftPlan.h"

namespace {

// Table rows first to first + 31 become the real parts of the image; conjugate flips the imaginary
// signs after the transform.
TArray Spectrum(const std::vector<std::vector<double>>& rows, std::size_t first, bool conjugate) {
  const long n = 32;
  TArray a(n, n, kComplexArray);
  for (long y = 0; y < n; ++y)
    for (long x = 0; x < n; ++x) a.mData[2 * (x + y * n)] = static_cast<float>(rows[first + y][x]);
  TFftPlan::Transform(a.mData, FftShape{n, n, 1}, FftDirection::kForward);
  a.mData[0] = a.mData[1] = 0;
  if (conjugate)
    for (long i = 0; i < n * n; ++i) a.mData[2 * i + 1] = -a.mData[2 * i + 1];
  return a;
}

}  // namespace

TEST(PhaseCorrelationFocus, FunctionMatchesNumpy) {
  const auto rows = ReadCtfTable("phase_correlation_reference.txt");
  ASSERT_EQ(rows.size(), 68u);
  const TArray s1 = Spectrum(rows, 0, true), s2 = Spectrum(rows, 32, false);
  const float du2 = 1.0f / (16.0f * 16.0f);
  TPhaseCorrelationFocus pcf(s1, s2, du2, du2, static_cast<float>(ElectronWavelength(300)));
  for (int k = 0; k < 2; ++k) {
    pcf.Update(k == 0 ? 0.0f : 800.0f);
    const auto& row0 = rows[64 + 2 * k];
    const auto& column3 = rows[65 + 2 * k];
    const std::vector<float>& c = pcf.Centred();
    // Centred: FFT element (x, y) at ((x + 16) % 32, (y + 16) % 32).
    for (long x = 0; x < 32; ++x) EXPECT_NEAR(c[static_cast<std::size_t>((x + 16) % 32 + 16 * 32)], row0[x], 1e-4) << x;
    for (long y = 0; y < 32; ++y)
      EXPECT_NEAR(c[static_cast<std::size_t>(19 + ((y + 16) % 32) * 32)], column3[y], 1e-4) << y;
    ASSERT_EQ(pcf.TraceCount(), 16);
    // Sample t is shift t − 8, wrapped in the table: t = 0 reads row0[24].
    for (int t = 0; t < 16; ++t) {
      const long s = t - 8;
      EXPECT_NEAR(pcf.Trace()[static_cast<std::size_t>(t)], row0[(s + 32) % 32], 1e-4);
    }
  }
  // The shift (3, −2) gives the peak; it is sharper at the right focus difference (0 here).
  pcf.Update(0);
  // Column 3 + 16 = 19, row −2 + 16 = 14.
  const float peak0 = pcf.Centred()[static_cast<std::size_t>(19 + 14 * 32)];
  pcf.Update(800);
  EXPECT_GT(peak0, pcf.Centred()[static_cast<std::size_t>(19 + 14 * 32)]);
}

TEST(PhaseCorrelationFocus, TraceLengths) {
  for (auto [n, count] : {std::pair{256L, 64}, std::pair{100L, 50}}) {
    TArray a(n, n, kComplexArray);
    TPhaseCorrelationFocus pcf(a, a, 1e-4f, 1e-4f, 0.0196865f);
    EXPECT_EQ(pcf.TraceCount(), count) << n;
  }
  // A real array among the inputs leaves the object empty.
  TArray real(8, 8), complex(8, 8, kComplexArray);
  TPhaseCorrelationFocus refused(real, complex, 1, 1, 0.02f);
  EXPECT_EQ(refused.Width(), 0);
  EXPECT_EQ(refused.TraceCount(), 0);
}
