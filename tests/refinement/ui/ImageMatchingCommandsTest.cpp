// The Refine menu's image matching as a user runs it: a structure document opened from its file,
// an experimental image opened from a TIFF file written by an outside library, the comparison
// window answered, and the result table read back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "app/ui/ApplicationCommands.h"
#include "app/ui/TDisplayWindow.h"
#include "app/ui/TQuorvalisApp.h"
#include "document/ui/SimulationDocumentHooks.h"
#include "fileformats/ui/ImageFileHooks.h"
#include "image/ImageMatching.h"
#include "image/ImageServices.h"
#include "image/TImage.h"
#include "image/ui/ImageWindowHooks.h"
#include "multislice/TSimulation.h"
#include "numeric/TArray.h"
#include "numeric/TVector.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "refinement/ImageMatchingInput.h"
#include "refinement/ui/CResultTable.h"
#include "refinement/ui/ImageMatchingCommands.h"
#include "refinement/ui/TResidualImageDisplay.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/refinement/ui/RefinementTestSupport.h"

namespace {

namespace fs = std::filesystem;
using platform::FourChar;
using platform::QrvsId;


class ImageMatchingCommands : public ::testing::Test {
protected:
  void SetUp() override {
    mApplication = std::make_unique<TQuorvalisApp>();
    gTheApp = mApplication.get();
    gDisplayWindow = new TDisplayWindow(platform::MakeRect(200, 120, 712, 632), nullptr);
    InstallSimulationDocumentHooks();
    InstallImageWindowHooks();
    InstallImageFileHooks();
    InstallImageMatchingCommands();
    gComparisonMethod = 0;
    gCompareEntireImage = true;
    gComparisonRect = {0, 0, 1, 1};
  }
  void TearDown() override {
    mApplication.reset();
    gTheApp = nullptr;
    delete gDisplayWindow;
    gDisplayWindow = nullptr;
    InstallExperimentalImage(nullptr);
    InstallStandardDeviationImage(nullptr);
  }
  // The document from a scratch copy, its series 3 thicknesses × defocus values from firstFocus
  // to lastFocus in steps of focusStep [Å], calculated.
  void OpenSilicon(float firstFocus = -400, float lastFocus = -100, float focusStep = 100) {
    fs::copy_file(SiliconExample(), mHome.Folder() / "Si110.at", fs::copy_options::overwrite_existing);
    TQuestionRecorder quiet;
    mApplication->OpenStructureFile(mHome.Folder() / "Si110.at");
    ASSERT_NE(gCurrentSimulation, nullptr);
    gCurrentSimulation->ChangeThickness(TVector(3.84f, 11.52f, 3.84f, 0));
    gCurrentSimulation->ChangeFocus(TVector(firstFocus, lastFocus, focusStep, 0));
    ASSERT_EQ(gCurrentSimulation->mNumThickness, 3);
    ASSERT_EQ(gCurrentSimulation->mNumFocus, std::lround((lastFocus - firstFocus) / focusStep) + 1);
    bool handled = false;
    gCurrentSimulation->DoCommand(static_cast<long>(FourChar("calc")), &handled);
  }

  // Answers the open panel with `file` and runs Refine ▸ Load Experimental Image….
  void LoadExperiment(const fs::path& file) {
    TQuestionRecorder answers([&](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.kind == platform::QuestionKind::OpenPanel) a.file = file;
      return a;
    });
    ASSERT_TRUE(RunInstalledApplicationCommand(FourChar("lxim")));
  }
  // Runs Compare With Simulation, answering its window and the dimension question with OK.
  void Compare() {
    TQuestionRecorder answers([&](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.kind == platform::QuestionKind::Dialog) a.command = FourChar("ok  ");
      return a;
    });
    ASSERT_TRUE(RunInstalledApplicationCommand(FourChar("comp")));
  }

  TScratchHome mHome{"ImageMatching"};
  std::unique_ptr<TQuorvalisApp> mApplication;
};

TEST_F(ImageMatchingCommands, AnOpenedImageMatchesItsOwnSimulatedImageBest) {
  OpenSilicon();
  EXPECT_FALSE(IsEnabledApplicationCommand(FourChar("comp")));
  TImage simulated(1, 1);
  ASSERT_TRUE(ReadImageFromCalculation(&simulated, 6, true));
  const fs::path tiff = mHome.Folder() / "lattice.tif";
  if (!WriteTiffWithTifffile(simulated, mHome.Folder(), "lattice.tif", true))
    GTEST_FAIL() << "python3 tifffile is missing (scripts/install-deps installs it)";

  // Refine ▸ Load Experimental Image… through the open panel.
  {
    TQuestionRecorder answers([&](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.kind == platform::QuestionKind::OpenPanel) a.file = tiff;
      return a;
    });
    ASSERT_TRUE(RunInstalledApplicationCommand(FourChar("lxim")));
  }
  ASSERT_NE(gExperimentalImage, nullptr);
  EXPECT_EQ(gExperimentalImage->mName, "Experiment-lattice-");
  EXPECT_NEAR(gMeanOfExperiment, simulated.mData->Mean(nullptr), 1e-4);
  EXPECT_FLOAT_EQ(static_cast<float>(gExperimentalImage->mMean), gMeanOfExperiment);
  EXPECT_TRUE(IsEnabledApplicationCommand(FourChar("comp")));
  EXPECT_TRUE(IsEnabledApplicationCommand(FourChar("cxwa")));
  EXPECT_FALSE(IsInstalledApplicationCommand(FourChar("cxwc")));

  // Compare With Simulation: XCF, the entire image; the specimen's aspect differs from the
  // square picture's, so the dimension question comes and is answered OK.
  std::vector<std::string> asked;
  {
    TQuestionRecorder answers([&](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.kind == platform::QuestionKind::Dialog) {
        asked.push_back(q.layout);
        a.command = FourChar("ok  ");
      }
      return a;
    });
    ASSERT_TRUE(RunInstalledApplicationCommand(FourChar("comp")));
  }
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.front(), "CompareImages");
  auto* table = dynamic_cast<CResultTable*>(gMatchingResultTable);
  ASSERT_NE(table, nullptr);
  const TMatchingResults& results = table->Results();
  ASSERT_EQ(results.Rows(), 3);
  ASSERT_EQ(results.Columns(), 4);
  EXPECT_NEAR(results.Cell(2, 3).value, 1.0f, 1e-4);
  for (long r = 1; r <= 3; ++r)
    for (long c = 1; c <= 4; ++c)
      if (r != 2 || c != 3) {
        EXPECT_LT(results.Cell(r, c).value, results.Cell(2, 3).value) << r << "," << c;
      }
  EXPECT_EQ(results.ColumnLabel(3), "-200");
  EXPECT_EQ(results.RowLabel(2), "8");

  // The table is saved as tab text.
  const fs::path saved = mHome.Folder() / "table.txt";
  ASSERT_TRUE(table->SaveContent(saved));
  std::ifstream in(saved);
  std::string first;
  std::getline(in, first, '\r');
  EXPECT_EQ(first, "T/df\t-400\t-300\t-200\t-100");

  // A second comparison by chi-square replaces the table; the first stays open but is no longer
  // the matching table.
  gComparisonMethod = 1;
  {
    TQuestionRecorder answers([&](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.kind == platform::QuestionKind::Dialog) a.command = FourChar("ok  ");
      return a;
    });
    ASSERT_TRUE(RunInstalledApplicationCommand(FourChar("comp")));
  }
  auto* second = dynamic_cast<CResultTable*>(gMatchingResultTable);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, table);
  EXPECT_EQ(second->GetTableTitle(), "Chi-Square");
  EXPECT_NEAR(second->Results().Cell(2, 3).value, 0.0f, 1e-3);

  // Chi-square with residual images: twelve residuals in a grid of 3 rows × 4 columns; the image
  // the experiment was made from leaves no residual beyond the noise (all black), the others do.
  gComparisonMethod = 3;
  {
    TQuestionRecorder answers([&](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.kind == platform::QuestionKind::Dialog) a.command = FourChar("ok  ");
      return a;
    });
    ASSERT_TRUE(RunInstalledApplicationCommand(FourChar("comp")));
  }
  ASSERT_NE(gResidualImageDisplay, nullptr);
  ASSERT_EQ(gResidualImageDisplay->Images(), 12);
  EXPECT_EQ(gResidualImageDisplay->TileRect(6).top, gResidualImageDisplay->TileRect(4).top);
  EXPECT_GT(gResidualImageDisplay->TileRect(6).left, gResidualImageDisplay->TileRect(5).left);
  auto outsideNoise = [](const TResidualPicture& p) {
    return std::count_if(p.pixels.begin(), p.pixels.end(), [](std::uint8_t i) { return i != 193; });
  };
  EXPECT_EQ(outsideNoise(gResidualImageDisplay->Picture(6)), 0);
  EXPECT_GT(outsideNoise(gResidualImageDisplay->Picture(0)), 0);
  delete gResidualImageDisplay;
  EXPECT_EQ(gResidualImageDisplay, nullptr);
  delete gMatchingResultTable;
  delete table;
  delete second;
}

TEST_F(ImageMatchingCommands, CancelledWindowAndDeclinedQuestionCompareNothing) {
  OpenSilicon();
  // An image of the wrong aspect, made here and installed as the experimental image.
  auto* image = new TImage(64, 16);
  for (long i = 0; i < 64 * 16; ++i) image->Pixels()[i] = static_cast<float>(i % 7);
  image->Display(nullptr, nullptr);
  InstallExperimentalImage(image);
  gComparisonMethod = 2;
  const FRect area = gComparisonRect;
  std::vector<std::string> layouts;
  auto answerWith = [&](const char* window, const char* question) {
    return [&layouts, window, question](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.kind != platform::QuestionKind::Dialog) return a;
      layouts.push_back(q.layout);
      if (q.layout == "CompareImages") {
        q.window->SetControlValue(QrvsId(22), 0);
        q.window->SetControlValue(QrvsId(24), 1);
        a.command = FourChar(window);
      } else {
        a.command = FourChar(question);
      }
      return a;
    };
  };
  {
    TQuestionRecorder answers(answerWith("not!", "ok  "));
    RunInstalledApplicationCommand(FourChar("comp"));
  }
  EXPECT_EQ(layouts.size(), 1u);
  EXPECT_EQ(gComparisonMethod, 2);  // cancelling keeps the settings
  EXPECT_EQ(gComparisonRect, area);
  EXPECT_EQ(gMatchingResultTable, nullptr);
  layouts.clear();
  {
    TQuestionRecorder answers(answerWith("ok  ", "not!"));
    RunInstalledApplicationCommand(FourChar("comp"));
  }
  ASSERT_EQ(layouts.size(), 2u);  // the window, then the dimension question, declined
  EXPECT_EQ(gMatchingResultTable, nullptr);
}

// An experimental image opened from a file with a long name: the Compare Images window shows the
// whole name apart from the size beside it, with no control over another and every text whole.
TEST_F(ImageMatchingCommands, CompareImagesShowsALongImageNameApartFromTheSize) {
  OpenSilicon();
  TImage simulated(1, 1);
  ASSERT_TRUE(ReadImageFromCalculation(&simulated, 6, true));
  const std::string name = "Si110_300kV_defocus-600A_thickness-120A_experimental_average_of_twelve_frames";
  if (!WriteTiffWithTifffile(simulated, mHome.Folder(), name + ".tif", true))
    GTEST_FAIL() << "python3 tifffile is missing (scripts/install-deps installs it)";
  LoadExperiment(mHome.Folder() / (name + ".tif"));
  ASSERT_NE(gExperimentalImage, nullptr);
  std::vector<std::string> problems;
  std::string shown;
  bool asked = false;
  {
    TQuestionRecorder answers([&](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.kind != platform::QuestionKind::Dialog) return a;
      if (q.layout == "CompareImages" && q.window != nullptr) {
        asked = true;
        shown = q.window->GetControlText(QrvsId(9));
        problems = platform::LayoutProblems(*q.window);
      }
      a.command = FourChar("not!");
      return a;
    });
    RunInstalledApplicationCommand(FourChar("comp"));
  }
  ASSERT_TRUE(asked);
  EXPECT_NE(shown.find(name), std::string::npos) << shown;
  for (const std::string& problem : problems) ADD_FAILURE() << problem;
}

TEST_F(ImageMatchingCommands, FourierShiftOfARolledNoisyImageInEveryCell) {
  // The silicon [110] image rolled by 3 pixels along x and −2 along y (rows as the file stores
  // them) with Gaussian noise of 2 % of its mean, written by tifffile. Its cell is centred: order 2
  // is the strongest usable reflection and its coefficient is nearly imaginary, so its phase lies
  // on the branch cut. Every cell must give the shift, whatever side rounding puts the phase on.
  OpenSilicon(-300, -100, 50);
  TImage simulated(1, 1);
  ASSERT_TRUE(ReadImageFromCalculation(&simulated, 7, true));
  const std::string roll = "numpy.roll(numpy.flipud(a), (-2, 3), axis=(0, 1))";
  const std::string noisy = roll + " + 0.02 * a.mean() * numpy.random.default_rng(72).standard_normal(a.shape)";
  if (!WriteTiffOfExpression(simulated, mHome.Folder(), "rolled.tif", "(" + noisy + ").astype(numpy.float32)"))
    GTEST_FAIL() << "python3 tifffile is missing (scripts/install-deps installs it)";
  LoadExperiment(mHome.Folder() / "rolled.tif");
  ASSERT_NE(gExperimentalImage, nullptr);
  gComparisonMethod = 5;
  gCalculateExactFTXCF = false;
  gEstimateImageShift = true;
  Compare();
  auto* table = dynamic_cast<CResultTable*>(gMatchingResultTable);
  ASSERT_NE(table, nullptr);
  const TMatchingResults& results = table->Results();
  ASSERT_EQ(results.Rows(), 3);
  ASSERT_EQ(results.Columns(), 5);
  for (long r = 1; r <= 3; ++r)
    for (long c = 1; c <= 5; ++c) {
      EXPECT_EQ(results.Cell(r, c).shiftX, 3) << r << "," << c;
      EXPECT_EQ(results.Cell(r, c).shiftY, -2) << r << "," << c;
    }

  // The same transforms as the comparison makes (mean off, transformed), their last bits perturbed
  // by relative noise of 1e-7, as another plan or machine would round them.
  auto transform = [](const TImage& image) {
    auto t = std::make_unique<TImage>(image);
    *t->mData -= static_cast<float>(t->mData->Mean(nullptr));
    t->mData->FFT();
    return t;
  };
  std::unique_ptr<TImage> experiment = transform(*gExperimentalImage);
  std::mt19937 random(5);
  std::normal_distribution<float> noise(0.0f, 1e-7f);
  auto perturbed = [&](const TImage& spectrum) {
    auto p = std::make_unique<TImage>(spectrum);
    float* z = p->mData->mData;
    for (long e = 0; e < p->mData->mCount; ++e) {
      const float size = std::hypot(z[2 * e], z[2 * e + 1]);
      z[2 * e] += size * noise(random);
      z[2 * e + 1] += size * noise(random);
    }
    return p;
  };
  for (short n = 0; n < 15; ++n) {
    TImage image(1, 1);
    ASSERT_TRUE(ReadImageFromCalculation(&image, n, true));
    image.FlipVertical();
    const std::unique_ptr<TImage> spectrum = transform(image);
    for (int trial = 0; trial < 8; ++trial) {
      int sx = 0, sy = 0;
      FourierSpaceXCoeffCompare(perturbed(*experiment).get(), perturbed(*spectrum).get(), sx, sy);
      EXPECT_EQ(-sx, 3) << "image " << n << ", trial " << trial;
      EXPECT_EQ(-sy, -2) << "image " << n << ", trial " << trial;
    }
  }
  delete gMatchingResultTable;
}

}  // namespace
