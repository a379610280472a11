#include "numeric/FloatBlock.h"
#include "numeric/FloatBlockAccounting.h"

#include "app/UserMessages.h"
#include "numeric/KeptWorkspaces.h"

#include <gtest/gtest.h>

#include <cstdint>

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
