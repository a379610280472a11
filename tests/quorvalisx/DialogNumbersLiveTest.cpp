// The number fields of the windows that take them as one types (the ctest entry
// LiveDialogNumbersUnderWindowManager), typed into through the X server under a window manager:
// a half-typed or mistyped text leaves the value in force and its picture, without a word;
// Return or Tab on it says why once and selects the field, so that the next keys replace it; a
// number typed in full is taken.

#include "tests/quorvalisx/WindowLayersFixture.h"

#include <tuple>

#include "ctf/CTFRecord.h"
#include "ctf/ui/CDefocusWindow.h"
#include "ctf/ui/TCTF2DWindow.h"
#include "peaks/TLattice.h"
#include "peaks/TPeakList.h"
#include "peaks/ui/PeakCommands.h"

using namespace qrvs::test_layers;

namespace {

class LiveDialogNumbers : public DialogNumbers {
protected:
  void SetUp() override {
    DialogNumbers::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is needed";
  }
  // The window in front and active on the X server, which the keys go to.
  static ::testing::AssertionResult InFront(TWindow& w) {
    platform::TPlatformWindow& window = *w.PlatformWindow();
    if (!SettleOnScreen(window)) return ::testing::AssertionFailure() << window.Title() << " is not shown";
    w.Select();
    if (!qrvs::test_stacking::ServeUntil([&] { return window.IsActive(); }))
      return ::testing::AssertionFailure() << window.Title() << " is not active";
    return ::testing::AssertionSuccess();
  }
  // Keys sent to the active window with xdotool: `type` for a text, `key` for named keys.
  static bool Xdotool(const std::string& arguments) {
    return std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0;
  }
  // The keys typed into the field, over its selected text when `selectFirst`; done once the
  // field shows `shows`, when the window has heard every key.
  static ::testing::AssertionResult TypeKeys(TWindow& w, int field, const std::string& keys, const std::string& shows,
                                             bool selectFirst) {
    if (selectFirst) {
      w.PlatformWindow()->FocusControl(platform::QrvsId(field));
      w.PlatformWindow()->SelectControlText(platform::QrvsId(field));
    }
    const std::string sent = keys.empty() ? "key BackSpace" : "type --delay 20 -- '" + keys + "'";
    if (!Xdotool(sent)) return ::testing::AssertionFailure() << "xdotool " << sent;
    if (!qrvs::test_stacking::ServeUntil([&] { return w.GetDialogItemText(field) == shows; }, 20))
      return ::testing::AssertionFailure()
             << "field " << field << " shows \"" << w.GetDialogItemText(field).value_or("") << "\"";
    return ::testing::AssertionSuccess();
  }
  // The text typed over the field's selected text, or over what the field has selected already.
  static ::testing::AssertionResult TypeOver(TWindow& w, int field, const std::string& text, bool selectFirst = true) {
    return TypeKeys(w, field, text, text, selectFirst);
  }
  // The row's text typed over the field but for its last key, then that key: the same (the
  // value in force and its picture) after the last key as before it, as `shown` tells them.
  template <typename Shown>
  static void TypeLastKeyAndCompare(TWindow& w, int field, const std::string& text, const Shown& shown) {
    ASSERT_TRUE(TypeOver(w, field, text.substr(0, text.size() - 1)));
    const auto before = shown();
    ASSERT_TRUE(TypeKeys(w, field, text.substr(text.size() - 1), text, false));
    EXPECT_TRUE(shown() == before);
  }
  // File > New Image… of 512 × 512 pixels holding points 32 pixels apart, then Process > Find
  // Peaks… with its settings and Add Lattice: the window, with its peaks and its lattice.
  TImageWindow* PointsWithPeaksAndLattice() {
    const std::vector<TWindow*> before = AllWindows();
    mLookAtDialog = [this](const std::string& layout, platform::TPlatformWindow& window) {
      TWindow* dialog = TWindow::FromPlatformWindow(&window);
      if (layout != "CreateNewImage" || dialog == nullptr) return;
      for (int item : {3, 4}) dialog->SetDialogItemText(item, "512");
      for (int item : {11, 12}) dialog->SetDialogItemText(item, "32");
      dialog->SetControlValue(6, 3);
      mDialogOk = true;
    };
    Choose("nwim");
    const std::vector<TImageWindow*> opened = NewImageWindows(before);
    if (opened.size() != 1) return nullptr;
    mLookAtDialog = [this](const std::string& layout, platform::TPlatformWindow&) {
      if (layout == "PeakFind") mDialogOk = true;
    };
    Choose("fpks");
    Choose("AdLt");
    mLookAtDialog = {};
    return opened.front();
  }
  // A named key (Return, Tab) and then events served until the window said why, once.
  ::testing::AssertionResult ConfirmAndHearWhy(const char* key) {
    mAlerts.clear();
    if (!Xdotool(std::string("key ") + key)) return ::testing::AssertionFailure() << "xdotool key " << key;
    if (!qrvs::test_stacking::ServeUntil([&] { return !mAlerts.empty(); }, 20))
      return ::testing::AssertionFailure() << key << " said nothing";
    qrvs::test_stacking::Settle();
    return ::testing::AssertionSuccess();
  }
};

struct LiveRow {
  const char* what;
  const char* typed;
};
// Texts that are not (yet) wholly a number, what a person has typed half way or mistyped, whose
// last key makes the text no number (the keys before it may have typed one: "1" of "1e").
constexpr LiveRow kNotYetNumbers[] = {
    {"a minus sign alone", "-"},
    {"a cut exponent", "1e"},
    {"a decimal comma", "-4,5"},
    {"a word after the number", "4 x"},
};

// The defocus window of a found focus: the texts above leave the focus, its rings and its curve as
// they were; Return on one says why once and selects it, and the defocus typed over it is taken.
// Typed at −√(4/3 · Cs λ), the curve's first zero lies at the published point resolution
// 0.66 Cs^¼ λ^¾ = 1.72 Å for 300 kV (λ = 0.019687 Å) and Cs = 0.6 mm.
TEST_F(LiveDialogNumbers, DefocusWindowKeepsItsFocusUntilANumberIsTyped) {
  CTFRecord record;
  record.focus = -600;
  record.csMm = 0.6f;
  record.voltage = 300;
  record.divergenceMrad = 0;
  record.focusSpread = 0;
  const long count = 200;
  const float qStep = 0.005f;
  const std::vector<float> profile(static_cast<std::size_t>(count), 2.0f);
  auto* w = new CDefocusWindow("amorphous", record, profile, count, qStep, true);
  ASSERT_TRUE(InFront(*w));
  const auto shown = [w] { return std::tuple(w->Values().focus, w->Curve(), w->Rings().front().Q(), w->FocusLabel()); };
  for (const LiveRow& row : kNotYetNumbers) {
    SCOPED_TRACE(row.what);
    mAlerts.clear();
    TypeLastKeyAndCompare(*w, 3, row.typed, shown);
    EXPECT_TRUE(mAlerts.empty()) << mAlerts.front();
    EXPECT_NE(w->Values().focus, 0);
  }
  // "-" left the focus the window had.
  EXPECT_FLOAT_EQ(w->Values().focus, 4);
  // The field still holds "4 x": Return says so once and selects it.
  ASSERT_TRUE(ConfirmAndHearWhy("Return"));
  EXPECT_EQ(mAlerts, std::vector<std::string>{"\"4 x\" is not a number"});
  EXPECT_EQ(w->PlatformWindow()->FocusedControl(), 3);
  // What is typed next replaces the selected text.
  ASSERT_TRUE(TypeOver(*w, 3, "-397", false));
  EXPECT_FLOAT_EQ(w->Values().focus, -397);
  EXPECT_EQ(w->FocusLabel(), "Defocus = -397A");
  // The first zero of the curve past the origin (the dip at χ = −2π/3 between its two first
  // maxima stays at 3/4).
  const std::vector<float>& typed = w->Curve();
  ASSERT_EQ(typed.size(), static_cast<std::size_t>(count));
  std::size_t zero = 0;
  for (std::size_t k = 1; k + 1 < typed.size() && zero == 0; ++k)
    if (typed[k] < 0.05f && typed[k] <= typed[k - 1] && typed[k] <= typed[k + 1] && k * qStep > 0.2f) zero = k;
  EXPECT_NEAR(static_cast<double>(zero) * qStep, 1 / 1.72, 0.006);
  EXPECT_LT(typed[zero], 1e-3f);
  // A voltage of 0 kV is no number in range: Tab out of the field says why and comes back to it.
  ASSERT_TRUE(TypeOver(*w, 7, "0"));
  EXPECT_FLOAT_EQ(w->Values().voltage, 300);
  ASSERT_TRUE(ConfirmAndHearWhy("Tab"));
  EXPECT_EQ(mAlerts, std::vector<std::string>{"The voltage must be a number from 0.001 to 10000 kV"});
  EXPECT_EQ(w->PlatformWindow()->FocusedControl(), 7);
  ASSERT_TRUE(TypeOver(*w, 7, "200", false));
  EXPECT_FLOAT_EQ(w->Values().voltage, 200);
  DeleteWindow(w);
}

// 2D CTF on a structure: the same texts in the defocus field leave the window's microscope and its
// map as they were; Tab out of a mistyped field says why once and brings the keys back to it; the
// defocus typed then is taken and the map follows.
TEST_F(LiveDialogNumbers, TwoDimensionalCTFWindowKeepsItsMicroscopeUntilANumberIsTyped) {
  Choose("open", mHome.Folder() / "Si110.at");
  const std::vector<TWindow*> before = AllWindows();
  Choose("ctf2");
  TCTF2DWindow* w = nullptr;
  for (TWindow* window : AllWindows())
    if (std::find(before.begin(), before.end(), window) == before.end())
      if (auto* ctf = dynamic_cast<TCTF2DWindow*>(window)) w = ctf;
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(InFront(*w));
  const auto shown = [w] { return std::tuple(w->Microscope().mFocus, w->Map(), w->Profile()); };
  for (const LiveRow& row : kNotYetNumbers) {
    SCOPED_TRACE(row.what);
    mAlerts.clear();
    TypeLastKeyAndCompare(*w, 4, row.typed, shown);
    EXPECT_TRUE(mAlerts.empty()) << mAlerts.front();
    EXPECT_NE(w->Microscope().mFocus, 0);
  }
  const std::vector<float> map = w->Map();
  ASSERT_TRUE(ConfirmAndHearWhy("Tab"));
  EXPECT_EQ(mAlerts, std::vector<std::string>{"\"4 x\" is not a number"});
  EXPECT_EQ(w->PlatformWindow()->FocusedControl(), 4);
  ASSERT_TRUE(TypeOver(*w, 4, "-397", false));
  EXPECT_FLOAT_EQ(w->Microscope().mFocus, -397);
  EXPECT_NE(w->Map(), map);
  // Return on an empty voltage field says the field's range.
  ASSERT_TRUE(TypeOver(*w, 61, "-"));
  ASSERT_TRUE(ConfirmAndHearWhy("BackSpace Return"));
  EXPECT_EQ(mAlerts, std::vector<std::string>{"The voltage must be a number from 0.001 to 10000 kV"});
  EXPECT_GT(w->Microscope().mVoltage, 0);
  DeleteWindow(w);
}

// Edit Lattice…, Keep Peaks at Lattice Points… and the Gaussian peak fits on an image of points
// with its peaks and a lattice: texts that are no number, counts that are no whole number and
// values below what the fields take are refused with the field's message, the dialog staying and
// the lattice, the peaks and the fit settings as they were; a value typed in full is taken.
TEST_F(LiveDialogNumbers, LatticeAndPeakFitDialogsRefuseTextsThatAreNoNumber) {
  TImageWindow* w = PointsWithPeaksAndLattice();
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->GetPeakList(), nullptr);
  auto* lattice = dynamic_cast<TLattice*>(w->GetLattice());
  ASSERT_NE(lattice, nullptr);
  const auto lattice_was = [&] {
    return std::tuple(lattice->origin.x, lattice->origin.y, lattice->uSteps, lattice->vSteps);
  };
  const char* const vectors = "The lattice's vectors and origin must be numbers";
  const Row edits[] = {
      {"a handle with a decimal comma", 3, "12,5", "\"12,5\" is not a number: type a decimal point (12.5)"},
      {"an origin with a cut exponent", 7, "1e", "\"1e\" is not a number"},
      {"an empty handle", 4, "", vectors},
      {"steps with a word after them", 21, "4 x", "\"4 x\" is not a number"},
      {"half a step", 21, "2.5", "The number of lattice steps must be a whole number"},
      {"steps below 0", 21, "-1", "The number of lattice steps can't be negative"},
      {"an origin at 96 pixels", 7, "96", nullptr},
  };
  for (const Row& row : edits) {
    SCOPED_TRACE(row.what);
    const auto before = lattice_was();
    w->Select();
    ASSERT_TRUE(TypeIntoDialog("edla", "EditLattice", row));
    if (row.refusal != nullptr) {
      EXPECT_EQ(mAlerts, std::vector<std::string>{row.refusal});
      EXPECT_EQ(lattice_was(), before);
    } else {
      EXPECT_TRUE(mAlerts.empty()) << mAlerts.front();
      EXPECT_FLOAT_EQ(lattice->origin.x, 96);
    }
  }
  const TObject* peaks = w->GetPeakList();
  const char* const tolerance = "The tolerance must be 0 or more";
  const Row tolerances[] = {
      {"a tolerance with a decimal comma", 3, "0,5", "\"0,5\" is not a number: type a decimal point (0.5)"},
      {"an empty tolerance", 3, "", tolerance},
      {"a tolerance below 0", 3, "-0.5", tolerance},
  };
  for (const Row& row : tolerances) {
    SCOPED_TRACE(row.what);
    w->Select();
    ASSERT_TRUE(TypeIntoDialog("kPkL", "LatticePeak", row));
    EXPECT_EQ(mAlerts, std::vector<std::string>{row.refusal});
    EXPECT_EQ(w->GetPeakList(), peaks);
  }
  const TSinglePeakFitRecord single = gSinglePeakFitRec;
  const Row singles[] = {
      {"a peak size with a decimal comma", 3, "5,5", "\"5,5\" is not a number: type a decimal point (5.5)"},
      {"no pixels per peak", 4, "0", "The pixels per peak must be a whole number from 1 to 32767"},
      {"half an iteration", 5, "2.5", "The number of iterations must be a whole number from 1 to 32767"},
      {"a fit limit with a cut exponent", 60, "1e", "\"1e\" is not a number"},
      {"a fit limit below 0", 60, "-1", "The fit limit must be 0 or more"},
  };
  for (const Row& row : singles) {
    SCOPED_TRACE(row.what);
    w->Select();
    ASSERT_TRUE(TypeIntoDialog("PkSG", "GaussianFits1", row));
    EXPECT_EQ(mAlerts, std::vector<std::string>{row.refusal});
    EXPECT_EQ(w->GetPeakList(), peaks);
    EXPECT_EQ(gSinglePeakFitRec.fitLimit, single.fitLimit);
    EXPECT_EQ(gSinglePeakFitRec.iterations, single.iterations);
  }
  const Row doubles[] = {
      {"half a pixel of separation", 6, "2.5",
       "The largest separation must be a whole number of pixels from 0 to 32767"},
      {"an offset with a word after it", 9, "3 px", "\"3 px\" is not a number"},
      {"an empty peak size", 3, "", "The peak size must be a whole number of pixels from 1 to 32767"},
  };
  for (const Row& row : doubles) {
    SCOPED_TRACE(row.what);
    w->Select();
    ASSERT_TRUE(TypeIntoDialog("PkDG", "GaussianFits2", row));
    EXPECT_EQ(mAlerts, std::vector<std::string>{row.refusal});
    EXPECT_EQ(w->GetPeakList(), peaks);
  }
}

}  // namespace
