#include "builder/ui/ViewPrinting.h"

#include "app/ui/PictureFiles.h"
#include "app/ui/TPrinter.h"
#include "builder/BondStrengths.h"
#include "builder/PrintLayout.h"
#include "builder/RecipLatticePattern.h"
#include "builder/Selection.h"
#include "builder/TBuilderState.h"
#include "builder/ZoneAxes.h"
#include "builder/ui/BondStrengthOverlay.h"
#include "builder/ui/CanvasObjects.h"
#include "builder/ui/CanvasSelection.h"
#include "builder/ui/CanvasTools.h"
#include "builder/ui/RecipLatticeDrawing.h"
#include "builder/ui/ScreenRedraw.h"
#include "builder/ui/ViewWindow.h"
#include "builder/ui/ViewWindowPainter.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PictureFile.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/RecordedPicture.h"
#include "platform/ui/Region.h"

namespace qrvs::builder {
namespace {

constexpr int kPictureDepth = 32;

// The rotated crystal, drawn as a block of unit cells with its axis box.
bool BlockView(const TViewState& v) {
  return v.currentView == TViewKind::kCrystal && v.xtalView != TXtalViewKind::kSection;
}

// The screen's painter, erasing only inside the port's clip: the picture's readers need not
// clip, so nothing may be drawn outside it.
class TClippedPainter : public TViewWindowPainter {
public:
  TClippedPainter(platform::TPort& port, TBuilderState& state)
      : TViewWindowPainter(port, state, state.CurrentXtal()), mPort(port) {}
  void Erase() override {
    mPort.PenNormal();
    mPort.BackColor(platform::kWhite);
    mPort.ForeColor(platform::kBlack);
    mPort.EraseRect(mPort.Bounds());
  }
private:
  platform::TPort& mPort;
};

// The line annotations, as the window shows them over the picture.
void PaintLineAnnotations(platform::TPort& port, TViewWindow& canvas) {
  const TCanvasObjects& objects = canvas.Objects();
  for (std::int32_t i = 0; i < objects.lines.Count(); ++i)
    if (objects.lines.Object(i) != objects.tracked) objects.lines.Object(i)->Paint(port, false);
}

void PrintAxisOutline(TViewWindowPainter& painter, platform::TPort& port, const TBuilderState& state, const TMatrix& m,
                      bool withZone) {
  const std::int32_t xRes = state.geometry.xRes, yRes = state.geometry.yRes;
  const auto corners = AxisOutlineCorners(m, xRes, yRes);
  const auto line = [&](int from, int to) {
    painter.Line(corners[from].h, corners[from].v, corners[to].h, corners[to].v);
  };
  port.PenNormal();
  port.ForeColor(platform::kBlack);
  for (const auto& edge : kAxisBoxEdges) line(edge[0], edge[1]);
  port.PenSize(2, 2);
  for (const int end : kAxisEnds) line(0, end);
  port.PenSize(1, 1);
  if (!withZone) return;
  // The zone along the viewing axis, from the matrix without its offsets.
  TMatrix rotation = m;
  for (int r = 0; r < 3; ++r) rotation.m[r][3] = 0;
  rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0;
  rotation.m[3][3] = 1;
  const TVector zone = ViewZone(rotation);
  const auto text = PrintZoneText(zone.x, zone.y, zone.z);
  if (!text) return;
  const int width = painter.TextWidth(*text, 12, platform::kBoldText);
  painter.Text(*text, {xRes - width - 5, 25}, 12, platform::kBoldText, platform::kBlack, true);
}

// The reciprocal lattices of the view as a printer draws them: the same shapes as on the canvas,
// the double-diffraction spots of the matrix/precipitate view in each lattice's own colour.
void PaintPrintedLattices(TBuilderState& state, platform::TPort& port) {
  TPatternGeometry pattern;
  if (state.view.currentView == TViewKind::kMatrixPrecipitate)
    DrawMatrixPrecipitateSuperposition(state, CanvasColorTable(), pattern, true);
  else
    DrawShownLattices(state, pattern, true);
  PaintLatticePattern(port, pattern);
}

std::unique_ptr<platform::TRecordedPicture> RecordViewPicture(TBuilderState& state, TViewWindow& canvas,
                                                              const platform::Rect& frame,
                                                              const platform::TRegion& clip) {
  return platform::RecordPicture(frame, kPictureDepth, [&](platform::TPort& port) {
    // The zone label and the annotations' texts stay text, for readers of the file and the page.
    platform::RecordTextAsText(port);
    port.SetClip(clip);
    const TViewState& v = state.view;
    TClippedPainter painter(port, state);
    painter.Erase();
    if (v.currentView == TViewKind::kMatrixPrecipitate) {
      // The matrix/precipitate view is its superposed patterns alone.
      PaintPrintedLattices(state, port);
      return;
    }
    if (v.currentView != TViewKind::kNothing) {
      // The bond strengths evaluated first, as their overlay does, so the balls show its marks.
      std::vector<TCentralAtomValence> strengths;
      const bool withStrengths = state.bondStrengthsVisible;
      if (withStrengths) strengths = EvaluateBondStrengths(state, TBondStrengthCandidates::kAll);
      if (v.drawRealLattice) {
        DrawScreenObjects(state, painter);
        if (BlockView(v)) PrintAxisOutline(painter, port, state, state.geometry.xyzToScreen, true);
      }
      if (withStrengths) DrawBondStrengthResults(state, painter, strengths);
    }
    port.SetClip(clip);
    PaintLineAnnotations(port, canvas);
    if (v.drawRecLattice && v.currentView != TViewKind::kNothing) PaintPrintedLattices(state, port);
  });
}

}  // namespace

platform::TPagePicture PrintPagePicture(TBuilderState& state, TViewWindow& canvas, const platform::Rect& page) {
  const TSelectionState& selection = state.selection;
  const platform::Rect source = selection.roiSet ? selection.roiRect : canvas.DrawingArea();
  platform::TPagePicture placed;
  placed.picture = RecordViewPicture(state, canvas, source, platform::TRegion::FromRect(source));
  placed.destination = PrintedRect(source, page);
  return placed;
}

bool PrintView(TBuilderState& state, TViewWindow& canvas) {
  if (!gHasPageSetup) {
    const bool accepted = platform::RunPageSetupDialog();
    gHasPageSetup = true;
    if (!accepted) return false;
  }
  return platform::PrintPicture(canvas.Window().Title(),
                                [&](const platform::Rect& page) { return PrintPagePicture(state, canvas, page); });
}

bool ScreenToPictFile(TBuilderState& state, TViewWindow& canvas) {
  return SavePictureFile("Save Window to SVG File:", "untitled", [&] {
    const platform::Rect area = canvas.DrawingArea();
    return RecordViewPicture(state, canvas, area, platform::TRegion::FromRect(area));
  });
}

bool SelectionToPictFile(TBuilderState& state, TViewWindow& canvas) {
  if (NoSelection(state) || NotInBounds(state)) return false;
  const platform::Rect frame = state.selection.roiRect;
  const platform::TRegion region = SelectionRegion(state, canvas);
  EraseRoi(state, canvas);
  return SavePictureFile("Save Selection into SVG File:", "untitled",
                         [&] { return RecordViewPicture(state, canvas, frame, region); });
}

}  // namespace qrvs::builder
