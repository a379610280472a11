#include "glview/TCrystalWindow.h"

#include <algorithm>
#include <cmath>

#include "app/ToolTypes.h"
#include "app/ui/ToolPalette.h"
#include "crystal/CrystalUserHooks.h"
#include "crystal/TCrystal.h"
#include "glview/CrystalOpenGL.h"
#include "platform/ui/Menus.h"
#include "platform/ui/OpenGLSurface.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

namespace {
constexpr int kCrystalWindowSize = 512;
}

TCrystalWindow::TCrystalWindow(const TCrystal& crystal)
    : TWindow(platform::TWindowSpec{platform::WindowLayer::Document, "Crystal View",
                                    platform::MakeRect(80, 80, 80 + kCrystalWindowSize,
                                                       80 + kCrystalWindowSize),
                                    false, true, true}),
      mCrystal(std::make_unique<TCrystal>(&crystal)) {
  SetWindowType(kWindowKind);
  mCrystal->SetWindow(this);
  if (mCrystal->mTitle[0] != '\0' && PlatformWindow() != nullptr)
    PlatformWindow()->SetTitle(std::string("Crystal View : ") + mCrystal->mTitle.data());
}

TCrystalWindow::~TCrystalWindow() {
  mCrystal->SetWindow(nullptr);
}

platform::Rect TCrystalWindow::PortBounds() const {
  return platform::MakeRect(0, 0, kCrystalWindowSize, kCrystalWindowSize);
}

void TCrystalWindow::Draw() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  platform::TPort& port = window->Port();
  const platform::Rect bounds = port.Bounds();
  const int width = std::max(bounds.Width(), 1), height = std::max(bounds.Height(), 1);
  if (!mSurface || mSurface->Width() != width || mSurface->Height() != height)
    mSurface = platform::TOpenGLSurface::Create(width, height, &mProblem);
  if (!mSurface) {
    port.EraseRect(bounds);
    port.MoveTo(10, 20);
    port.DrawString(mProblem);
    port.Flush();
    return;
  }
  TCrystal& crystal = *mCrystal;
  mSurface->Render([&] {
    InitializeOpenGL(width, height, SceneRadius(crystal), static_cast<float>(mZoom));
    DrawOpenGL(crystal);
  });
  mSurface->CopyTo(port, {bounds.left, bounds.top});
  port.Flush();
}

bool TCrystalWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  if (GetCurrentTool() == kMagnifyingGlassTool)
    DoMagnifyingGlass(event);
  else
    mCrystal->Rotate();
  return true;
}

void TCrystalWindow::DoMagnifyingGlass(const platform::TMouseEvent& event) {
  if (event.clickCount >= 2) {
    ResetZoom();
    return;
  }
  const bool shift = event.modifiers.shift, option = event.modifiers.option;
  ZoomBy(shift && option ? 0.5 : option ? 1 / 1.1 : shift ? 2.0 : 1.1);
}

void TCrystalWindow::DoWheelEvent(platform::Point, long delta) {
  ZoomBy(std::clamp(static_cast<double>(delta) / 480.0 + 1.0, 0.5, 2.0));
}

bool TCrystalWindow::DoMouseRightClick(const platform::TMouseEvent& event) {
  const TCrystal& c = *mCrystal;
  std::vector<platform::TPopUpItemState> states(5);
  states[0].checked = c.mShowUnitCell != 0;
  states[1].checked = c.mShowOrigin != 0;
  states[2].checked = c.mShowBonds != 0;
  states[4].checked = mZoom == 1;
  switch (platform::PopUpMenu("main", "CrystalView", states, 1, event.globalWhere)) {
    case 1: ToggleUnitCell(); break;
    case 2: ToggleOrigin(); break;
    case 3: ToggleBonds(); break;
    case 5: ResetZoom(); break;
    default: break;
  }
  return true;
}

void TCrystalWindow::ZoomBy(double factor) {
  if (!std::isfinite(factor) || !(factor > 0)) return;
  mZoom = std::clamp(mZoom * factor, kMinZoom, kMaxZoom);
  DoUpdate();
}

void TCrystalWindow::ResetZoom() {
  mZoom = 1;
  DoUpdate();
}

void TCrystalWindow::ToggleUnitCell() {
  mCrystal->mShowUnitCell = !mCrystal->mShowUnitCell;
  DoUpdate();
}

void TCrystalWindow::ToggleOrigin() {
  mCrystal->mShowOrigin = !mCrystal->mShowOrigin;
  DoUpdate();
}

void TCrystalWindow::ToggleBonds() {
  mCrystal->mShowBonds = !mCrystal->mShowBonds;
  if (mCrystal->mShowBonds && mCrystal->mBondList.GetNumberOfBonds() == 0) mCrystal->CreateBonds();
  DoUpdate();
}

void InstallCrystalOpenGLWindow() {
  TCrystalUserHooks hooks = InstallCrystalUserHooks({});
  hooks.openCrystalWindow = [](TCrystal& crystal) {
    auto* window = new TCrystalWindow(crystal);
    window->Show();
    return true;
  };
  InstallCrystalUserHooks(std::move(hooks));
}
