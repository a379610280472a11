#include "crystal/ui/CCrystal.h"

#include <cmath>

#include "app/ui/TWindow.h"
#include "specimen/TSpecimen.h"
#include "crystal/ui/CrystalDrawing.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

namespace {

// The compact view fills this fraction of its pane.
constexpr float kCompactViewFraction = 0.8f;

}  // namespace

CCrystal::CCrystal(TWindow* window, const platform::Rect& pane, TSpecimen* specimen)
    : mWindow(window), mViewRect(pane), mSpecimen(specimen) {
  mView = std::make_unique<TCrystal>(static_cast<const TCrystal*>(specimen));
  a = mView->mA, b = mView->mB, c = mView->mC;
  alpha = std::acos(mView->mCosAlpha), beta = std::acos(mView->mCosBeta), gamma = std::acos(mView->mCosGamma);
  mView->mViewRect = pane;
  mView->mViewWidth = static_cast<std::int16_t>(pane.right - pane.left);
  mView->mViewHeight = static_cast<std::int16_t>(pane.bottom - pane.top);
  mView->mPercentWindowSize = kCompactViewFraction;
  mView->mMagnification = 1;
  mView->mAtomSizeFactor = atomSizeFactor;
  mView->mPanX = mView->mPanY = 0;
  mView->mViewMode = 0;
  mView->CreateView(1, 1, 1);
  SetTransformationMatrix(zoneAxis);
}

CCrystal::~CCrystal() = default;

void CCrystal::SetTransformationMatrix(const TVector& zone) {
  zoneAxis = zone;
  mView->mZoneAxis = zone;
  mView->SetTransformationMatrix(zone);
  mView->CreateUnitCellViewAtoms();
}

platform::Point CCrystal::VectorToPoint(const TVector& fractional) const { return mView->VectorToPoint(fractional); }

float CCrystal::LengthOfRecipVector(const TVector& g) const { return mView->LengthOfRecipVector(g); }

void CCrystal::DrawCrystal(const TVector& zone) {
  mView->mMagnification = 1;
  SetTransformationMatrix(zone);
  DrawCrystal();
}

void CCrystal::DrawCrystal() {
  if (mWindow == nullptr || mWindow->PlatformWindow() == nullptr || mViewRect.IsEmpty()) return;
  platform::TPort& port = mWindow->PlatformWindow()->Port();
  TCrystal& view = *mView;
  view.mShowUnitCell = showUnitCell ? 1 : 0;
  view.mShowOrigin = showOrigin ? 1 : 0;
  if (view.mAtomSizeFactor != atomSizeFactor) {
    view.mAtomSizeFactor = atomSizeFactor;
    view.UpdateViewAtoms();
  }
  // Drawn off screen first and copied into the pane in one go.
  platform::TOffscreenWorld world(port.Bounds(), 32);
  platform::TPort& off = world.Port();
  off.ForeColor(platform::RGBColor{65535, 65535, 65535});
  off.PaintRect(mViewRect);
  off.ForeColor(platform::RGBColor{0, 0, 0});
  off.ClipRect(mViewRect);
  if (showUnitCell) DrawCrystalFaces(view, off, false);
  if (shadedBalls) {
    Draw3DScreenBalls(view, off);
  } else {
    for (int i = 0; i < view.mNumScreenAtoms && i < int(view.mScreenAtoms.size()); ++i)
      DrawAtom(view, off, view.mScreenAtoms[std::size_t(i)]);
  }
  if (showUnitCell) DrawCrystalFaces(view, off, true);
  if (showOrigin) DrawCrystalOrigin(view, off);
  off.ClipWideOpen();
  const auto saved = port.SaveState();
  port.ClipRect(mViewRect);
  platform::CopyBits(off, port, mViewRect, mViewRect, platform::TransferMode::Copy);
  port.RestoreState(*saved);
  port.Flush();
}
