#include "numeric/FloatBlock.h"
#include "numeric/FloatBlockAccounting.h"

#include "app/UserMessages.h"
#include "numeric/KeptWorkspaces.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// Blocks on both sides of the size where the header grows to a page: each is aligned, wholly
// writable, counted at its own size while held and counted off exactly when freed.
TEST(FloatBlock, BlocksOfEverySizeAreCountedAndFreed) {
  const std::uint64_t before = FloatBytesHeld();
  for (const long n : {1L, 15L, 16L, 1000L, 32767L, 32768L, 32769L, 1L << 20}) {
    float* block = AllocateFloats(n);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 64, 0u) << n;
    EXPECT_EQ(FloatBytesHeld(), before + static_cast<std::uint64_t>(n) * sizeof(float)) << n;
    for (long i = 0; i < n; ++i) block[i] = static_cast<float>(i);
    EXPECT_EQ(block[n - 1], static_cast<float>(n - 1));
    FreeFloats(block);
    EXPECT_EQ(FloatBytesHeld(), before) << n;
  }
}

// Real values become complex pairs with their bits as they were (signalling NaN, −0, infinities,
// denormals), whatever the count and wherever the runs start.
TEST(FloatBlock, RealsBecomeComplexPairsBitForBit) {
  const float special[] = {std::bit_cast<float>(0x7fa00001u), -0.0f, std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::denorm_min(), 3.5f};
  std::vector<float> values(23);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = i < 5 ? special[i] : static_cast<float>(i) * 0.1f;
  for (const long offset : {0L, 1L, 3L})
    for (const long n : {0L, 1L, 3L, 4L, 5L, 8L, 19L}) {
      std::vector<float> pairs(2 * 23 + 2, 7.0f);
      CopyRealsAsComplex(values.data() + offset, n, pairs.data() + 1);
      for (long i = 0; i < n; ++i) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(pairs[std::size_t(1 + 2 * i)]),
                  std::bit_cast<std::uint32_t>(values[std::size_t(offset + i)])) << n << " " << i;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(pairs[std::size_t(2 + 2 * i)]), 0u) << n << " " << i;
      }
      EXPECT_EQ(pairs[0], 7.0f);
      EXPECT_EQ(pairs[std::size_t(1 + 2 * n)], 7.0f) << n;  // nothing written past the pairs
    }
}

TEST(FloatBlock, ABlockPastTheCeilingIsRefusedAndNotCounted) {
  // Work blocks kept from earlier tests would give way to the refused block.
  numeric::ReleaseKeptWorkspaces();
  const std::uint64_t before = FloatBytesHeld();
  const std::uint64_t previous = SetFloatBytesCeiling(before + 4 * 32768);
  TFloatBlock fits = MakeFloatBlock(32768);
  EXPECT_THROW(MakeFloatBlock(1), TOutOfMemory);
  EXPECT_EQ(FloatBytesHeld(), before + 4 * 32768);
  fits.reset();
  SetFloatBytesCeiling(previous);
  EXPECT_EQ(FloatBytesHeld(), before);
}

}  // namespace
