// The 3-D maxima built-ins from scripts: findmaxima on a volume, getpeakmotif and
// thresholdpeakswithmotif on its maxima, and their refusals.
#include "app/UserMessages.h"
#include "app/ui/TQuorvalisApp.h"
#include "image/ui/ImageWindowHooks.h"
#include "script/ScriptRun.h"
#include "script/ui/WindowBuiltins.h"
#include "tests/support/ui/ApplicationFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class TomographyBuiltins : public qrvs::test_support_ui::ApplicationFixture {};

// Two Gaussian blobs in a 24³ volume, the weaker at 0.8.
const char* const kBlobs =
    "image3d v = exprsize3(24, 24, 24, exp(-((icol-8)*(icol-8) + (irow-9)*(irow-9) + (iplane-10)*(iplane-10))/3) + "
    "0.8*exp(-((icol-16)*(icol-16) + (irow-15)*(irow-15) + (iplane-12)*(iplane-12))/3))\n";

}  // namespace

TEST_F(TomographyBuiltins, VolumeMaximaMotifAndThreshold) {
  Run(std::string(kBlobs) + "v.show()\nimage t = findmaxima(v, 0.3, 1)\nprint(t.height())\n"
      "print(getpixel(t, 0, 0) + \",\" + getpixel(t, 1, 0) + \",\" + getpixel(t, 2, 0))\n"
      "print(getpixel(t, 0, 1) + \",\" + getpixel(t, 1, 1) + \",\" + getpixel(t, 2, 1))\n"
      "image m = getpeakmotif(v, 5)\nprint(m.width())\n"
      "thresholdpeakswithmotif(v, m, 0.5)\n"
      "image u = findmaxima(v, 0.3, 1)\nprint(u.height())\n");
  EXPECT_EQ(mMessages, "");
  EXPECT_NE(mLog.find("Finished finding peaks\n"), std::string::npos);
  EXPECT_NE(mLog.find("2\n8,9,10\n16,15,12\n5\n"), std::string::npos) << mLog;
}

// Without a bound the search keeps maxima above min + 0.8 (max − min) of the volume: on a floor
// of 1 the blob of 1 (at 2) passes the bound 1.8 and the blob of 0.75 does not.
TEST_F(TomographyBuiltins, DefaultBoundLiesFourFifthsUpFromTheVolumeMinimum) {
  const std::string raised =
      "image3d w = exprsize3(24, 24, 24, 1 + exp(-((icol-8)*(icol-8) + (irow-9)*(irow-9) + (iplane-10)*(iplane-10))/3) + "
      "0.75*exp(-((icol-16)*(icol-16) + (irow-15)*(irow-15) + (iplane-12)*(iplane-12))/3))\n";
  Run(raised +
      "image t = findmaxima(w)\nprint(t.height())\nprint(getpixel(t, 0, 0) + \",\" + getpixel(t, 1, 0))\n"
      "image u = findmaxima(w, 1.5)\nprint(u.height())\n");
  EXPECT_EQ(mMessages, "");
  EXPECT_NE(mLog.find("Found peak at 8 , 9, 10 \nFinished finding peaks\n1\n8,9\n"), std::string::npos) << mLog;
  EXPECT_NE(mLog.find("Found peak at 16 , 15, 12 \nFinished finding peaks\n2\n"), std::string::npos) << mLog;
}

TEST_F(TomographyBuiltins, RefusalsNameTheArgument) {
  Run("number n = 1\nimage m = getpeakmotif(n)\n");
  EXPECT_NE(mMessages.find("Argument n to GetPeakMotif is not a 3D Image"), std::string::npos) << mMessages;
  // A volume without maxima (not shown: findmaxima keeps no list on it) has no motif.
  Run(std::string(kBlobs) + "image t = findmaxima(v, 0.3, 1)\nimage m = getpeakmotif(v)\n");
  EXPECT_NE(mMessages.find("No Peak Motif was found"), std::string::npos) << mMessages;
  Run(std::string(kBlobs) + "number n = 2\nimage w = exprsize(5, 3, 1)\nthresholdpeakswithmotif(n, w)\n");
  EXPECT_NE(mMessages.find("to ThresholdPeaksUsingPeakMotif is not a 3D Image"), std::string::npos) << mMessages;
}
