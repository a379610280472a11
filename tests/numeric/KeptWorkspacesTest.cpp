#include "numeric/KeptWorkspaces.h"

#include <gtest/gtest.h>

#include "numeric/ParallelBlocks.h"
#include "numeric/TArray.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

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

struct TKeptTag {};
using TKeptVector = std::vector<int>;

// What a finished thread kept goes to the next thread that asks; threads alive at once never
// share one object; one thread asking twice for one kind at once is a fault.
TEST(KeptWorkspaces, PerThreadObjectsHandedOnWhenAThreadEndsAndNeverShared) {
  numeric::ReleaseKeptWorkspaces();
  const TKeptVector* first = nullptr;
  std::thread([&] {
    const auto kept = numeric::KeptPerThread<TKeptVector, TKeptTag>();
    kept->assign(3, 7);
    first = &*kept;
  }).join();
  const TKeptVector* second = nullptr;
  std::size_t secondSize = 0;
  std::thread([&] {
    const auto kept = numeric::KeptPerThread<TKeptVector, TKeptTag>();
    second = &*kept, secondSize = kept->size();
    EXPECT_THROW((numeric::KeptPerThread<TKeptVector, TKeptTag>()), std::logic_error);
  }).join();
  EXPECT_EQ(second, first);
  EXPECT_EQ(secondSize, 3u);

  std::mutex mutex;
  std::condition_variable both;
  int arrived = 0;
  const TKeptVector* seen[2] = {};
  auto hold = [&](int i) {
    const auto kept = numeric::KeptPerThread<TKeptVector, TKeptTag>();
    std::unique_lock lock(mutex);
    seen[i] = &*kept;
    ++arrived;
    both.notify_all();
    both.wait(lock, [&] { return arrived == 2; });
  };
  std::thread a(hold, 0), b(hold, 1);
  a.join(), b.join();
  EXPECT_NE(seen[0], seen[1]);
  // Another type's object (or the same type under another tag) is separate.
  const auto untagged = numeric::KeptPerThread<TKeptVector>();
  EXPECT_NE(&*untagged, seen[0]);
  EXPECT_NE(&*untagged, seen[1]);
}

// Work that spans calls keeps its per-thread object lent between them: releases pass it by
// until it is let go, and a thread that ends holding it drops it rather than hand it on.
TEST(KeptWorkspaces, APerThreadObjectKeptLentOutlivesReleasesUntilLetGo) {
  struct THeldTag {};
  numeric::ReleaseKeptWorkspaces();
  const TKeptVector* held = nullptr;
  {
    const auto first = numeric::KeptPerThread<TKeptVector, THeldTag>();
    first->assign(1000, 3);
    first.KeepLent(true);
    held = &*first;
  }
  EXPECT_EQ(numeric::KeptWorkspaceBytes(), 0u);  // still lent
  numeric::ReleaseKeptWorkspaces();
  {
    const auto again = numeric::KeptPerThread<TKeptVector, THeldTag>();
    EXPECT_EQ(&*again, held);
    EXPECT_EQ(again->size(), 1000u) << "freed while held";
    EXPECT_THROW((numeric::KeptPerThread<TKeptVector, THeldTag>()), std::logic_error);
    again.KeepLent(false);
  }
  EXPECT_GT(numeric::ReleaseKeptWorkspaces(), 0u);
  EXPECT_TRUE((numeric::KeptPerThread<TKeptVector, THeldTag>()->empty()));

  std::thread([] {
    const auto kept = numeric::KeptPerThread<TKeptVector, THeldTag>();
    kept->assign(5, 1);
    kept.KeepLent(true);
  }).join();
  std::thread([] { EXPECT_TRUE((numeric::KeptPerThread<TKeptVector, THeldTag>()->empty())); }).join();
}

// A kept object (a window's buffers between paintings) is made on its first use, lent to nested
// uses as one object, left alone by a release while any use lives, and made afresh after one.
TEST(KeptWorkspaces, AKeptObjectIsFreedOnlyWhileNoUseLives) {
  struct TBuffers {
    std::vector<double> values = std::vector<double>(1000, 1.0);
    std::size_t KeptBytes() const { return values.capacity() * sizeof(double); }
  };
  numeric::ReleaseKeptWorkspaces();
  numeric::TKeptObject<TBuffers> kept;
  EXPECT_EQ(numeric::KeptWorkspaceBytes(), 0u);
  {
    const auto outer = kept.Use();
    outer->values[0] = 5;
    {
      const auto inner = kept.Use();
      EXPECT_EQ(&*inner, &*outer);
    }
    EXPECT_EQ(numeric::KeptWorkspaceBytes(), 0u);  // lent out
    numeric::ReleaseKeptWorkspaces();
    EXPECT_EQ(outer->values.size(), 1000u) << "freed while in use";
    EXPECT_EQ(outer->values[0], 5);
  }
  EXPECT_GE(numeric::KeptWorkspaceBytes(), 1000 * sizeof(double));
  EXPECT_GE(numeric::ReleaseKeptWorkspaces(), 1000 * sizeof(double));
  EXPECT_EQ(numeric::KeptWorkspaceBytes(), 0u);
  EXPECT_EQ(kept.Use()->values[0], 1);  // made afresh
  // A copy starts without the object.
  const numeric::TKeptObject<TBuffers> copy(kept);
  EXPECT_GE(numeric::ReleaseKeptWorkspaces(), 1000 * sizeof(double));
}

// Everything kept and idle goes: named blocks, the objects of threads that still run (pool threads
// never end) and those left by threads that ended; an object lent out meanwhile stays with its
// borrower, and is released once given back.
TEST(KeptWorkspaces, ReleaseLeavesNothingKeptButWhatIsLentOut) {
  struct TBig {
    std::vector<double> values = std::vector<double>(1000, 1.0);
    std::size_t KeptBytes() const { return values.capacity() * sizeof(double); }
  };
  numeric::ReleaseKeptWorkspaces();
  ASSERT_EQ(numeric::KeptWorkspaceBytes(), 0u);
  { const numeric::TKeptWorkspace block("release test", 4096); }
  // A shift keeps its scratch copy with each thread that runs a block of it.
  TArray image(512, 512, kRealArray);
  numeric::ForEachBlock(8, 1, [&](long, long, long) { TArray(image).ShiftOrigin(3.5f, -1.25f); });
  std::thread([] { numeric::KeptPerThread<TBig>()->values[0] = 2; }).join();

  std::mutex mutex;
  std::condition_variable changed;
  int step = 0;
  std::thread alive([&] {
    {
      const auto lent = numeric::KeptPerThread<TBig, TKeptTag>();
      std::unique_lock lock(mutex);
      step = 1;
      changed.notify_all();
      changed.wait(lock, [&] { return step == 2; });
      EXPECT_EQ(lent->values.size(), 1000u) << "freed while lent out";
    }
    std::unique_lock lock(mutex);
    step = 3;
    changed.notify_all();
    changed.wait(lock, [&] { return step == 4; });
  });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return step == 1; });
  }
  EXPECT_GE(numeric::KeptWorkspaceBytes(), 4096 * sizeof(float) + 512 * 512 * sizeof(float) + 1000 * sizeof(double));
  EXPECT_GT(numeric::ReleaseKeptWorkspaces(), 0u);
  EXPECT_EQ(numeric::KeptWorkspaceBytes(), 0u);
  {
    std::unique_lock lock(mutex);
    step = 2;
    changed.notify_all();
    changed.wait(lock, [&] { return step == 3; });
  }
  // Given back, on a thread that lives on.
  EXPECT_GE(numeric::KeptWorkspaceBytes(), 1000 * sizeof(double));
  EXPECT_GE(numeric::ReleaseKeptWorkspaces(), 1000 * sizeof(double));
  EXPECT_EQ(numeric::KeptWorkspaceBytes(), 0u);
  {
    std::unique_lock lock(mutex);
    step = 4;
    changed.notify_all();
  }
  alive.join();
  // Released objects come back new.
  EXPECT_EQ(numeric::KeptPerThread<TBig>()->values[0], 1.0);
}

}  // namespace
