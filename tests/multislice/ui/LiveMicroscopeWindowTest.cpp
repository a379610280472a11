// The live microscope-control window on a simulated image: binding, the arrow keys on the
// selected parameter recomputing the image, typing a thickness, and an image that goes.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <utility>

#include "app/TObjectInfo.h"
#include "image/TExitWaveInfo.h"
#include "image/TImageInfo.h"
#include "multislice/LiveMicroscopeControl.h"
#include "multislice/TDiffractionPattern.h"
#include "numeric/TArray.h"
#include "platform/EventRecords.h"
#include "multislice/TSImage.h"
#include "multislice/ui/TLiveMicroscopeControlWindow.h"
#include "multislice/ui/TLiveTiltControlWindow.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/multislice/SimulationTestSupport.h"

namespace {

using platform::FourChar;

TEST(LiveMicroscopeWindow, ArrowsRecomputeTheBoundImageAndAGoneImageIsForgotten) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  TSImageHooks hooks;
  hooks.imageDestroyed = ForgetLiveImage;
  TSImageHooks previous = InstallSImageHooks(std::move(hooks));
  auto sim = SmallSiliconSimulation(folder, true);
  ASSERT_TRUE(sim->CalculatePotential(false));
  ASSERT_TRUE(sim->CalculateExitWaveFunctions(false));
  ASSERT_TRUE(sim->CalculateImages(false));
  auto loaded = sim->ImageLoadImage(0, DataSpace::kRealSpace);
  auto image = std::make_unique<TSImage>(loaded.get(), 90.0f);
  image->SetInfo(std::make_unique<TImageInfo>(1, 7.68f, -400.0f));
  ASSERT_TRUE(image->AttachLiveSimulation(sim->WorkerCopy()));

  ShowLiveMicroscopeControl(*image, false);
  ASSERT_NE(gLiveMicroscopeControlWindow, nullptr);
  TLiveMicroscopeControlWindow& window = *gLiveMicroscopeControlWindow;
  EXPECT_EQ(window.Image(), image.get());
  EXPECT_EQ(window.ImageKind(), 3);
  EXPECT_EQ(window.GetDialogItemText(4).value_or(""), "-400");
  EXPECT_EQ(gLMSelectedControl, 2);

  // The right arrow lowers the defocus by 10 Å: the image is the lens alone at −410 Å.
  platform::TKeyEvent right;
  right.charCode = 0x1D;
  window.DoKeyDown(right);
  EXPECT_EQ(window.GetDialogItemText(4).value_or(""), "-410");
  EXPECT_FLOAT_EQ(image->LiveSimulation()->mMicroscope.focusStart, -410);
  EXPECT_EQ(image->mName, "Image # 1 F = -410A, T = 8A");

  // The thickness: a command selects it, the left arrow never goes below one slice.
  EXPECT_TRUE(window.HandleCommand(FourChar("dg61")));
  EXPECT_EQ(gLMSelectedControl, 60);
  EXPECT_EQ(window.GetControlValue(2), 0);
  platform::TKeyEvent left;
  left.charCode = 0x1C;
  for (int i = 0; i < 4; ++i) window.DoKeyDown(left);
  EXPECT_EQ(window.GetDialogItemText(61).value_or(""), "1.92");
  EXPECT_FLOAT_EQ(image->LiveSimulation()->mCurrentThickness, 1.92f);
  EXPECT_EQ(image->mName, "Image # 1, F = -410A, T = 2A");

  image.reset();
  EXPECT_EQ(window.Image(), nullptr);
  EXPECT_EQ(window.ImageKind(), 0);
  EXPECT_FALSE(window.HandleCommand(FourChar("dg04")));
  window.DoKeyDown(right);  // ignored without an image
  delete gLiveMicroscopeControlWindow;
  EXPECT_EQ(gLiveMicroscopeControlWindow, nullptr);
  gLMSelectedControl = 2;
  InstallSImageHooks(std::move(previous));
}

// Keys typed into the fields: a text that is not yet a number leaves the value the keys before it
// gave, and the image as it was, without a word; Return or Tab on it says why once; the number
// typed in full recomputes the image.
TEST(LiveMicroscopeWindow, TypedFieldsWaitForANumber) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  TSImageHooks hooks;
  hooks.imageDestroyed = ForgetLiveImage;
  TSImageHooks previous = InstallSImageHooks(std::move(hooks));
  auto sim = SmallSiliconSimulation(folder, true);
  ASSERT_TRUE(sim->CalculatePotential(false));
  ASSERT_TRUE(sim->CalculateExitWaveFunctions(false));
  ASSERT_TRUE(sim->CalculateImages(false));
  auto loaded = sim->ImageLoadImage(0, DataSpace::kRealSpace);
  auto image = std::make_unique<TSImage>(loaded.get(), 90.0f);
  image->SetInfo(std::make_unique<TImageInfo>(1, 7.68f, -400.0f));
  ASSERT_TRUE(image->AttachLiveSimulation(sim->WorkerCopy()));
  ShowLiveMicroscopeControl(*image, false);
  ASSERT_NE(gLiveMicroscopeControlWindow, nullptr);
  TLiveMicroscopeControlWindow& window = *gLiveMicroscopeControlWindow;
  platform::TPlatformWindow& pw = *window.PlatformWindow();
  const auto type = [&](int field, const std::string& keys, bool over = true) {
    if (over) {
      pw.FocusControl(platform::QrvsId(field));
      pw.SelectControlText(platform::QrvsId(field));
    }
    for (const char c : keys) platform::PostKey(pw, static_cast<unsigned char>(c));
    platform::DeliverPostedEvents();
  };
  const TSimulation& live = *image->LiveSimulation();
  // "-" is no defocus yet; "4," keeps the 4 Å its "4" gave.
  const std::string shown = image->mName;
  type(4, "-");
  EXPECT_FLOAT_EQ(live.mMicroscope.focusStart, -400);
  EXPECT_EQ(image->mName, shown);
  type(4, "4,");
  EXPECT_EQ(window.GetDialogItemText(4).value_or(""), "4,");
  EXPECT_FLOAT_EQ(live.mMicroscope.focusStart, 4);
  EXPECT_TRUE(captured.messages.empty());
  type(4, "\r", false);
  EXPECT_EQ(captured.messages, std::vector<std::string>{"\"4,\" is not a number: type a decimal point (4.)"});
  EXPECT_FLOAT_EQ(live.mMicroscope.focusStart, 4);
  // The selected text is typed over.
  type(4, "-410", false);
  EXPECT_EQ(window.GetDialogItemText(4).value_or(""), "-410");
  EXPECT_FLOAT_EQ(live.mMicroscope.focusStart, -410);
  EXPECT_EQ(image->mName, "Image # 1 F = -410A, T = 8A");
  // A thickness with a decimal comma, then Tab out of it.
  captured.messages.clear();
  type(61, "4");
  const float four = live.mCurrentThickness;
  const std::string atFour = image->mName;
  type(61, ",8", false);
  EXPECT_FLOAT_EQ(live.mCurrentThickness, four);
  EXPECT_EQ(image->mName, atFour);
  type(61, "\t", false);
  EXPECT_EQ(captured.messages, std::vector<std::string>{"\"4,8\" is not a number: type a decimal point (4.8)"});
  EXPECT_FLOAT_EQ(live.mCurrentThickness, four);
  image.reset();
  delete gLiveMicroscopeControlWindow;
  gLMSelectedControl = 2;
  InstallSImageHooks(std::move(previous));
}

// The transfer-function map of a bound image against the formulas, its wavelength taken from the
// image bound, not the first one, and its profile the image's own transfer.
TEST(LiveMicroscopeWindow, MapFollowsTheBoundImagesLens) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  TSImageHooks hooks;
  hooks.imageDestroyed = ForgetLiveImage;
  TSImageHooks previous = InstallSImageHooks(std::move(hooks));
  auto sim = SmallSiliconSimulation(folder, true);
  ASSERT_TRUE(sim->CalculatePotential(false));
  ASSERT_TRUE(sim->CalculateExitWaveFunctions(false));
  ASSERT_TRUE(sim->CalculateImages(false));
  auto loaded = sim->ImageLoadImage(0, DataSpace::kRealSpace);
  auto image = std::make_unique<TSImage>(loaded.get(), 90.0f);
  image->SetInfo(std::make_unique<TImageInfo>(1, 7.68f, -400.0f));
  ASSERT_TRUE(image->AttachLiveSimulation(sim->WorkerCopy()));
  ShowLiveMicroscopeControl(*image, false);
  ASSERT_NE(gLiveMicroscopeControlWindow, nullptr);
  TLiveMicroscopeControlWindow& window = *gLiveMicroscopeControlWindow;

  auto expected = [&](long r, long c) {
    const TSimulationMicroscope& m = image->LiveSimulation()->mMicroscope;
    const double dg = 2.4 / 128, gx = (c - 64) * dg, gy = (64 - r) * dg, g2 = gx * gx + gy * gy, g = std::sqrt(g2);
    const double l = m.wavelength, pi = std::numbers::pi;
    // The spread and convergence are half widths of their Gaussians, as the image reads them.
    const double spread = m.focusSpread / std::sqrt(2 * std::log(2.0)),
                 alpha = m.convergenceRad / std::sqrt(std::log(2.0));
    const double chi = pi * l * m.focusStart * g2 + 0.5 * pi * m.aberrations.csA * l * l * l * g2 * g2;
    const double et = std::exp(-0.5 * pi * pi * l * l * spread * spread * g2 * g2);
    const double b = m.focusStart * g + m.aberrations.csA * l * l * g * g2;
    const double es = std::exp(-pi * pi * alpha * alpha * b * b);
    const double v = std::sin(chi) * et * es;
    return v * v;
  };
  auto check = [&] {
    ASSERT_EQ(window.CTFMap().size(), 128u * 128u);
    for (auto [r, c] : {std::pair{64L, 70L}, std::pair{10L, 100L}, std::pair{90L, 20L}, std::pair{64L, 127L}})
      EXPECT_NEAR(window.CTFMap()[static_cast<std::size_t>(r * 128 + c)], expected(r, c), 5e-4) << r << "," << c;
  };
  check();
  // However wide the layout makes the pane, the map is drawn square: its black frame spans as
  // many pixels along the pane's middle row as down its middle column.
  {
    platform::TPlatformWindow& pw = *window.PlatformWindow();
    const platform::Rect bounds = pw.Bounds();
    pw.SetBounds(platform::MakeRect(bounds.left, bounds.top, bounds.left + 3 * bounds.Width(), bounds.bottom));
    platform::DeliverPostedEvents();
    window.Draw();
    const platform::Rect pane = pw.ControlBounds(platform::QrvsId(100));
    ASSERT_GT(pane.Width(), pane.Height() + 20);
    const auto blackSpan = [&](bool along) {
      int first = -1, last = -1;
      const int n = along ? pane.Width() : pane.Height();
      for (int i = 0; i < n; ++i) {
        const platform::Point p = along ? platform::Point{pane.left + i, (pane.top + pane.bottom) / 2}
                                        : platform::Point{(pane.left + pane.right) / 2, pane.top + i};
        if (pw.Port().GetPixel(p) == platform::kBlack) {
          if (first < 0) first = i;
          last = i;
        }
      }
      return first < 0 ? 0 : last - first + 1;
    };
    EXPECT_NEAR(blackSpan(true), blackSpan(false), 1);
  }
  platform::TKeyEvent right;
  right.charCode = 0x1D;
  window.DoKeyDown(right);
  check();
  // Rebinding at another voltage: the map takes the new wavelength.
  image->LiveSimulation()->mMicroscope.SetVoltage(200);
  window.SelectImage(image.get());
  EXPECT_NEAR(image->LiveSimulation()->mMicroscope.wavelength, 0.0250793, 1e-6);
  check();

  // The profile beside the image is the image's own linear transfer: a single beam of amplitude 1
  // at g sent through the simulation's lens comes out as e^(−iχ) Et Es, so −Im is the profile's
  // sin χ Et Es, with Cs5 and with the spread and convergence the image takes.
  struct Lens {
    const char* name;
    float focus, cs, c5, spread, convergence;  // [Å], [Å], [Å], [Å], [rad]
  };
  const std::vector<Lens> lenses{
      {"spread and convergence", -400, 1.2e7f, 0, 50, 0.6e-3f}, {"with Cs5", -300, 0.5e7f, 5e7f, 50, 0.6e-3f},
      {"Cs5, negative Cs", 120, -0.3e7f, 2e7f, 30, 0.3e-3f},    {"spread only", -600, 1.0e7f, 0, 80, 0},
      {"convergence only", -600, 1.0e7f, 0, 0, 1.0e-3f},
  };
  // A cell whose a* is two steps of the profile: beam (h, 0) lies at profile sample 2h.
  constexpr double kStep = 2.4 / 128;
  const TSimulationSpecimen cell = BareSpecimen(1 / (2 * kStep), 5, 2, 90, 2.4f);
  for (const Lens& lens : lenses) {
    SCOPED_TRACE(lens.name);
    TSimulationMicroscope& m = image->LiveSimulation()->mMicroscope;
    m.focusStart = lens.focus;
    m.aberrations.csA = lens.cs;
    m.aberrations.c5A = lens.c5;
    m.focusSpread = lens.spread;
    m.convergenceRad = lens.convergence;
    window.SelectImage(image.get());  // recomputes the map of the bound image's lens
    const std::vector<float>& profile = window.CTFProfile();
    ASSERT_EQ(profile.size(), 64u);

    TSimulation probe(cell, m, folder / "probe.at");
    probe.mCurrentFocus = m.focusStart;
    probe.mMicroscope.innerAperture = 0, probe.mMicroscope.outerAperture = 1e10f;  // every beam passes
    ASSERT_GT(probe.mNx / 2, 31);
    for (long h = 1; h < 32; ++h) {
      const double n = double(probe.mNx) * double(probe.mNy);
      probe.mWave = std::make_unique<TArray>(probe.mNx, probe.mNy, kComplexArray);
      probe.mImage = std::make_unique<TArray>(probe.mNx, probe.mNy, kComplexArray);
      *probe.mWave->GetRealHK(h, 0) = float(n);
      ASSERT_TRUE(probe.SetImageReflections());
      ASSERT_EQ(probe.mNumImageReflections, 1);
      probe.ApplyKinematicalLens(false);
      const double transfer = -*probe.mImage->GetImagHK(h, 0);
      EXPECT_NEAR(profile[static_cast<std::size_t>(2 * h)], transfer, 1e-5) << "g = " << 2 * h * kStep;
    }
  }
  image.reset();
  EXPECT_TRUE(window.CTFMap().empty());
  delete gLiveMicroscopeControlWindow;
  gLMSelectedControl = 2;
  InstallSImageHooks(std::move(previous));
}

// The tilt window: the left arrow at 0.05 mrad gives 0 and components 0; the image recomputes;
// a destroyed image leaves the window without one.
TEST(LiveTiltWindow, ArrowsStepTheTiltAndAGoneImageIsForgotten) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  TSImageHooks hooks;
  hooks.imageDestroyed = ForgetLiveImage;
  TSImageHooks previous = InstallSImageHooks(std::move(hooks));
  auto sim = SmallSiliconSimulation(folder, true);
  ASSERT_TRUE(sim->CalculatePotential(false));
  ASSERT_TRUE(sim->CalculateExitWaveFunctions(false));
  ASSERT_TRUE(sim->CalculateImages(false));
  auto loaded = sim->ImageLoadImage(0, DataSpace::kRealSpace);
  auto image = std::make_unique<TSImage>(loaded.get(), 90.0f);
  image->SetInfo(std::make_unique<TImageInfo>(1, 7.68f, -400.0f));
  ASSERT_TRUE(image->AttachLiveSimulation(sim->WorkerCopy()));
  gLiveTiltControlWindow = new TLiveTiltControlWindow(image.get());
  TLiveTiltControlWindow& window = *gLiveTiltControlWindow;
  EXPECT_EQ(window.Image(), image.get());
  EXPECT_EQ(gLTSelectedControl, 3);
  window.SetDialogItemText(5, "0.05");
  window.SetDialogItemText(6, "30");
  window.DoKeyDownInControl(5, platform::TKeyEvent{});
  EXPECT_NEAR(image->LiveSimulation()->mCrystalTilt.z, 5e-5, 1e-9);
  EXPECT_NE(window.GetDialogItemText(7).value_or(""), "");
  platform::TKeyEvent left;
  left.charCode = 0x1C;
  window.DoKeyDown(left);
  EXPECT_EQ(window.Tilt().z, 0.0f);
  EXPECT_EQ(window.GetDialogItemText(5).value_or(""), "0.00");
  EXPECT_EQ(window.GetDialogItemText(7).value_or(""), "0.00");
  EXPECT_EQ(window.GetDialogItemText(8).value_or(""), "0.00");
  EXPECT_EQ(image->LiveSimulation()->mCrystalTilt.z, 0.0f);
  // The direction follows the other selection.
  ASSERT_TRUE(window.HandleCommand(FourChar("dg06")));
  EXPECT_EQ(gLTSelectedControl, 4);
  platform::TKeyEvent right;
  right.charCode = 0x1D;
  window.DoKeyDown(right);
  EXPECT_FLOAT_EQ(window.Tilt().w, 31.0f);
  image.reset();
  EXPECT_EQ(window.Image(), nullptr);
  window.DoKeyDown(right);  // ignored without an image
  EXPECT_FALSE(window.HandleCommand(FourChar("dg03")));
  delete gLiveTiltControlWindow;
  EXPECT_EQ(gLiveTiltControlWindow, nullptr);
  gLTSelectedControl = 3;
  InstallSImageHooks(std::move(previous));
}

// The beam (h, k) of a real-space wave by the direct Fourier sum, unnormalised: |Σ ψ e^{∓2πi(hx/nx + ky/ny)}|.
double BeamModulus(const TArray& wave, long h, long k) {
  double re = 0, im = 0;
  for (long y = 0; y < wave.mHeight; ++y)
    for (long x = 0; x < wave.mWidth; ++x) {
      const double a =
          2 * std::numbers::pi * (double(h * x) / double(wave.mWidth) + double(k * y) / double(wave.mHeight));
      const std::size_t i = std::size_t(2 * (y * wave.mWidth + x));
      const double pr = wave.mData[i], pi = wave.mData[i + 1];
      re += pr * std::cos(a) + pi * std::sin(a);
      im += pi * std::cos(a) - pr * std::sin(a);
    }
  return std::hypot(re, im);
}

const TDPReflection* FindBeam(const TDiffractionPattern& p, int h, int k) {
  for (const TDPReflection& r : p.Reflections())
    if (std::lround(r.hk.x) == h && std::lround(r.hk.y) == k) return &r;
  return nullptr;
}

// An exit wave bound to the live window: its pattern is the transform of the wave the image
// shows, drawn into the pattern area (the direct beam at the centre); a tilt recomputes the
// pattern with its Laue circle, and the simulation's result array stays the real-space wave.
TEST(LiveMicroscopeWindow, ExitWaveShowsThePatternOfItsWave) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  TSImageHooks hooks;
  hooks.imageDestroyed = ForgetLiveImage;
  TSImageHooks previous = InstallSImageHooks(std::move(hooks));
  auto sim = SmallSiliconSimulation(folder, true);
  ASSERT_TRUE(sim->CalculatePotential(false));
  ASSERT_TRUE(sim->CalculateExitWaveFunctions(false));
  auto wave = sim->ImageLoadExitWaveFunction(0, DisplayObjectType::kDisplayExitWaveComplex, DataSpace::kRealSpace);
  ASSERT_TRUE(wave && wave->mIsComplex);
  auto image = std::make_unique<TSImage>(wave.get(), 90.0f);
  image->SetInfo(std::make_unique<TExitWaveInfo>(1, 7.68f));
  image->SetName("XWF Complex at 7.7A");
  auto copy = sim->WorkerCopy();
  ASSERT_TRUE(copy->InitializeLiveMicroscopeControl({DisplayObjectType::kDisplayExitWaveComplex, 1, 7.68f}));
  ASSERT_TRUE(image->AttachLiveSimulation(std::move(copy)));
  ShowLiveMicroscopeControl(*image, false);
  ASSERT_NE(gLiveMicroscopeControlWindow, nullptr);
  TLiveMicroscopeControlWindow& window = *gLiveMicroscopeControlWindow;
  EXPECT_EQ(window.ImageKind(), 1);
  EXPECT_TRUE(window.CTFMap().empty());
  ASSERT_NE(window.Pattern(), nullptr);
  for (auto [h, k] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
    const TDPReflection* r = FindBeam(*window.Pattern(), h, k);
    ASSERT_NE(r, nullptr) << h << "," << k;
    EXPECT_NEAR(std::hypot(r->re, r->im), BeamModulus(*wave, h, k), 2e-3 * BeamModulus(*wave, 0, 0)) << h << "," << k;
  }
  // Drawn into the pattern area: the direct beam is a black disc at its centre.
  const platform::Rect frame{0, 0, 130, 130};
  const TPatternGeometry shown = window.Pattern()->LayoutInRect(frame, 1.25f);
  auto disc = std::find_if(shown.shapes.begin(), shown.shapes.end(), [&](const TPatternShape& s) {
    return s.kind == TPatternShape::Kind::kFilledDisc && s.x == 65 && s.y == 65;
  });
  ASSERT_NE(disc, shown.shapes.end());
  // |F(000)/N|² ≈ 1 for an exit wave: K = log10(10000) = 4, unit v = 0.0005·64/(λ·1.25), radius near(2v).
  const double lambda = image->LiveSimulation()->mMicroscope.wavelength;
  EXPECT_NEAR(disc->radius, std::lround(2 * 0.0005 * 64 / (lambda * 1.25)), 1);
  // No tilt: the Laue circle has radius 0.
  EXPECT_EQ(shown.shapes.back().kind, TPatternShape::Kind::kFramedDisc);
  EXPECT_EQ(shown.shapes.back().radius, 0);

  // Thickness selected (not layered); a tilt of 10 mrad: the pattern follows and shows its Laue circle.
  EXPECT_EQ(gLMSelectedControl, 60);
  window.SetDialogItemText(55, "10");
  window.SetDialogItemText(56, "0");
  window.DoKeyDownInControl(55, platform::TKeyEvent{});
  ASSERT_NE(window.Pattern(), nullptr);
  const TPatternGeometry tilted = window.Pattern()->LayoutInRect(frame, 1.25f);
  // sin(0.01)/λ along +x at 64/1.25 pixels per 1/Å.
  EXPECT_NEAR(tilted.shapes.back().radius, std::sin(0.01) / lambda * 64 / 1.25, 1.5);
  // The result is still the real-space wave: mean intensity about 1 (a transform in place would
  // put the whole sum into element 0).
  const TArray& result = *image->LiveSimulation()->mImage;
  ASSERT_TRUE(result.mIsComplex);
  double sum = 0;
  for (long i = 0; i < result.mCount; ++i)
    sum += double(result.mData[2 * i]) * result.mData[2 * i] + double(result.mData[2 * i + 1]) * result.mData[2 * i + 1];
  EXPECT_NEAR(sum / double(result.mCount), 1.0, 0.2);

  image.reset();
  EXPECT_EQ(window.Pattern(), nullptr);
  window.Draw();
  delete gLiveMicroscopeControlWindow;
  gLMSelectedControl = 2;
  InstallSImageHooks(std::move(previous));
}

// An image whose record is neither an image's nor an exit wave's is not bound: no pattern is
// drawn that was never computed.
TEST(LiveMicroscopeWindow, ImageOfAnotherKindIsNotBound) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto sim = SmallSiliconSimulation(folder, true);
  ASSERT_TRUE(sim->CalculatePotential(false));
  ASSERT_TRUE(sim->CalculateExitWaveFunctions(false));
  ASSERT_TRUE(sim->CalculateImages(false));
  auto loaded = sim->ImageLoadImage(0, DataSpace::kRealSpace);
  auto image = std::make_unique<TSImage>(loaded.get(), 90.0f);
  ASSERT_TRUE(image->AttachLiveSimulation(sim->WorkerCopy()));
  image->SetInfo(std::make_unique<TObjectInfo>("Potential"));
  TLiveMicroscopeControlWindow window(image.get());
  EXPECT_EQ(window.Image(), nullptr);
  EXPECT_EQ(window.Pattern(), nullptr);
  window.Draw();
  gLMSelectedControl = 2;
}

// The tilt sketch at 300 kV in a 128 × 64 area: s = 64/1.25 = 51.2 pixels per 1/Å; at 20 mrad the
// beam ends sin(0.02)/λ·s = 52 pixels to the side and 2·s·cos(0.02) = 102 up, and the sphere about
// that end passes through the origin.
TEST(LiveMicroscopeWindow, TiltSketchToScale) {
  const platform::Rect frame{0, 0, 64, 128};
  const double lambda = 0.0196865;
  const TPatternGeometry sketch = LiveTiltSketch(frame, 0.02, lambda, 1.25);
  std::vector<const TPatternShape*> red, blue;
  for (const TPatternShape& s : sketch.shapes) {
    if (s.color.red == 65535 && s.color.blue == 0) red.push_back(&s);
    if (s.color.blue == 65535 && s.color.red == 0) blue.push_back(&s);
  }
  ASSERT_EQ(red.size(), 1u);
  ASSERT_EQ(blue.size(), 1u);
  EXPECT_EQ(red[0]->x, 64);
  EXPECT_EQ(red[0]->y, 50);
  EXPECT_EQ(red[0]->x2, 64 + 52);
  EXPECT_EQ(red[0]->y2, 50 - 102);
  EXPECT_EQ(blue[0]->x, 116);
  EXPECT_EQ(blue[0]->radius, 114);  // near(√(52² + 102²))
  EXPECT_EQ(sketch.shapes.front().penWidth, 3);  // the specimen
  // Untilted: the beam along the optic axis.
  const TPatternGeometry straight = LiveTiltSketch(frame, 0, lambda, 1.25);
  for (const TPatternShape& s : straight.shapes)
    if (s.color.red == 65535 && s.color.blue == 0) {
      EXPECT_EQ(s.x2, 64);
    }
}

// The tilt window's pattern is that of the current wave; the result array is left as it was.
TEST(LiveTiltWindow, PatternFollowsTheTiltWithoutTouchingTheResult) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  TSImageHooks hooks;
  hooks.imageDestroyed = ForgetLiveImage;
  TSImageHooks previous = InstallSImageHooks(std::move(hooks));
  auto sim = SmallSiliconSimulation(folder, true);
  ASSERT_TRUE(sim->CalculatePotential(false));
  ASSERT_TRUE(sim->CalculateExitWaveFunctions(false));
  ASSERT_TRUE(sim->CalculateImages(false));
  auto loaded = sim->ImageLoadImage(0, DataSpace::kRealSpace);
  auto image = std::make_unique<TSImage>(loaded.get(), 90.0f);
  image->SetInfo(std::make_unique<TImageInfo>(1, 7.68f, -400.0f));
  ASSERT_TRUE(image->AttachLiveSimulation(sim->WorkerCopy()));
  gLiveTiltControlWindow = new TLiveTiltControlWindow(image.get());
  TLiveTiltControlWindow& window = *gLiveTiltControlWindow;
  ASSERT_NE(window.Pattern(), nullptr);
  window.SetDialogItemText(5, "10");
  window.SetDialogItemText(6, "90");
  window.DoKeyDownInControl(5, platform::TKeyEvent{});
  ASSERT_NE(window.Pattern(), nullptr);
  const double lambda = image->LiveSimulation()->mMicroscope.wavelength;
  const TPatternGeometry shown = window.Pattern()->LayoutInRect(platform::Rect{0, 0, 130, 130}, 1.25f);
  // The Laue centre sin(0.01)/λ along +y: up in the picture.
  EXPECT_NEAR(shown.shapes.back().radius, std::sin(0.01) / lambda * 64 / 1.25, 1.5);
  EXPECT_NEAR(shown.shapes.back().x, 65, 1);
  EXPECT_LT(shown.shapes.back().y, 65 - 20);
  // The simulation's result is the real image the window shows, not its transform.
  const TArray& result = *image->LiveSimulation()->mImage;
  ASSERT_FALSE(result.mIsComplex);
  double sum = 0;
  for (long i = 0; i < result.mCount; ++i) sum += result.mData[i];
  EXPECT_NEAR(sum / double(result.mCount), 1.0, 0.5);
  EXPECT_LT(std::fabs(result.mData[0]), 10.0f);
  image.reset();
  EXPECT_EQ(window.Pattern(), nullptr);
  window.Draw();
  delete gLiveTiltControlWindow;
  gLTSelectedControl = 3;
  InstallSImageHooks(std::move(previous));
}

}  // namespace
