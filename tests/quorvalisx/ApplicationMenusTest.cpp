// The program's menus as a user meets them, with the whole program wired as it starts: File >
// New Image and Page Setup, the Image menu's display modes, copy and paste of images, whole
// stacks and volumes, the in-place switch, structures saved and opened again, and a check that
// every command of the menu bar has a taker and is enabled as the application's table says.

#include "quorvalisx/QuorvalisSubsystems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/Progress.h"
#include "app/TStructureDocument.h"
#include "app/UserMessages.h"
#include "app/TObject.h"
#include "app/ui/ApplicationFunctions.h"
#include "app/ui/EventDispatch.h"
#include "app/ui/TClipBoard.h"
#include "app/ui/TCursorWindow.h"
#include "app/ui/TDisplayWindow.h"
#include "app/ui/TImageControlWindow.h"
#include "app/ui/TLogWindow.h"
#include "app/ui/TPrinter.h"
#include "app/ui/TQuorvalisApp.h"
#include "app/ui/TSelection.h"
#include "app/ui/TStatusWindow.h"
#include "app/ui/TTable.h"
#include "app/ui/TTextWindow.h"
#include "app/ui/TWindow.h"
#include "app/ui/TWindowList.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "image/TImageStack.h"
#include "image/TSectionImage.h"
#include "image/TStackImage.h"
#include "imagewindow/TImageWindow.h"
#include "cip/ui/TDiffractionDataTable.h"
#include "diffraction/ui/TEDDWindow.h"
#include "multislice/TSImage.h"
#include "multislice/TSimulation.h"
#include "peaks/DiffractionSpotCriteria.h"
#include "peaks/LatticePeaks.h"
#include "platform/TickClock.h"
#include "platform/ui/Commands.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformApplication.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/peaks/SyntheticSpotPatterns.h"
#include "tests/quorvalisx/MenuBarCommands.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using platform::FourChar;
using platform::FourCharCode;
using platform::QuestionKind;
using qrvs::test_quorvalisx::ApplicationWindows;
using qrvs::test_quorvalisx::CommandName;
using qrvs::test_quorvalisx::MenuBarCommands;
using qrvs::test_quorvalisx::TMenuCommand;
using qrvs::test_quorvalisx::TypeInto;

// A float MRC file of nx × ny × nz voxels, voxel (x, y, z) = 10000 z + 100 y + x, written with
// numpy as another program would; false when python3 with numpy is not at hand.
bool WriteMRCWithNumpy(const fs::path& file, int nx, int ny, int nz) {
  const fs::path program = file.parent_path() / "write_mrc.py";
  std::ofstream(program) << "import sys, numpy as np\n"
                            "nx, ny, nz = (int(a) for a in sys.argv[2:5])\n"
                            "z, y, x = np.mgrid[0:nz, 0:ny, 0:nx]\n"
                            "data = (10000 * z + 100 * y + x).astype('<f4')\n"
                            "h = np.zeros(256, dtype='<i4')\n"
                            "h[0:4] = [nx, ny, nz, 2]\n"
                            "h[7:10] = [nx, ny, nz]\n"
                            "f = h.view('<f4')\n"
                            "f[10:13] = [nx, ny, nz]\n"
                            "f[13:16] = 90\n"
                            "h[16:19] = [1, 2, 3]\n"
                            "f[19:22] = [data.min(), data.max(), data.mean()]\n"
                            "b = bytearray(h.tobytes())\n"
                            "b[208:212] = b'MAP '\n"
                            "b[212:216] = bytes([0x44, 0x44, 0, 0])\n"
                            "open(sys.argv[1], 'wb').write(bytes(b) + data.tobytes())\n";
  const std::string command = "/usr/bin/python3 " + program.string() + " " + file.string() + " " + std::to_string(nx) +
                              " " + std::to_string(ny) + " " + std::to_string(nz) + " 2>/dev/null";
  return std::system(command.c_str()) == 0 && fs::exists(file);
}

// The page box of the first page of a PDF file the toolkit wrote: width and height [points].
std::optional<std::pair<double, double>> PdfPageSize(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t at = bytes.find("/MediaBox");
  if (at == std::string::npos) return std::nullopt;
  std::istringstream box(bytes.substr(bytes.find('[', at) + 1, 80));
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (!(box >> x0 >> y0 >> x1 >> y1)) return std::nullopt;
  return std::make_pair(x1 - x0, y1 - y0);
}

class ApplicationMenus : public ::testing::Test {
protected:
  void SetUp() override {
    InstallQuorvalisSubsystems();
    mApplication = std::make_unique<TQuorvalisApp>();
    gTheApp = mApplication.get();
    mPreviousResponder = platform::InstallModalResponder([this](const platform::TModalQuestion& q) {
      mAsked.push_back(q.kind == QuestionKind::Dialog ? q.layout : q.text);
      return Answer(q);
    });
    mAppSinks = InstallMessageSinks({});
    InstallMessageSinks({[this](std::string_view text) { mMessages.emplace_back(text); }, mAppSinks.writeStatus,
                         mAppSinks.report, mAppSinks.processEvents});
    mStartWindows = Windows();
  }
  void TearDown() override {
    CloseWindowsBut(mStartWindows);
    InstallMessageSinks(mAppSinks);
    platform::InstallModalResponder(mPreviousResponder);
    gTheApp = nullptr;
    mApplication.reset();
    gHasPageSetup = false;
  }

  // Every question cancelled, unless the test has set a step for the dialog's layout.
  platform::TModalAnswer Answer(const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    switch (q.kind) {
      case QuestionKind::Alert: a.button = CancelOrFirstButton(q); break;
      case QuestionKind::Dialog: a.command = qrvs::test_quorvalisx::AnswerDialog(mDialogSteps, q); break;
      case QuestionKind::OpenPanel: a.file = mOpenFile; break;
      case QuestionKind::SavePanel:
        mProposedNames.push_back(q.defaultName);
        mProposedFolders.push_back(q.folder);
        a.file = mSaveFile;
        break;
      case QuestionKind::PageSetup:
        a.button = mPageSetupButton;
        a.format = mPageSetupOrientation;
        break;
      case QuestionKind::PrintDialog: a.file = mPdf; break;
      case QuestionKind::PopUpMenu: a.button = 0; break;
      default: break;
    }
    return a;
  }

  std::vector<TWindow*> Windows() const { return ApplicationWindows(*mApplication); }
  std::vector<TWindow*> NewWindows() const {
    std::vector<TWindow*> now = Windows(), added;
    for (TWindow* w : now)
      if (std::find(mStartWindows.begin(), mStartWindows.end(), w) == mStartWindows.end()) added.push_back(w);
    return added;
  }
  void CloseWindowsBut(const std::vector<TWindow*>& kept) { qrvs::test_quorvalisx::CloseWindowsBut(*mApplication, kept); }

  static bool Enabled(FourCharCode id) {
    platform::SendCommand(id, platform::CommandKind::UpdateStatus);
    return platform::IsMenuCommandEnabled(id);
  }
  // Chooses the menu item as a user would; false when it is dimmed.
  static bool Choose(const char* command) {
    const FourCharCode id = FourChar(command);
    if (!Enabled(id)) return false;
    TEventScope scope;
    return platform::SendCommand(id);
  }
  static TWindow* Front() { return TWindow::FrontDocumentWindow(); }

  // Shows the image in a window of its own, in front.
  TWindow* Show(std::unique_ptr<TImage> image) {
    TImage* shown = image.get();
    {
      TEventScope scope;
      DisplayInNewWindow(std::move(image));
    }
    auto* window = dynamic_cast<TWindow*>(shown->GetWindow());
    if (window != nullptr) window->Select();
    return window;
  }
  static std::unique_ptr<TImage> Ramp(long width, long height, bool complex = false) {
    auto image = std::make_unique<TImage>(width, height, nullptr, 90.0f,
                                          complex ? ImageDataType::kComplex32 : ImageDataType::kFloat32);
    float* p = image->Pixels();
    const long values = width * height * (complex ? 2 : 1);
    for (long k = 0; k < values; ++k) p[k] = float(k);
    image->SetName("ramp");
    return image;
  }

  // Opens the MRC file through File > Open Image..., as a stack or as a volume.
  TImage* OpenMRC(const fs::path& file, bool asVolume) {
    mOpenFile = file;
    mDialogSteps["ImportMRCOption"] = [asVolume](platform::TPlatformWindow& w) {
      w.SetControlValue(platform::QrvsId(1), asVolume ? 2 : 1);
      return FourChar("ok  ");
    };
    EXPECT_TRUE(Choose("opim"));
    mOpenFile.reset();
    return Front() != nullptr ? Front()->ShownImage() : nullptr;
  }

  TScratchHome mHome{"ApplicationMenus"};
  std::unique_ptr<TQuorvalisApp> mApplication;
  platform::ModalResponder mPreviousResponder;
  TMessageSinks mAppSinks;
  std::vector<std::string> mMessages;
  std::vector<std::string> mAsked;
  std::vector<TWindow*> mStartWindows;
  qrvs::test_quorvalisx::TDialogSteps mDialogSteps;
  std::optional<fs::path> mOpenFile, mSaveFile, mPdf;
  std::vector<std::string> mProposedNames;  // by the save panels, in turn
  std::vector<fs::path> mProposedFolders;   // where the save panels start, in turn
  int mPageSetupButton = 2;
  int mPageSetupOrientation = 0;
};

// ---- File > New Image... -----------------------------------------------------------------------

TEST_F(ApplicationMenus, NewImageMakesTheImageTypedIntoItsDialog) {
  // Always offered, also with an image window in front.
  EXPECT_TRUE(Enabled(FourChar("nwim")));
  // 64 × 32 pixels; typing the amplitude and sigma chooses the Gaussian.
  mDialogSteps["CreateNewImage"] = [](platform::TPlatformWindow& w) {
    for (const auto& [id, text] : std::vector<std::pair<int, std::string>>{{3, "64"}, {4, "32"}, {9, "2"}, {10, "4"}})
      TypeInto(w, id, text);
    return FourChar("ok  ");
  };
  ASSERT_TRUE(Choose("nwim"));
  EXPECT_TRUE(mDialogSteps.empty());
  ASSERT_NE(Front(), nullptr);
  EXPECT_EQ(Front()->WindowType(), FourChar("iwnd"));
  const TImage* image = Front()->ShownImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->mName, "untitled");
  ASSERT_EQ(image->mWidth, 64);
  ASSERT_EQ(image->mHeight, 32);
  // 2 exp(−r²/σ²) about (32, 16), σ = 4: 2 at the centre, 2/e one sigma away, cut beyond 5 sigma.
  auto at = [&](long x, long y) { return image->Pixels()[x + 64 * y]; };
  EXPECT_FLOAT_EQ(at(32, 16), 2.0f);
  EXPECT_NEAR(at(36, 16), 2.0 * std::exp(-1.0), 1e-6);
  EXPECT_NEAR(at(32, 13), 2.0 * std::exp(-9.0 / 16), 1e-6);
  EXPECT_NEAR(at(52, 16), 2.0 * std::exp(-25.0), 1e-15);
  EXPECT_EQ(at(53, 16), 0.0f);
  // A second New Image is offered with the image window in front.
  EXPECT_TRUE(Enabled(FourChar("nwim")));
}

// ---- The palettes when an image window closes -------------------------------------------------

// Two images made through File > New Image; one window closes, then the other. The Info and Image
// Control palettes follow the window left in front, and once no image window is left they tell
// nothing of an image that is gone.
TEST_F(ApplicationMenus, PalettesFollowTheImageWindowLeftInFrontAndEmptyWithTheLast) {
  ASSERT_NE(gCursorWindow, nullptr);
  ASSERT_NE(gImageControlWindow, nullptr);
  // A Gaussian of the amplitude: the data range runs from 0 at the cut to the amplitude at the centre.
  auto newImage = [this](std::string width, std::string height, std::string amplitude) {
    mDialogSteps["CreateNewImage"] = [=](platform::TPlatformWindow& w) {
      for (const auto& [id, text] :
           std::vector<std::pair<int, std::string>>{{3, width}, {4, height}, {9, amplitude}, {10, "3"}})
        TypeInto(w, id, text);
      return FourChar("ok  ");
    };
    EXPECT_TRUE(Choose("nwim"));
    return Front();
  };
  auto infoText = [](const char* size) { return std::string("Image: \nuntitled\n") + size; };
  auto expectPalettesShow = [](const TWindow* window, const std::string& info, const char* maximum) {
    EXPECT_EQ(gCursorWindow->ObjectText(), info);
    EXPECT_EQ(gImageControlWindow->Image(), window->ShownImage());
    EXPECT_EQ(gImageControlWindow->GetDialogItemText(20), "0");
    EXPECT_EQ(gImageControlWindow->GetDialogItemText(21), maximum);
  };
  enum class Route { kFileClose, kCloseBox };
  // A new image has never been saved: the window asks, and is told not to save it.
  auto close = [this](TWindow* window, Route route) {
    mDialogSteps["SaveDialog"] = [](platform::TPlatformWindow&) { return FourChar("no  "); };
    if (route == Route::kFileClose) {
      ASSERT_EQ(Front(), window);
      ASSERT_TRUE(platform::ClickMenuItem("File", FourChar("clos")));
    } else {
      platform::PostCloseBoxClick(*window->PlatformWindow());
    }
    platform::DeliverPostedEvents();
    EXPECT_TRUE(mDialogSteps.empty());
  };
  struct Case {
    const char* name;
    Route route;
    bool frontFirst;  // the front window closes first, else the one behind it
  };
  const Case cases[] = {
      {"File > Close", Route::kFileClose, true},
      {"the close box of the front window", Route::kCloseBox, true},
      {"the close box of the window behind", Route::kCloseBox, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<TWindow*> before = Windows();
    TWindow* first = newImage("48", "24", "6");
    TWindow* second = newImage("64", "32", "2");
    ASSERT_NE(first, second);
    ASSERT_EQ(Front(), second);
    expectPalettesShow(second, infoText("Width=64\nHeight=32"), "2");

    TWindow* closed = c.frontFirst ? second : first;
    TWindow* left = c.frontFirst ? first : second;
    close(closed, c.route);
    const std::vector<TWindow*> now = Windows();
    ASSERT_EQ(std::count(now.begin(), now.end(), closed), 0);
    ASSERT_EQ(Front(), left);
    expectPalettesShow(left, infoText(c.frontFirst ? "Width=48\nHeight=24" : "Width=64\nHeight=32"),
                       c.frontFirst ? "6" : "2");

    close(left, c.route);
    ASSERT_EQ(Windows(), before);
    // The empty palettes: no text in the Info window, and the Image Control palette as at start-up.
    EXPECT_EQ(gCursorWindow->ObjectText(), "");
    EXPECT_EQ(gCursorWindow->CursorText(), "");
    const TImageControlWindow& control = *gImageControlWindow;
    EXPECT_EQ(control.Image(), nullptr);
    EXPECT_EQ(control.GetDialogItemText(20), "");
    EXPECT_EQ(control.GetDialogItemText(21), "");
    EXPECT_EQ(control.GetDialogItemText(8), "0");
    EXPECT_EQ(control.GetDialogItemText(9), "255");
    EXPECT_EQ(control.GetControlValue(6), 45);
    EXPECT_EQ(control.GetControlValue(7), 50);
    EXPECT_EQ(control.GetControlValue(10), 0);
    EXPECT_TRUE(std::all_of(control.histogram.begin(), control.histogram.end(), [](std::int32_t n) { return n == 0; }));
  }
}

// ---- File > Page Setup... ----------------------------------------------------------------------

TEST_F(ApplicationMenus, PageSetupIsOfferedEverywhereAndItsLayoutHoldsForLaterPrints) {
  // In front: the display window, an image window, the log, a text and a script window.
  const std::vector<std::pair<const char*, std::function<void()>>> fronts = {
      {"display window", [] {}},
      {"image window", [this] { Show(Ramp(16, 16)); }},
      {"log window", [] { ASSERT_TRUE(Choose("olgw")); }},
      {"text window",
       [] {
         auto* text = new TTextWindow("notes");
         text->Show();
         text->Select();
       }},
      {"script window", [] { ASSERT_TRUE(Choose("nscp")); }},
  };
  for (const auto& [name, open] : fronts) {
    SCOPED_TRACE(name);
    open();
    mAsked.clear();
    ASSERT_TRUE(Choose("page"));
    EXPECT_EQ(mAsked, std::vector<std::string>{"Page Setup"});
  }

  // Landscape chosen with an image window in front; its print comes out landscape, on A4, and
  // the print goes straight to the print dialog.
  TWindow* window = Show(Ramp(16, 16));
  mPageSetupButton = 1;
  mPageSetupOrientation = 1;
  ASSERT_TRUE(Choose("page"));
  mPdf = mHome.Folder() / "landscape.pdf";
  mAsked.clear();
  ASSERT_EQ(Front(), window);
  ASSERT_TRUE(Choose("prnt"));
  EXPECT_EQ(mAsked.size(), 1u);  // the print dialog only
  const auto size = PdfPageSize(*mPdf);
  ASSERT_TRUE(size.has_value());
  EXPECT_NEAR(size->first, 842, 1);  // A4 is 595 × 842 points
  EXPECT_NEAR(size->second, 595, 1);

  // Portrait again, through the log window's own Page Setup.
  ASSERT_TRUE(Choose("olgw"));
  mPageSetupOrientation = 0;
  ASSERT_TRUE(Choose("page"));
  Front()->Close();
  window->Select();
  mPdf = mHome.Folder() / "portrait.pdf";
  ASSERT_TRUE(Choose("prnt"));
  const auto portrait = PdfPageSize(*mPdf);
  ASSERT_TRUE(portrait.has_value());
  EXPECT_NEAR(portrait->first, 595, 1);
  EXPECT_NEAR(portrait->second, 842, 1);
}

// ---- Image > Display Mode ----------------------------------------------------------------------

TEST_F(ApplicationMenus, DisplayModesShowTheImageAgainInTheChosenWindow) {
  struct TStep {
    const char* command;
    FourCharCode windowType;
    ImageDisplayMode mode;
  };
  struct TCase {
    bool complex;
    std::vector<TStep> steps;
  };
  for (const TCase& c : {TCase{false,
                               {{"dsT4", FourChar("igrf"), ImageDisplayMode::kLineGraphDisplay},
                                {"dsT5", FourChar("iTbl"), ImageDisplayMode::kTableDisplay},
                                {"dsT1", FourChar("iwnd"), ImageDisplayMode::kImageDisplay},
                                {"dsT5", FourChar("iTbl"), ImageDisplayMode::kTableDisplay},
                                {"dsT4", FourChar("igrf"), ImageDisplayMode::kLineGraphDisplay},
                                {"dsT1", FourChar("iwnd"), ImageDisplayMode::kImageDisplay}}},
                         TCase{true,
                               {{"dsT6", FourChar("igrf"), ImageDisplayMode::kXYGraphDisplay},
                                {"dsT4", FourChar("igrf"), ImageDisplayMode::kComplexGraphDisplay},
                                {"dsT5", FourChar("iTbl"), ImageDisplayMode::kTableDisplay},
                                {"dsT6", FourChar("igrf"), ImageDisplayMode::kXYGraphDisplay},
                                {"dsT4", FourChar("igrf"), ImageDisplayMode::kComplexGraphDisplay},
                                {"dsT1", FourChar("iwnd"), ImageDisplayMode::kImageDisplay}}}}) {
    SCOPED_TRACE(c.complex ? "complex" : "real");
    CloseWindowsBut(mStartWindows);
    TWindow* window = Show(Ramp(8, 4, c.complex));
    ASSERT_NE(window, nullptr);
    TImage* image = window->ShownImage();
    // Pairs are offered for complex data only.
    EXPECT_EQ(Enabled(FourChar("dsT6")), c.complex);
    for (const TStep& step : c.steps) {
      SCOPED_TRACE(step.command);
      ASSERT_TRUE(Choose(step.command));
      ASSERT_NE(Front(), nullptr);
      EXPECT_EQ(Front()->WindowType(), step.windowType);
      // The same image, its values untouched, in one window: the old one has closed.
      EXPECT_EQ(Front()->ShownImage(), image);
      EXPECT_EQ(image->mDisplayType, step.mode);
      EXPECT_EQ(image->Pixels()[31], 31.0f);
      EXPECT_EQ(NewWindows().size(), 1u);
      // The mode shown is checked.
      EXPECT_TRUE(Enabled(FourChar(step.command)));
      EXPECT_TRUE(platform::IsMenuCommandChecked(FourChar(step.command)));
      // The others show no check box, not even an empty one where a mode shown before was checked.
      for (const char* other : {"dsT1", "dsT2", "dsT3", "dsT4", "dsT5", "dsT6"}) {
        if (std::string(other) == step.command) continue;
        Enabled(FourChar(other));
        EXPECT_FALSE(platform::MenuCommandShowsCheckBox(FourChar(other))) << other;
      }
    }
    // A graph of rows stays as it is when its mode is chosen again.
    ASSERT_TRUE(Choose("dsT4"));
    TWindow* graph = Front();
    ASSERT_TRUE(Choose("dsT4"));
    EXPECT_EQ(Front(), graph);
  }

  // With a text window in front the modes are dimmed and change nothing.
  TImage* image = Front()->ShownImage();
  auto* text = new TTextWindow("notes");
  text->Show();
  text->Select();
  for (const char* command : {"dsT1", "dsT2", "dsT3", "dsT4", "dsT5", "dsT6"}) {
    EXPECT_FALSE(Enabled(FourChar(command))) << command;
    TEventScope scope;
    platform::SendCommand(FourChar(command));
  }
  EXPECT_EQ(image->mDisplayType, ImageDisplayMode::kComplexGraphDisplay);
  EXPECT_EQ(Front(), text);
}

// ---- Copy and paste of stacks and volumes ------------------------------------------------------

TEST_F(ApplicationMenus, CopyOfAStackOrVolumeAsksAndPasteShowsWhatWasCopied) {
  const fs::path file = mHome.Folder() / "stack.mrc";
  if (!WriteMRCWithNumpy(file, 96, 96, 4))
    GTEST_FAIL() << "python3 numpy is missing (scripts/install-deps installs it)";
  // The voxel at (x, y, z) of the file, for a copy whose corner is (left, top).
  auto voxel = [](long x, long y, long z, long left, long top) {
    return float(10000 * z + 100 * (y + top) + x + left);
  };

  struct TCase {
    const char* name;
    bool volume;
    int choice;  // 1 the whole stack or volume, 2 the image shown, 0 Cancel
    bool selection;
  };
  for (const TCase c : {TCase{"whole stack", false, 1, false}, TCase{"whole stack, selection", false, 1, true},
                        TCase{"image of a stack", false, 2, false}, TCase{"cancelled", false, 0, false},
                        TCase{"whole volume", true, 1, false}, TCase{"whole volume, selection", true, 1, true}}) {
    SCOPED_TRACE(c.name);
    CloseWindowsBut(mStartWindows);
    TImage* opened = OpenMRC(file, c.volume);
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(opened->GetObjectType(), c.volume ? TSectionImage::kSectionType : TStackImage::kStackImageType);
    TWindow* source = Front();
    const long left = c.selection ? 10 : 0, top = c.selection ? 20 : 0;
    const long width = c.selection ? 30 : 96, height = c.selection ? 16 : 96;
    if (c.selection) source->SetSelection(std::make_unique<TSelection>(platform::MakeRect(10, 20, 40, 36), source));

    // What the clipboard held before: a picture of nothing in particular.
    ClearClipBoard();
    AddObjectToClipBoard(new TObject());
    mDialogSteps["CopyImageStackOption"] = [choice = c.choice](platform::TPlatformWindow& w) {
      if (choice == 0) return FourChar("not!");
      w.ClickControl(platform::QrvsId(choice));
      return FourChar("ok  ");
    };
    mAsked.clear();
    ASSERT_TRUE(Choose("copy"));
    EXPECT_EQ(mAsked, std::vector<std::string>{"CopyImageStackOption"});
    if (c.choice == 0) {
      EXPECT_EQ(GetClipBoardObject(0)->GetObjectType(), TObject().GetObjectType());
      continue;
    }

    ASSERT_TRUE(Choose("past"));
    TWindow* pasted = Front();
    ASSERT_NE(pasted, source);
    ASSERT_NE(pasted, nullptr);
    TImage* shown = pasted->ShownImage();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->mName, "untitled");
    if (c.choice == 2) {
      // The image shown, alone.
      EXPECT_EQ(shown->GetObjectType(), TImage::kImageType);
      ASSERT_EQ(shown->mWidth, 96);
      EXPECT_EQ(shown->Pixels()[5 + 96 * 7], voxel(5, 7, 0, 0, 0));
    } else if (!c.volume) {
      auto* view = dynamic_cast<TStackImage*>(shown);
      ASSERT_NE(view, nullptr);
      TImageStack* stack = view->Stack();
      ASSERT_NE(stack, nullptr);
      EXPECT_NE(stack, dynamic_cast<TStackImage*>(opened)->Stack());
      EXPECT_EQ(stack->mName, "untitled");
      ASSERT_EQ(stack->ImageCount(), 4);
      for (std::int32_t z = 0; z < 4; ++z) {
        const TImage* image = stack->GetImage(z);
        ASSERT_EQ(image->mWidth, width);
        ASSERT_EQ(image->mHeight, height);
        EXPECT_EQ(image->Pixels()[3 + width * 2], voxel(3, 2, z, left, top)) << z;
        EXPECT_EQ(image->Pixels()[width * height - 1], voxel(width - 1, height - 1, z, left, top)) << z;
      }
    } else {
      auto* section = dynamic_cast<TSectionImage*>(shown);
      ASSERT_NE(section, nullptr);
      const TImage3D* volume = section->Volume();
      ASSERT_NE(volume, nullptr);
      EXPECT_NE(volume, dynamic_cast<TSectionImage*>(opened)->Volume());
      EXPECT_EQ(volume->mName, "untitled");
      ASSERT_EQ(volume->mWidth, width);
      ASSERT_EQ(volume->mHeight, height);
      ASSERT_EQ(volume->mDepth, 4);
      for (long z = 0; z < 4; ++z) EXPECT_EQ(volume->mData->Section(z)[3 + width * 2], voxel(3, 2, z, left, top)) << z;
    }
  }
}

// ---- The application's paste -------------------------------------------------------------------

// With no structure open, the empty window leaves Paste to the application: File > New Image,
// Copy, close it, then Edit > Paste with the empty window in front opens the image in a window of
// its own, and the empty window holds no object.
TEST_F(ApplicationMenus, PasteWithNoStructureOpenOpensTheImageInANewWindow) {
  ASSERT_EQ(mApplication->Document(), nullptr);
  mDialogSteps["CreateNewImage"] = [](platform::TPlatformWindow& w) {
    for (const auto& [id, text] : std::vector<std::pair<int, std::string>>{{3, "32"}, {4, "32"}}) TypeInto(w, id, text);
    return FourChar("ok  ");
  };
  ASSERT_TRUE(Choose("nwim"));
  TWindow* made = Front();
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(made->WindowType(), FourChar("iwnd"));
  ASSERT_TRUE(Choose("copy"));
  ASSERT_TRUE(Choose("clos"));
  gDisplayWindow->Select();
  ASSERT_EQ(Front(), gDisplayWindow);
  const std::vector<TWindow*> before = Windows();
  ASSERT_TRUE(Choose("past"));
  TWindow* pasted = Front();
  ASSERT_NE(pasted, gDisplayWindow);
  ASSERT_EQ(std::count(before.begin(), before.end(), pasted), 0);
  EXPECT_EQ(pasted->WindowType(), FourChar("iwnd"));
  ASSERT_NE(pasted->ShownImage(), nullptr);
  EXPECT_EQ(pasted->ShownImage()->mWidth, 32);
  EXPECT_EQ(gDisplayWindow->Objects().Count(), 0);
}

// ---- Printing a script ---------------------------------------------------------------------------

// File > New Script, its text typed, File > Print to a PDF file: the page holds the text, line by
// line, over as many pages as it needs.
TEST_F(ApplicationMenus, AScriptPrintsItsTextOverItsPages) {
  ASSERT_TRUE(Choose("nscp"));
  TWindow* script = Front();
  ASSERT_NE(script, nullptr);
  platform::TPlatformWindow& w = *script->PlatformWindow();
  const auto type = [&w](const std::string& line) {
    for (char c : line) platform::PostKey(w, static_cast<unsigned char>(c));
    platform::PostKey(w, 13);
  };
  type("print(\"page setup test\")");
  for (int k = 1; k <= 120; ++k) type("x = " + std::to_string(k));
  platform::DeliverPostedEvents();
  mPdf = mHome.Folder() / "script.pdf";
  gHasPageSetup = true;
  ASSERT_TRUE(Choose("prnt"));
  const std::string text = qrvs::test_support::PdfText(*mPdf);
  const std::size_t first = text.find("print(\"page setup test\")");
  const std::size_t last = text.find("x = 120");
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(last, std::string::npos) << text;
  EXPECT_NE(text.find("x = 61\n"), std::string::npos);
  // pdftotext ends each page with a form feed: the lines run on past the first page.
  EXPECT_NE(text.find('\f', first), text.rfind('\f'));
  EXPECT_LT(text.find('\f', first), last);
}

TEST_F(ApplicationMenus, PasteWhereNoWindowPastesOpensTheImageInANewWindow) {
  // A window that pastes nothing of its own: a table.
  auto* table = new TTableWindow(Ramp(3, 2));
  table->Select();
  ASSERT_EQ(Front(), table);
  ClearClipBoard();
  EXPECT_FALSE(Enabled(FourChar("past")));

  TWindow* window = Show(Ramp(5, 4));
  ASSERT_TRUE(Choose("copy"));
  table->Select();
  ASSERT_TRUE(Enabled(FourChar("past")));
  EXPECT_EQ(platform::MenuCommandText(FourChar("past")), "Paste");
  ASSERT_TRUE(Choose("past"));
  TWindow* pasted = Front();
  ASSERT_NE(pasted, table);
  ASSERT_NE(pasted, window);
  ASSERT_NE(pasted->ShownImage(), nullptr);
  EXPECT_EQ(pasted->WindowType(), FourChar("iwnd"));
  EXPECT_EQ(pasted->ShownImage()->mName, "untitled");
  EXPECT_EQ(pasted->ShownImage()->Pixels()[19], 19.0f);

  // A whole stack on the clipboard: the item stays dimmed where no window pastes, but the
  // application's paste, run directly, shows the stack.
  auto stack = std::make_unique<TImageStack>();
  for (int k = 0; k < 3; ++k) {
    auto image = Ramp(4, 4);
    image->Pixels()[0] = float(100 + k);
    ASSERT_TRUE(stack->AddImage(std::move(image)));
  }
  AddObjectToClipBoard(TStackImage::ViewHolding(std::move(stack)).release());
  table->Select();
  EXPECT_FALSE(Enabled(FourChar("past")));
  {
    TEventScope scope;
    EXPECT_TRUE(HandleQuorvalisCommand(FourChar("past")));
  }
  auto* view = dynamic_cast<TStackImage*>(Front()->ShownImage());
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->Stack(), nullptr);
  ASSERT_EQ(view->Stack()->ImageCount(), 3);
  EXPECT_EQ(view->Stack()->GetImage(2)->Pixels()[0], 102.0f);
}

// ---- Image > Process in Place --------------------------------------------------------------------

// One switch for the whole program: chosen with or without an image window in front, its check
// mark says that image commands open their results in new windows.
TEST_F(ApplicationMenus, ProcessInPlaceIsCheckedWhileResultsOpenInNewWindows) {
  const FourCharCode iplc = FourChar("iplc");
  const auto checked = [&] { return Enabled(iplc) && platform::IsMenuCommandChecked(iplc); };
  TImageWindow::mProcessInPlace = false;
  gDisplayWindow->Select();
  EXPECT_TRUE(checked());
  ASSERT_TRUE(Choose("iplc"));
  EXPECT_TRUE(TImageWindow::mProcessInPlace);
  EXPECT_FALSE(checked());
  // An image window in front shows the same switch and turns it back.
  Show(Ramp(8, 8));
  EXPECT_FALSE(checked());
  ASSERT_TRUE(Choose("iplc"));
  EXPECT_FALSE(TImageWindow::mProcessInPlace);
  EXPECT_TRUE(checked());
  gDisplayWindow->Select();
  EXPECT_TRUE(checked());
}

// ---- Structures saved and opened again ------------------------------------------------------------

// Copper written by hand as a user would: face-centred cubic seen along [001], one thickness
// and one defocus.
void WriteCopper(const fs::path& file) {
  std::ofstream(file) << "Cu\n225\n3.615 3.615 3.615 90 90 90\n2.0\n0 0 1\n4 2\n1 1\n1 Cu 0 0 0 0.6 1\n"
                         "LAB6 1.2 60 0.5\n200\n0 0\n20\nNO\n-600\n1.5\n 0 0 0 0\n"
                         "x,y,z\nx,y+1/2,z+1/2\nx+1/2,y,z+1/2\nx+1/2,y+1/2,z\n";
}

// The lines of a text file.
std::vector<std::string> Lines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class StructureFiles : public ApplicationMenus {
protected:
  // File > Open Structure..., the panel answered with the file, once the start-up splash has
  // gone as it does after four seconds.
  void OpenStructure(const fs::path& file) {
    platform::AdvanceTicks(240);
    platform::DeliverPostedEvents();
    mOpenFile = file;
    EXPECT_TRUE(Choose("open"));
    mOpenFile.reset();
  }
  TSimulation* Simulation() const {
    return mApplication->Document() != nullptr ? gCurrentSimulation : nullptr;
  }
  // The simulated images the display window shows.
  static int ShownSimulatedImages() {
    int count = 0;
    for (int i = 0; i < gDisplayWindow->Objects().Count(); ++i)
      count += dynamic_cast<TSImage*>(gDisplayWindow->Objects().GetObject(i)) != nullptr;
    return count;
  }
  // Ends the program as Quit does once nothing is left to save, and starts it again with a
  // configuration folder of its own.
  void StartAgainWithAFreshConfiguration() {
    ASSERT_NE(mApplication->Document(), nullptr);
    ASSERT_FALSE(mApplication->Document()->IsDirty());
    CloseWindowsBut(mStartWindows);
    gTheApp = nullptr;
    mApplication.reset();
    mFreshHome.emplace("StructureFilesFresh");
    mApplication = std::make_unique<TQuorvalisApp>();
    gTheApp = mApplication.get();
    mStartWindows = Windows();
  }
  std::optional<TScratchHome> mFreshHome;
};

// Save Structure As... with the structure's display window in front, as it is after File > Open
// Structure...: the window has nothing of its own to save, so the structure is saved under the
// name the panel gives, and the program goes on with that file. The panel starts in the
// structure's folder, also after an image was opened from another.
TEST_F(StructureFiles, SaveStructureAsWithTheDisplayWindowInFrontWritesTheStructure) {
  const fs::path file = mHome.Folder() / "Cu.at", copy = mHome.Folder() / "Copy.at";
  WriteCopper(file);
  OpenStructure(file);
  ASSERT_NE(mApplication->Document(), nullptr) << (mMessages.empty() ? "" : mMessages.front());
  ASSERT_EQ(Front(), gDisplayWindow) << CommandName(Front()->WindowType()) << " " << Front()->PlatformWindow()->Title();
  mSaveFile = copy;
  platform::RememberOpenedFile(fs::temp_directory_path() / "image.tif");
  ASSERT_TRUE(Choose("svas"));
  ASSERT_EQ(mProposedNames, std::vector<std::string>{"Cu.at"});
  EXPECT_EQ(mProposedFolders, std::vector<fs::path>{mHome.Folder()});
  EXPECT_NE(std::find(mAsked.begin(), mAsked.end(), "Save structure file as:"), mAsked.end());
  EXPECT_TRUE(mMessages.empty()) << mMessages.front();
  const std::vector<std::string> lines = Lines(copy);
  ASSERT_GT(lines.size(), 24u);
  EXPECT_EQ(lines[0], "Quorvalis Structure File");
  EXPECT_EQ(lines[1], "225");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "x+1/2,y+1/2,z"), 1);
  EXPECT_EQ(mApplication->FileSpec(), copy);
  // The copy opens as the structure it is.
  OpenStructure(copy);
  ASSERT_NE(Simulation(), nullptr);
  EXPECT_EQ(mApplication->FileSpec(), copy);
  EXPECT_TRUE(mMessages.empty()) << mMessages.front();
}

// File names that are not UTF-8 (Latin-1 "é", then the byte 0xFF, which no text has), as files
// made on other systems have them.
constexpr char kNotUtf8Name[] = "caf\xE9\xFF.at";

// The names in the folder that the toolkit's text made up for one that is not UTF-8: each byte
// that is not became a replacement mark.
std::vector<fs::path> NamesWithReplacementMarks(const fs::path& folder) {
  std::vector<fs::path> made;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().find("\xEF\xBF\xBD") != std::string::npos) made.push_back(entry.path());
  return made;
}

// A structure named on the command line opens by the name it has: the test program is started
// with the name after its own (PlatformTestEnvironment.cpp), as QuorvalisX is from a shell in the
// file's folder.
TEST_F(StructureFiles, AStructureWhoseNameIsNotUtf8OpensFromTheCommandLine) {
  const fs::path file = mHome.Folder() / kNotUtf8Name;
  WriteCopper(file);
  const fs::path started = fs::current_path();
  fs::current_path(mHome.Folder());
  const std::vector<fs::path> files = platform::TPlatformApplication::ArgumentFiles();
  fs::current_path(started);
  ASSERT_EQ(files, std::vector<fs::path>{file});
  mApplication->OpenDocuments(files);
  EXPECT_EQ(mMessages, std::vector<std::string>{});
  ASSERT_NE(Simulation(), nullptr);
  EXPECT_EQ(mApplication->FileSpec(), file);
}

// File > Open Structure... lists such a name and opens it, typed into as a person does (the
// name's first letter, Return); Save Structure As... proposes the name and, with Return, writes
// over that file, not a new one named by the panel's text. Also under a window manager
// (FilePanelsUnderWindowManager).
TEST_F(StructureFiles, AStructureWhoseNameIsNotUtf8OpensAndSavesThroughThePanels) {
  const fs::path folder = mHome.Folder() / "structures";
  fs::create_directories(folder / "older");
  const fs::path file = folder / kNotUtf8Name;
  WriteCopper(file);
  std::ofstream(folder / "notes.txt") << "notes";
  platform::RememberOpenedFile(folder / "notes.txt");  // the panels start in the folder
  platform::AdvanceTicks(240);  // the start-up splash gone
  platform::DeliverPostedEvents();
  std::vector<std::string> listed;
  platform::TypeIntoNextFilePanel({'c', 13}, [&listed](const std::vector<std::string>& names) { listed = names; });
  ASSERT_TRUE(Choose("open"));
  // Folders first, then the structure files: the text file is none.
  EXPECT_EQ(listed, (std::vector<std::string>{"older/", kNotUtf8Name}));
  EXPECT_EQ(mMessages, std::vector<std::string>{});
  ASSERT_NE(Simulation(), nullptr);
  EXPECT_EQ(mApplication->FileSpec(), file);

  std::ofstream(file) << "changed on the disk since it was opened\n";
  // The panel asks before it names a file that is there: Replace.
  std::vector<std::string> replaceAsked;
  const platform::ModalResponder fixture = platform::InstallModalResponder({});
  platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
    if (q.kind != QuestionKind::Alert || q.text.find("already exists") == std::string::npos) return fixture(q);
    replaceAsked.push_back(q.text);
    platform::TModalAnswer replace;
    replace.button = 1;
    return replace;
  });
  platform::TypeIntoNextFilePanel({13});
  const bool chosen = Choose("svas");
  platform::InstallModalResponder(fixture);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(replaceAsked,
            std::vector<std::string>{"\"" + std::string(kNotUtf8Name) + "\" already exists. Replace it?"});
  EXPECT_EQ(mMessages, std::vector<std::string>{});
  const std::vector<std::string> lines = Lines(file);
  ASSERT_GT(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Quorvalis Structure File");
  EXPECT_EQ(lines[1], "225");
  EXPECT_EQ(mApplication->FileSpec(), file);
  EXPECT_EQ(NamesWithReplacementMarks(folder), std::vector<fs::path>{});
}

// A structure simulated once opens again with what its run left beside it, also after the
// program ended and started with a configuration folder of its own: the images shown, their
// steps done, the image-plane waves still to do. The same file alone in another folder opens
// ready to simulate again, and simulates.
TEST_F(StructureFiles, ASimulatedStructureOpensAgainWithItsResultsOrReadyToSimulate) {
  const fs::path file = mHome.Folder() / "Cu.at";
  WriteCopper(file);
  OpenStructure(file);
  ASSERT_NE(Simulation(), nullptr) << (mMessages.empty() ? "" : mMessages.front());
  const auto enabled = [](const char* id) { return Enabled(FourChar(id)); };
  for (const char* id : {"calc", "clpp"}) EXPECT_TRUE(enabled(id)) << id;
  ASSERT_TRUE(Choose("calc"));
  EXPECT_TRUE(mMessages.empty()) << mMessages.front();
  ASSERT_EQ(Simulation()->mCalculationState, 15);
  // The run wrote the steps it did into the file, after the operators.
  const std::vector<std::string> written = Lines(file);
  const auto operators = std::find(written.begin(), written.end(), "x+1/2,y+1/2,z");
  ASSERT_NE(operators, written.end());
  ASSERT_NE(operators + 1, written.end());
  EXPECT_EQ(operators[1], "15");

  ASSERT_NO_FATAL_FAILURE(StartAgainWithAFreshConfiguration());
  OpenStructure(file);
  ASSERT_NE(Simulation(), nullptr) << (mMessages.empty() ? "" : mMessages.front());
  EXPECT_EQ(Simulation()->mCalculationState, 15);
  for (const char* id : {"calc", "clpp", "clxw", "clim"}) EXPECT_FALSE(enabled(id)) << id;
  EXPECT_TRUE(enabled("ipwf"));
  EXPECT_GT(ShownSimulatedImages(), 0);
  EXPECT_EQ(gStatusWindow->Text().rfind("Stored: ", 0), 0u) << gStatusWindow->Text();
  EXPECT_FALSE(mApplication->Document()->IsDirty());

  const fs::path alone = mHome.Folder() / "alone" / "Cu.at";
  fs::create_directories(alone.parent_path());
  fs::copy_file(file, alone);
  OpenStructure(alone);
  ASSERT_NE(Simulation(), nullptr);
  EXPECT_EQ(Simulation()->mCalculationState, 1);
  EXPECT_EQ(ShownSimulatedImages(), 0);
  for (const char* id : {"calc", "clpp"}) EXPECT_TRUE(enabled(id)) << id;
  for (const char* id : {"clxw", "clim", "ipwf"}) EXPECT_FALSE(enabled(id)) << id;
  ASSERT_TRUE(Choose("calc"));
  EXPECT_EQ(Simulation()->mCalculationState, 15);
  EXPECT_GT(ShownSimulatedImages(), 0);
  EXPECT_TRUE(mMessages.empty()) << mMessages.front();
}

// ---- Every command has a taker, and the application enables as its table says -------------------

// Commands of the menu bar that nobody takes, each with why.
const std::map<FourCharCode, const char*> kInert = {
    {FourChar("TstW"),
     "Test Window: a window for trying out drawing code while the program is developed; users "
     "are not offered it"},
    {FourChar("XwRc"),
     "Exit Wave Reconstruction...: each reconstruction is chosen by its kind of series in the "
     "same menu (focal series, Gerchberg-Saxton, transport of intensity, Shiske filter)"},
    {FourChar("cxwc"),
     "Compare Complex Exit Wave: a simulated exit wave is compared by its amplitude or its phase; "
     "the complex values themselves are not compared"},
};
// Commands a window runs and then leaves to the others on the road as well (it answers "not
// handled"), each with the window.
const std::map<FourCharCode, const char*> kRunAndPassedOn = {
    {FourChar("DEXB"), "the lattice image window: the peak finders leave the command to others too"},
    {FourChar("0404"), "the lattice image window's grid shear"},
    {FourChar("0041"), "the lattice image window's crop of the work image"},
    {FourChar("0914"), "the lattice image window's work image"},
};
// Commands the check does not choose, each with why.
const std::map<FourCharCode, const char*> kLeftUnchosen = {
    {FourChar("quit"), "ends the program; its questions are tested with the quit"},
};

// The window in front while the menus are looked at.
enum class TFront {
  kDisplay,
  kDocument,
  kImage,
  kComplexImage,
  kStack,
  kVolume,
  kGraph,
  kTable,
  kLog,
  kText,
  kScript,
  kLatticeImage,
  kReflectionTable,
  kSimulatedImage
};

struct TFrontState {
  const char* name;
  TFront front;
  // The display modes 1, 4, 5 and 6: enabled, and checked.
  std::array<bool, 4> modeEnabled, modeChecked;
};

// The application's enabling of the commands it decides, where it does not depend on the window
// in front: none for commands the table leaves to others.
std::optional<bool> ApplicationEnabling(FourCharCode id, bool documentOpen, bool documentWasOpened) {
  static const std::set<FourCharCode> always = [] {
    std::set<FourCharCode> ids;
    for (const char* c :
         {"FcSr", "STAK", "abou", "algN", "cStk", "fcpr", "ical", "lsdi", "lxim", "nwim", "olgw",
          "open", "opim", "page", "pref", "quit", "shmi", "fsex", "gsex", "new ", "newl", "nscp", "oscp",
          "shfl", "tiex", "iplc", "2009", "2010", "2012", "2014", "2018", "2024", "2036", "2042", "2048",
          "2054", "2072", "3001", "3002", "3003", "3004", "3005", "3006", "5001", "5002", "5003"})
      ids.insert(FourChar(c));
    return ids;
  }();
  static const std::set<FourCharCode> never = [] {
    std::set<FourCharCode> ids;
    for (const char* c : {"alST", "avST", "dsT2", "dsT3", "exST", "sST1", "sST2", "sST3", "sST4"})
      ids.insert(FourChar(c));
    return ids;
  }();
  if (always.count(id) != 0) return true;
  if (never.count(id) != 0) return false;
  // No experimental image is loaded here.
  for (const char* c : {"comp", "cxwa", "cxwp", "rfpr", "rfst"})
    if (id == FourChar(c)) return false;
  // The crystal view shows the document's crystal: offered with a document, where the table
  // offers it always (without one it would show nothing).
  if (id == FourChar("dctf") || id == FourChar("sytc") || id == FourChar("OpGL")) return documentOpen;
  if (id == FourChar("svas") || id == FourChar("prnt")) return documentWasOpened;
  if (id == FourChar("past")) {
    const TObject* first = GetClipBoardObject(0);
    const FourCharCode type = first != nullptr ? first->GetObjectType() : 0;
    return type == FourChar("imag") || type == FourChar("simg");
  }
  return std::nullopt;
}

class MenuCommandTakers : public ApplicationMenus {
protected:
  void SetUp() override {
    ApplicationMenus::SetUp();
    fs::copy_file(fs::path(QRVS_TEST_DATA_DIR) / ".." / ".." / "examples" / "Si110.at", mHome.Folder() / "Si110.at");
    // A computation is asked to stop at its first look for events, as Ctrl+period would, but for
    // the run that makes the simulated images.
    InstallMessageSinks({[this](std::string_view text) { mMessages.emplace_back(text); }, mAppSinks.writeStatus,
                         mAppSinks.report,
                         [this] {
                           if (mAppSinks.processEvents) mAppSinks.processEvents();
                           if (mStopComputations) gAbort = true;
                         }});
  }
  void TearDown() override {
    // The spot search of the diffraction-data analysis keeps its criteria for the next one.
    SetGlobalDiffractionPeakCriteria(TPeakMotifOptions{});
    gDiffractionAperture = 0;
    RememberedSpotCriteria().motifSum = 1;
    ApplicationMenus::TearDown();
  }

  void OpenTheStructure() {
    if (mApplication->Document() == nullptr) {
      mOpenFile = mHome.Folder() / "Si110.at";
      TEventScope scope;
      platform::SendCommand(FourChar("open"));
    }
    mOpenFile.reset();
  }

  // Image > the diffraction-data analysis of a spot pattern: three spots marked with their
  // indices typed, then its buttons Define Lattice, Find Peaks and Symmetrize.
  void OpenTheSymmetrizedReflectionTable() {
    auto pattern = std::make_unique<TImage>(spotfixture::MotifSpotImage());
    pattern->SetName("pattern");
    Show(std::move(pattern));
    ASSERT_TRUE(Choose("dpqn"));
    auto* analysis = dynamic_cast<TEDDWindow*>(Front());
    ASSERT_NE(analysis, nullptr);
    platform::TPlatformWindow& w = *analysis->PlatformWindow();
    const int marks[3][2] = {{2, 1}, {-1, 3}, {3, -2}};
    for (int i = 0; i < 3; ++i) {
      TypeInto(w, 11 + 2 * i, std::to_string(marks[i][0]));
      TypeInto(w, 12 + 2 * i, std::to_string(marks[i][1]));
      float h = 0, v = 0;
      analysis->ImagePtToPortPt(
          spotfixture::kMotifOrigin[0] + marks[i][0] * spotfixture::kMotifU[0] + marks[i][1] * spotfixture::kMotifV[0],
          spotfixture::kMotifOrigin[1] + marks[i][0] * spotfixture::kMotifU[1] + marks[i][1] * spotfixture::kMotifV[1],
          h, v);
      const platform::Point at{std::int32_t(std::lround(h)), std::int32_t(std::lround(v))};
      platform::PostMouseDown(w, at);
      platform::PostMouseUp(w, at);
      platform::DeliverPostedEvents();
    }
    for (int button : {22, 34, 44}) {
      ASSERT_TRUE(w.IsControlEnabled(platform::QrvsId(button))) << button;
      TEventScope scope;
      w.ClickControl(platform::QrvsId(button));
    }
    ASSERT_NE(dynamic_cast<TDiffractionDataTable*>(Front()), nullptr);
  }

  // One of the images of a run of Si110.at, clicked in the display window.
  void SelectASimulatedImage() {
    OpenTheStructure();
    const auto simulated = [] {
      for (int i = 0; i < gDisplayWindow->Objects().Count(); ++i)
        if (auto* image = dynamic_cast<TSImage*>(gDisplayWindow->Objects().GetObject(i))) return image;
      return static_cast<TSImage*>(nullptr);
    };
    gDisplayWindow->Select();
    // Once the run is done its images show again when the structure is opened again.
    if (simulated() == nullptr && gCurrentSimulation != nullptr && gCurrentSimulation->mCalculationState == 15) {
      {
        TEventScope scope;
        platform::SendCommand(FourChar("clos"));
      }
      OpenTheStructure();
      gDisplayWindow->Select();
    }
    if (simulated() == nullptr) {
      mStopComputations = false;
      Choose("calc");
      mStopComputations = true;
    }
    TSImage* image = simulated();
    ASSERT_NE(image, nullptr);
    // A place of the image that no other object (the specimen's drawn atoms) claims as well.
    const platform::Rect r = image->GetObjectRect();
    platform::Point middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    const auto claimedByAnother = [&](const platform::Point& p) {
      for (int i = 0; i < gDisplayWindow->Objects().Count(); ++i) {
        TObject* o = gDisplayWindow->Objects().GetObject(i);
        if (o != image && o->InObject(p)) return true;
      }
      return false;
    };
    for (int step = 0; step < 64 && claimedByAnother(middle); ++step)
      middle = {r.left + 1 + (step % 8) * (r.right - r.left - 2) / 7,
                r.top + 1 + (step / 8) * (r.bottom - r.top - 2) / 7};
    platform::AdvanceTicks(platform::DoubleClickTicks() + 1);
    platform::PostMouseDown(*gDisplayWindow->PlatformWindow(), middle);
    platform::PostMouseUp(*gDisplayWindow->PlatformWindow(), middle);
    platform::DeliverPostedEvents();
    ASSERT_TRUE(image->IsSelected());
  }

  // Puts a window of the kind in front, over the program as it started (the document kept).
  void MakeFront(TFront front) {
    CloseWindowsBut(mStartWindows);
    switch (front) {
      case TFront::kDisplay: gDisplayWindow->Select(); break;
      case TFront::kDocument:
        OpenTheStructure();
        gDisplayWindow->Select();
        break;
      case TFront::kImage: Show(Ramp(16, 16)); break;
      case TFront::kComplexImage: Show(Ramp(16, 16, true)); break;
      case TFront::kStack: {
        auto stack = std::make_unique<TImageStack>();
        for (int k = 0; k < 3; ++k) stack->AddImage(Ramp(16, 16));
        TImageStack* shown = stack.get();
        TImageStack::Display(stack);
        dynamic_cast<TWindow*>(shown->View()->GetWindow())->Select();
        break;
      }
      case TFront::kVolume: {
        auto volume = std::make_unique<TImage3D>(16, 16, 3);
        TImage* section = volume->Section();
        TImage3D::Display(volume, nullptr);
        dynamic_cast<TWindow*>(section->GetWindow())->Select();
        break;
      }
      case TFront::kGraph: {
        auto image = Ramp(16, 2);
        image->SetDisplayType(ImageDisplayMode::kLineGraphDisplay);
        Show(std::move(image));
        break;
      }
      case TFront::kTable: (new TTableWindow(Ramp(4, 3)))->Select(); break;
      case TFront::kLog: Choose("olgw"); break;
      case TFront::kText: {
        auto* text = new TTextWindow("notes");
        text->Show();
        text->Select();
        break;
      }
      case TFront::kScript: Choose("nscp"); break;
      // Lattice Image > Lattice-Image Analysis on a small image.
      case TFront::kLatticeImage:
        Show(Ramp(64, 64));
        Choose("nuvP");
        break;
      case TFront::kReflectionTable: OpenTheSymmetrizedReflectionTable(); break;
      case TFront::kSimulatedImage: SelectASimulatedImage(); break;
    }
    TImageWindow::mProcessInPlace = false;
  }

  bool mStopComputations = true;
};

TEST_F(MenuCommandTakers, EveryCommandIsTakenAndEnabledAsTheApplicationSays) {
  const bool F = false, T = true;
  const TFrontState states[] = {
      {"display window", TFront::kDisplay, {F, F, F, F}, {F, F, F, F}},
      {"image window", TFront::kImage, {T, T, T, F}, {T, F, F, F}},
      {"complex image window", TFront::kComplexImage, {T, T, T, T}, {T, F, F, F}},
      {"stack window", TFront::kStack, {T, T, T, F}, {T, F, F, F}},
      {"volume window", TFront::kVolume, {T, T, T, F}, {T, F, F, F}},
      {"graph window", TFront::kGraph, {T, T, T, F}, {F, T, F, F}},
      {"table window", TFront::kTable, {T, T, T, F}, {F, F, T, F}},
      {"log window", TFront::kLog, {F, F, F, F}, {F, F, F, F}},
      {"text window", TFront::kText, {F, F, F, F}, {F, F, F, F}},
      {"script window", TFront::kScript, {F, F, F, F}, {F, F, F, F}},
      {"lattice-image analysis window", TFront::kLatticeImage, {F, F, F, F}, {F, F, F, F}},
      {"display window, Si110.at open", TFront::kDocument, {F, F, F, F}, {F, F, F, F}},
      {"symmetrized reflection table", TFront::kReflectionTable, {F, F, F, F}, {F, F, F, F}},
      {"display window, a simulated image of Si110.at selected", TFront::kSimulatedImage, {F, F, F, F}, {F, F, F, F}},
  };
  const char* const modes[] = {"dsT1", "dsT4", "dsT5", "dsT6"};
  const std::vector<TMenuCommand> commands = MenuBarCommands();
  ASSERT_GT(commands.size(), 200u);
  std::set<FourCharCode> answered, enabledSomewhere, chosen;
  std::string untaken, disagreeing;
  for (const TFrontState& s : states) {
    SCOPED_TRACE(s.name);
    MakeFront(s.front);
    const bool documentOpen = mApplication->Document() != nullptr;
    if (s.front == TFront::kDocument) {
      ASSERT_TRUE(documentOpen);
    }
    for (const TMenuCommand& command : commands) {
      if (!platform::HasMenuCommand(command.id)) continue;
      TWindow* front = Front();
      ASSERT_NE(front, nullptr);
      const bool windowDecides = front->UpdateCommandStatus(command.id);
      if (platform::SendCommand(command.id, platform::CommandKind::UpdateStatus)) answered.insert(command.id);
      const bool enabled = platform::IsMenuCommandEnabled(command.id);
      const std::string where = std::string(s.name) + ": '" + CommandName(command.id) + "' (" + command.path + ")";
      if (!windowDecides) {
        std::optional<bool> expected = ApplicationEnabling(command.id, documentOpen, documentOpen);
        std::optional<bool> checked;
        for (int m = 0; m < 4; ++m)
          if (command.id == FourChar(modes[m])) {
            expected = s.modeEnabled[std::size_t(m)];
            checked = s.modeChecked[std::size_t(m)];
          }
        // Checked while image commands open their results in new windows.
        if (command.id == FourChar("iplc")) checked = !TImageWindow::mProcessInPlace;
        if (expected && *expected != enabled) disagreeing += "\n  " + where + (enabled ? " enabled" : " dimmed");
        if (checked && *checked != platform::IsMenuCommandChecked(command.id))
          disagreeing += "\n  " + where + (*checked ? " not checked" : " checked");
      }
      if (!enabled) continue;
      enabledSomewhere.insert(command.id);
      if (kLeftUnchosen.count(command.id) != 0 || !chosen.insert(command.id).second) continue;
      bool handled = false;
      {
        TEventScope scope;
        handled = platform::SendCommand(command.id);
      }
      if (!handled && kRunAndPassedOn.count(command.id) == 0) untaken += "\n  " + where;
      MakeFront(s.front);
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_EQ(untaken, "") << "enabled commands nobody took";
  EXPECT_EQ(disagreeing, "") << "commands enabled otherwise than the application's table says";

  std::string unanswered, answeredInert;
  for (const TMenuCommand& command : commands) {
    const bool inert = kInert.count(command.id) != 0;
    if (!inert && answered.count(command.id) == 0)
      unanswered += "\n  '" + CommandName(command.id) + "' (" + command.path + ")";
    if (inert && (answered.count(command.id) != 0 || enabledSomewhere.count(command.id) != 0))
      answeredInert += " '" + CommandName(command.id) + "'";
  }
  EXPECT_EQ(unanswered, "") << "commands that neither the application nor any window kind takes";
  EXPECT_EQ(answeredInert, "") << "commands listed as inert that someone takes";
}

}  // namespace
