#include "builder/ui/ScreenRedraw.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "builder/CellFaces.h"
#include "builder/CrystalDrawing.h"
#include "builder/CrystalView.h"
#include "builder/TBuilderState.h"
#include "builder/ui/BackgroundImage.h"
#include "builder/ui/CanvasObjects.h"
#include "builder/ui/OffscreenPort.h"
#include "builder/ui/RecipLatticeDrawing.h"
#include "builder/ui/ViewWindow.h"
#include "builder/ui/ViewWindowPainter.h"
#include "platform/ui/Port.h"

namespace qrvs::builder {
namespace {

bool SectionView(const TViewState& v) { return v.ShowsSections(); }
bool BlockView(const TViewState& v) { return v.ShowsCrystal(TXtalViewKind::kUnitCellBlock); }

// The frame of a section view as a face of four corners, drawn with the pen: bottom, right, top,
// left edge in turn.
UCellFace SectionFrame(const TXSection& x) {
  UCellFace frame;
  const auto corner = [](std::int32_t h, std::int32_t v) {
    return std::array<float, 3>{static_cast<float>(h), static_cast<float>(v), 0.0f};
  };
  frame.corner = {corner(x.left, x.bottom), corner(x.right, x.bottom), corner(x.right, x.top), corner(x.left, x.top)};
  frame.normal = {0, 0, 1};
  return frame;
}

}  // namespace

void PaintScreenAtomsFarToNear(TBuilderState& state, const std::function<bool(bool onlyInDepthOrder)>& paint) {
  // The order is checked by the painting's own walk over the atoms rather than by a pass of its
  // own: a read of every atom's cache line less.
  if (paint(true)) return;
  SortScreenAtoms(state, static_cast<std::int32_t>(state.screenAtoms.size()));
  paint(false);
}

void DrawScreenObjects(TBuilderState& state, TViewPainter& painter) {
  const TViewState& v = state.view;
  if (v.currentView == TViewKind::kNothing) return;
  if (!v.drawRealLattice) {
    painter.Erase();
    return;
  }
  painter.Erase();
  Xtal& crystal = state.CurrentXtal();
  std::array<UCellFace, 6> faces{};
  const bool block = BlockView(v) && crystal.defined;
  TPlaneOnScreen plane;
  if (SectionView(v)) {
    if (v.drawOutline) painter.Face(SectionFrame(state.xSection), false);
  } else if (block) {
    faces = SetUCellFaces(state, crystal, state.geometry.xyzToScreen);
    if (v.drawOutline)
      for (const UCellFace& face : faces)
        if (!FaceIsVisible(face)) painter.Face(face, true);
    if (crystal.showPlane && crystal.numPlaneVertices > 0) {
      plane = ProjectPlane(state, crystal);
      if (!plane.vertices.empty()) painter.Plane(plane);
    }
  }
  PaintScreenAtomsFarToNear(state, [&](bool onlyInDepthOrder) {
    return painter.Balls(state.screenAtoms, v.threeDBalls, plane.equation, onlyInDepthOrder);
  });
  if (block && v.drawOutline)
    for (const UCellFace& face : faces)
      if (FaceIsVisible(face)) painter.Face(face, false);
}

void ReDrawScreenAtoms(TBuilderState& state, TViewWindow& view) {
  platform::TPort& world = view.OffscreenPort();
  // The picture is painted without the bond-strength overlay: printing and pictures of the
  // canvas leave it out too, until a report draws it again.
  state.bondStrengthsVisible = false;
  {
    TOffscreenSwitch offscreen(world);
    if (state.view.currentView == TViewKind::kNothing) {
      world.PenNormal();
      world.ClipWideOpen();
      world.BackColor(platform::kWhite);
      world.EraseRect(world.Bounds());
      DrawBackgroundImage(state, world);
    } else {
      if (state.view.currentView != TViewKind::kMatrixPrecipitate) {
        TViewWindowPainter painter(world, state, state.CurrentXtal());
        DrawScreenObjects(state, painter);
      }
      DrawCanvasLattices(state, world);
    }
  }
  view.CopyToWindow();
  DrawCanvasObjects(state, view);
}

}  // namespace qrvs::builder
