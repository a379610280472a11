#include "numeric/KeptWorkspaces.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using numeric::TKeptWorkspace;

// A block comes back to the next borrower of its name and size with its pages (and contents)
// as they were; a borrower who finds it lent out, or asks another size, gets a block of its own.
TEST(KeptWorkspaces, LentToOneBorrowerAtATimeAndKeptBetween) {
  numeric::ReleaseKeptWorkspaces();
  float* first = nullptr;
  {
    const TKeptWorkspace a("kept test", 1000);
    first = a.get();
    first[999] = 42;
    const TKeptWorkspace b("kept test", 1000);
    EXPECT_NE(b.get(), first);  // lent out: a block of its own
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.get()) % 64, 0u);
  }
  {
    const TKeptWorkspace again("kept test", 1000);
    EXPECT_EQ(again.get()[999], 42.0f) << "not the kept block";
    const TKeptWorkspace other("another purpose", 1000);
    EXPECT_NE(other.get(), again.get());
  }
  {
    // A new size for the name replaces its block.
    const TKeptWorkspace larger("kept test", 5000);
    larger.get()[4999] = 1;
  }
  // Two of "kept test" (1000 and 5000 floats; the second 1000 went) and one of the other name.
  EXPECT_EQ(numeric::ReleaseKeptWorkspaces(), (5000 + 1000 + 1000) * sizeof(float));
  EXPECT_EQ(numeric::ReleaseKeptWorkspaces(), 0u);
}

}  // namespace
