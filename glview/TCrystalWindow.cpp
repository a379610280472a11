#include "glview/TCrystalWindow.h"

#include "crystal/CrystalUserHooks.h"
#include "crystal/TCrystal.h"
#include "glview/CrystalOpenGL.h"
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
    InitializeOpenGL(width, height, SceneRadius(crystal));
    DrawOpenGL(crystal);
  });
  mSurface->CopyTo(port, {bounds.left, bounds.top});
  port.Flush();
}

bool TCrystalWindow::DoMouseDownInContent(const platform::TMouseEvent&) {
  mCrystal->Rotate();
  return true;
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
