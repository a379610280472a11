#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "crystal/ElementData.h"
#include "crystal/TCrystal.h"
#include "crystal/ui/CrystalWindowServices.h"
#include "glview/CrystalOpenGL.h"
#include "glview/TCrystalWindow.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/OpenGLSurface.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"

namespace {

constexpr int kSide = 256;

// Hue [degrees] of a colour, and its saturation.
double Hue(platform::RGBColor c, double* saturation = nullptr) {
  const double r = c.red / 65535.0, g = c.green / 65535.0, b = c.blue / 65535.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  if (saturation) *saturation = mx > 0 ? (mx - mn) / mx : 0;
  if (mx - mn < 1e-9) return 0;
  double h;
  if (mx == r)
    h = std::fmod((g - b) / (mx - mn), 6.0);
  else if (mx == g)
    h = (b - r) / (mx - mn) + 2;
  else
    h = (r - g) / (mx - mn) + 4;
  h *= 60;
  return h < 0 ? h + 360 : h;
}

// The pixels of a side × side picture that pass the test.
template <class PixelAt, class Test>
int CountPixels(int side, PixelAt pixelAt, Test test) {
  int n = 0;
  for (int v = 0; v < side; ++v)
    for (int h = 0; h < side; ++h) n += test(pixelAt(platform::Point{h, v})) ? 1 : 0;
  return n;
}

bool IsEdgeCyan(platform::RGBColor c) {
  double s = 0;
  const double h = Hue(c, &s);
  return s > 0.5 && std::fabs(h - 180) < 20 && c.green > 8000;
}

// The system's OpenGL driver is unloaded when the last context goes, and what it never frees
// is then reported without a library name, so the suppression of the driver's leaks cannot
// match. Keeping the loaded drivers in memory to the end lets it.
void KeepOpenGLDriversLoaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        const std::string name = info->dlpi_name ? info->dlpi_name : "";
        if (name.find("_dri.so") != std::string::npos || name.find("gallium") != std::string::npos)
          dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

class CrystalOpenGL : public ::testing::Test {
protected:
  void SetUp() override {
    std::string why;
    mSurface = platform::TOpenGLSurface::Create(kSide, kSide, &why);
    if (!mSurface) GTEST_SKIP() << "No OpenGL here: " << why;
    KeepOpenGLDriversLoaded();
    LoadAtomDataFile();
    mCrystal = std::make_unique<TCrystal>(static_cast<TObjectWindow*>(nullptr));
    mCrystal->UpdateAtomStyles();
  }
  // Draws the crystal's scene and returns the window position of each screen atom's centre.
  std::vector<std::array<double, 3>> Render() {
    std::vector<std::array<double, 3>> centres;
    TCrystal& c = *mCrystal;
    EXPECT_TRUE(mSurface->Render([&] {
      InitializeOpenGL(kSide, kSide, SceneRadius(c));
      DrawOpenGL(c);
      GLdouble model[16], projection[16];
      GLint viewport[4];
      glGetDoublev(GL_MODELVIEW_MATRIX, model);
      glGetDoublev(GL_PROJECTION_MATRIX, projection);
      glGetIntegerv(GL_VIEWPORT, viewport);
      const TVector m = ScenePointCentre();
      for (int i = 0; i < c.mNumScreenAtoms; ++i) {
        const SAtom& a = c.mScreenAtoms[static_cast<std::size_t>(i)];
        std::array<double, 3> w{};
        gluProject(a.viewX - m.x, a.viewY - m.y, a.viewZ - m.z, model, projection, viewport, &w[0],
                   &w[1], &w[2]);
        centres.push_back(w);
      }
    }));
    return centres;
  }
  TVector ScenePointCentre() const {
    const TCrystal& c = *mCrystal;
    const auto& v = c.mViewMatrix.m;
    const float x = c.mCellsU / 2.0f, y = c.mCellsV / 2.0f, z = c.mCellsW / 2.0f;
    return TVector(v[0][0] * x + v[0][1] * y + v[0][2] * z, v[1][0] * x + v[1][1] * y + v[1][2] * z,
                   v[2][0] * x + v[2][1] * y + v[2][2] * z, 0);
  }

  std::unique_ptr<platform::TOpenGLSurface> mSurface;
  std::unique_ptr<TCrystal> mCrystal;
};

}  // namespace

// The centre pixel of the front-most sphere shows its atom's hue, lit but not washed out.
TEST_F(CrystalOpenGL, SphereCentreHasTheAtomsHue) {
  TCrystal& c = *mCrystal;
  c.mShowUnitCell = 0;
  const platform::RGBColor colours[2] = {{60000, 12000, 6000}, {8000, 20000, 62000}};
  for (const platform::RGBColor colour : colours) {
    for (int i = 0; i < c.mNumScreenAtoms; ++i) c.mScreenAtoms[static_cast<std::size_t>(i)].color = colour;
    const auto centres = Render();
    ASSERT_FALSE(centres.empty());
    // The atom nearest the viewer has the smallest window depth.
    std::size_t front = 0;
    for (std::size_t i = 1; i < centres.size(); ++i)
      if (centres[i][2] < centres[front][2]) front = i;
    const platform::Point p{static_cast<int>(std::lround(centres[front][0])),
                            kSide - 1 - static_cast<int>(std::lround(centres[front][1]))};
    const platform::RGBColor pixel = mSurface->Pixel(p);
    double s = 0;
    EXPECT_NEAR(Hue(pixel, &s), Hue(colour), 12.0) << p.h << "," << p.v;
    EXPECT_GT(s, 0.4);
    EXPECT_EQ(mSurface->Pixel({0, 0}), (platform::RGBColor{0, 0, 0}));  // background
  }
}

// The block's cyan edges appear in the cell view and never in the cross-section view.
TEST_F(CrystalOpenGL, NoEdgesInTheSectionView) {
  TCrystal& c = *mCrystal;
  for (int i = 0; i < c.mNumScreenAtoms; ++i)
    c.mScreenAtoms[static_cast<std::size_t>(i)].color = {65535, 10000, 0};
  auto cyanPixels = [&] {
    return CountPixels(kSide, [&](platform::Point p) { return mSurface->Pixel(p); }, IsEdgeCyan);
  };
  c.mShowUnitCell = 1;
  c.mViewMode = 0;
  Render();
  EXPECT_GT(cyanPixels(), 50);
  c.mViewMode = 1;
  Render();
  EXPECT_EQ(cyanPixels(), 0);
}

// The OpenGL window on a crystal shows the scene and turns it with a drag.
TEST_F(CrystalOpenGL, WindowShowsAndRotatesTheScene) {
  InstallCrystalWindowServices();
  TCrystalWindow window(*mCrystal);
  window.Show();
  window.DoUpdate();
  ASSERT_NE(window.Surface(), nullptr) << window.OpenGLProblem();
  platform::TPort& port = window.PlatformWindow()->Port();
  EXPECT_FALSE(port.GetPixel({256, 256}) == (platform::RGBColor{0, 0, 0}));
  const TMatrix before = window.Crystal().mDisplayRotation;
  platform::PostMouseDown(*window.PlatformWindow(), {100, 100});
  platform::PostMouseMove(*window.PlatformWindow(), {130, 100});
  platform::PostMouseUp(*window.PlatformWindow(), {130, 100});
  platform::DeliverPostedEvents();
  EXPECT_NE(window.Crystal().mDisplayRotation.m[0][0], before.m[0][0]);
  // The crystal it was made from is not turned.
  EXPECT_EQ(mCrystal->mDisplayRotation.m[0][0], before.m[0][0]);
}

namespace {

// Pixels of the window that are not the black background.
int LitPixels(platform::TPort& port) {
  return CountPixels(512, [&](platform::Point p) { return port.GetPixel(p); },
                     [](platform::RGBColor c) { return !(c == platform::RGBColor{0, 0, 0}); });
}

// Pixels of the origin's dark-blue axis stubs.
int AxisBluePixels(platform::TPort& port) {
  return CountPixels(512, [&](platform::Point p) { return port.GetPixel(p); }, [](platform::RGBColor c) {
    double s = 0;
    return c.blue > 6000 && std::fabs(Hue(c, &s) - 240) < 15 && s > 0.5;
  });
}

}  // namespace

// The wheel zooms by delta/480 + 1 per event, that factor held within [0.5, 2]; the magnifying
// glass zooms by 1.1, 2 with Shift, 1/1.1 with Option, 0.5 with both, and a double click
// returns to 1; the zoom stays within [0.2, 8]. Halving the zoom leaves about a quarter of the
// scene's pixels.
TEST_F(CrystalOpenGL, WindowZoomsWithTheWheelAndTheMagnifyingGlass) {
  InstallCrystalWindowServices();
  TCrystalWindow window(*mCrystal);
  window.Show();
  window.DoUpdate();
  ASSERT_NE(window.Surface(), nullptr) << window.OpenGLProblem();
  platform::TPort& port = window.PlatformWindow()->Port();
  const int atOne = LitPixels(port);
  window.DoWheelEvent({256, 256}, 480);
  EXPECT_DOUBLE_EQ(window.Zoom(), 2);
  window.DoWheelEvent({256, 256}, -240);
  EXPECT_DOUBLE_EQ(window.Zoom(), 1);
  window.DoWheelEvent({256, 256}, -960);  // delta/480 + 1 = -1: held at 0.5
  EXPECT_DOUBLE_EQ(window.Zoom(), 0.5);
  const int atHalf = LitPixels(port);
  EXPECT_GT(atHalf, 0.15 * atOne);
  EXPECT_LT(atHalf, 0.4 * atOne);
  for (int i = 0; i < 6; ++i) window.ZoomBy(0.5);
  EXPECT_DOUBLE_EQ(window.Zoom(), TCrystalWindow::kMinZoom);
  for (int i = 0; i < 8; ++i) window.ZoomBy(2);
  EXPECT_DOUBLE_EQ(window.Zoom(), TCrystalWindow::kMaxZoom);
  window.ZoomBy(std::nan(""));
  EXPECT_DOUBLE_EQ(window.Zoom(), TCrystalWindow::kMaxZoom);

  const struct {
    bool shift, option;
    int clicks;
    double zoom;  // after the click, from 1
  } clicks[] = {{false, false, 1, 1.1}, {true, false, 1, 2}, {false, true, 1, 1 / 1.1},
                {true, true, 1, 0.5},   {true, false, 2, 1}};
  for (const auto& c : clicks) {
    window.ResetZoom();
    if (c.clicks == 2) window.ZoomBy(3);
    platform::TMouseEvent event;
    event.where = {256, 256};
    event.modifiers.shift = c.shift;
    event.modifiers.option = c.option;
    event.clickCount = c.clicks;
    window.DoMagnifyingGlass(event);
    EXPECT_NEAR(window.Zoom(), c.zoom, 1e-12) << c.shift << c.option << c.clicks;
  }
  // The window's crystal was not turned by the zoom clicks.
  EXPECT_EQ(window.Crystal().mDisplayRotation.m[0][0], mCrystal->mDisplayRotation.m[0][0]);
}

// The right-click menu switches the origin axes, the bonds and the cell outline, and returns to
// zoom 1. Bonds shown for a crystal without rules make them from the basis (copper's one atom
// has no partner, so its list stays empty and nothing fails).
TEST_F(CrystalOpenGL, ContextMenuSwitchesOriginBondsAndOutline) {
  InstallCrystalWindowServices();
  TCrystalWindow window(*mCrystal);
  window.Show();
  window.DoUpdate();
  ASSERT_NE(window.Surface(), nullptr) << window.OpenGLProblem();
  platform::TPort& port = window.PlatformWindow()->Port();
  int answer = 0;
  platform::TModalQuestion asked;
  const platform::ModalResponder previous =
      platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
        asked = q;
        platform::TModalAnswer a;
        a.button = answer;
        return a;
      });
  auto choose = [&](int item) {
    answer = item;
    platform::TMouseEvent event;
    event.button = platform::MouseButton::Secondary;
    window.DoMouseRightClick(event);
  };
  TCrystal& c = window.Crystal();
  ASSERT_EQ(c.mShowOrigin, 0);
  const int blueBefore = AxisBluePixels(port);
  choose(2);
  EXPECT_EQ(asked.kind, platform::QuestionKind::PopUpMenu);
  EXPECT_EQ(asked.layout, "CrystalView");
  EXPECT_EQ(asked.buttons.size(), 5u);
  EXPECT_EQ(c.mShowOrigin, 1);
  EXPECT_GT(AxisBluePixels(port), blueBefore + 20);
  choose(2);
  EXPECT_EQ(c.mShowOrigin, 0);

  c.mBondList.DeleteAllBonds();
  ASSERT_EQ(c.mBondList.GetNumberOfBonds(), 0);
  choose(3);
  EXPECT_EQ(c.mShowBonds, 1);
  EXPECT_EQ(c.mBondList.GetNumberOfBonds(), 0);
  choose(3);
  EXPECT_EQ(c.mShowBonds, 0);

  const std::uint8_t outline = c.mShowUnitCell;
  choose(1);
  EXPECT_EQ(c.mShowUnitCell, !outline);

  window.ZoomBy(2);
  choose(5);
  EXPECT_DOUBLE_EQ(window.Zoom(), 1);
  choose(0);  // dismissed: nothing changes
  EXPECT_EQ(c.mShowUnitCell, !outline);
  platform::InstallModalResponder(previous);
}
