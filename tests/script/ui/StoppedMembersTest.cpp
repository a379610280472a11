// Stops during script members that change a shown volume or stack in place: a volume's Fourier
// filter keeps its voxels bit for bit wherever in the inverse transform the stop comes (the
// forward one: Volume.AStopDuringTheTransformOfOnePlane...), a stack's transform of every image
// keeps every image; the script ends as stopped, without an error.
#include "app/StopRequests.h"
#include "app/UserMessages.h"
#include "image/TImage3D.h"
#include "image/TImageStack.h"
#include "image/TSectionImage.h"
#include "image/TStackImage.h"
#include "imagewindow/TImageWindow.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TArray.h"
#include "numeric/TArray3D.h"
#include "script/ScriptRun.h"
#include "tests/support/ui/ApplicationFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

class StoppedMembers : public qrvs::test_support_ui::ApplicationFixture {
protected:
  // Runs the script; from the moment it prints "go", each event poll of the run is counted and
  // `stopNow` asked, with the count, whether the user stops the run there (as Ctrl+period
  // would). The script interpreter polls by the clock too, so a statement may begin with one
  // poll more or less: the callers leave a margin for it. Returns the polls counted.
  int RunStopped(const std::string& script, const std::function<bool(int polls)>& stopNow) {
    bool armed = false;
    int polls = 0;
    std::string messages;
    const TMessageSinks previous = InstallMessageSinks(
        {[&](std::string_view t) { messages += std::string(t) + "\n"; }, {},
         [&](std::string_view t) { armed = armed || t == "go\n"; },
         [&] {
           if (armed && stopNow(++polls)) RequestStop();
         }});
    {
      const TStopScope run;
      qrvs::script::ExecuteScript(script);
    }
    InstallMessageSinks(previous);
    mMessages = messages;
    return polls;
  }

  static const TImage3D& ShownVolume() {
    return *dynamic_cast<const TSectionImage*>(gCurrentFrontImageWindow->Image())->Volume();
  }
  static TImageStack& ShownStack() { return *dynamic_cast<TStackImage*>(gCurrentFrontImageWindow->Image())->Stack(); }
  static void CloseFrontWindow() { gCurrentFrontImageWindow->Close(); }
};

bool SameVoxels(const TArray3D& a, const TArray3D& b) {
  return a.mIsComplex == b.mIsComplex && a.mCount == b.mCount && a.mStorageMode == b.mStorageMode &&
         std::memcmp(a.mData, b.mData, sizeof(float) * std::size_t(a.FloatCount())) == 0;
}

// A plane large enough to be transformed in passes, between which the run's events are polled.
TEST_F(StoppedMembers, AStopInTheInverseTransformOfAVolumeFilterLeavesTheVoxelsAsTheyWere) {
  {
    TArray3D planned(4096, 2048, 1, kComplexArray);  // the plans made outside the runs
    ASSERT_TRUE(planned.FFTW());
    ASSERT_TRUE(planned.IFFTW(true, false));
  }
  const std::string shown = "image3d v = exprsize3(4096, 2048, 1, (icol * 7 + irow * 13) % 251)\nv.display()\n";
  RunStopped(shown, [](int) { return false; });
  const TArray3D original(*ShownVolume().mData);
  CloseFrontWindow();
  const std::string filter = shown + "print(\"go\")\nv.lowpassfilter(0.05)\n";
  // On one thread the polls between the rounds of bands come as often as the stops placed below
  // need; on more threads a round's bands are shared out, and the polls come as often in time
  // but fewer in count.
  const auto runAlone = [&](const std::function<bool(int polls)>& stopNow) {
    int counted = 0;
    numeric::RunOnOneThread([&] { counted = RunStopped(filter, stopNow); });
    return counted;
  };
  const int polls = runAlone([](int) { return false; });
  EXPECT_EQ(mMessages, "");
  EXPECT_FALSE(qrvs::script::LastRunWasStopped());
  EXPECT_FALSE(SameVoxels(*ShownVolume().mData, original));
  CloseFrontWindow();
  // The forward transform polls as often as the inverse: stops near the first poll of the
  // inverse, within it and at its last but one.
  ASSERT_GE(polls, 8);
  for (const int at : {polls / 2 + 2, 3 * polls / 4, polls - 2}) {
    SCOPED_TRACE(at);
    runAlone([at](int n) { return n == at; });
    EXPECT_EQ(mMessages, "");
    EXPECT_TRUE(qrvs::script::LastRunWasStopped());
    const TImage3D& stopped = ShownVolume();
    EXPECT_TRUE(SameVoxels(*stopped.mData, original));
    EXPECT_FALSE(stopped.mIsComplex);
    EXPECT_TRUE(stopped.mIsRealSpace);
    EXPECT_EQ(stopped.mXScale, 1.0f);
    EXPECT_EQ(stopped.mGamma, 90.0f);
    CloseFrontWindow();
  }
}

// The run's events are polled before each image; a stop once the first image, or the first two,
// are transformed puts them back.
TEST_F(StoppedMembers, AStopBetweenTheImagesOfAStackTransformLeavesEveryImageAsItWas) {
  const std::string shown =
      "image3d v = exprsize3(64, 32, 3, (icol * 7 + irow * 13 + iplane * 5) % 23)\nimagestack s = v\ns.display()\n";
  RunStopped(shown, [](int) { return false; });
  std::vector<TArray> before;
  for (std::int32_t k = 0; k < 3; ++k) before.push_back(*ShownStack().GetImage(k)->mData);
  CloseFrontWindow();
  const auto unchanged = [&](std::int32_t k) {
    const TImage& image = *ShownStack().GetImage(k);
    const TArray& was = before[std::size_t(k)];
    return !image.mIsComplex && image.mIsRealSpace &&
           std::memcmp(image.mData->mData, was.mData, sizeof(float) * std::size_t(was.FloatCount())) == 0;
  };
  for (const char* call : {"s.fft()", "s.ifft()"}) {
    SCOPED_TRACE(call);
    const std::string script = shown + "print(\"go\")\n" + call;
    RunStopped(script, [](int) { return false; });
    EXPECT_FALSE(qrvs::script::LastRunWasStopped());
    for (std::int32_t k = 0; k < 3; ++k) EXPECT_FALSE(unchanged(k)) << k;
    CloseFrontWindow();
    for (const std::int32_t done : {1, 2}) {
      SCOPED_TRACE(done);
      bool stopped = false;
      RunStopped(script, [&](int) { return stopped = stopped || !unchanged(done - 1); });
      EXPECT_TRUE(stopped);
      EXPECT_EQ(mMessages, "");
      EXPECT_TRUE(qrvs::script::LastRunWasStopped());
      for (std::int32_t k = 0; k < 3; ++k) EXPECT_TRUE(unchanged(k)) << k;
      CloseFrontWindow();
    }
  }
}

}  // namespace
