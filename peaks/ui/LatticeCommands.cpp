/*
 * Puts lattices on image windows, graph windows and graph panes, and lets the user edit them,
 * refine them against the peak list or filter the peaks by them. A command looks up the lattice
 * and, where needed, the peak list, asks for its settings in a dialog, changes the objects and
 * then redraws. Image windows reach their handlers through the table filled by
 * InstallLatticeCommands, while graph windows and panes share two templates behind the exported
 * overloads. Both routes meet in RefineLatticeRepeatedly. A missing object or a cancelled dialog
 * ends a command without changes.
 */
#include "peaks/ui/LatticeCommands.h"

#include "app/FieldNumber.h"
#include "app/TDisplayObjectList.h"
#include "app/ui/TCursorWindow.h"
#include "app/ui/TNibDialog.h"
#include "app/ui/TSelection.h"
#include "graph/GraphImageCommands.h"
#include "graph/TGraphPane.h"
#include "graph/TGraphWindow.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "image/ui/TRefineLatticeDialog.h"
#include "imagewindow/ImageCommandTable.h"
#include "imagewindow/ImageMenuActions.h"
#include "imagewindow/TImageWindow.h"
#include "numeric/TArray.h"
#include "peaks/AngularProjection.h"
#include "peaks/PeakWindowHooks.h"
#include "platform/ui/Events.h"
#include "peaks/TLattice.h"
#include "peaks/TPeakArray.h"
#include "peaks/TPeakList.h"

#include <cmath>
#include <limits>
#include <cstdlib>

namespace {

using platform::FourChar;

// The most passes of the repeated refinement: a residual that keeps changing ends there.
constexpr int kMostRefinementPasses = 100;

TLattice* LatticeOf(TImageWindow& w) { return AsLattice(w.GetLattice()); }
// The lattice and the peak list of a graph window or pane.
template <class Graph>
TLattice* LatticeOf(Graph& g) {
  return AsLattice(g.DisplayObjects().GetObject(TLattice::kLatticeType));
}
template <class Graph>
TPeakList* PeakListOf(Graph& g) {
  // The cast also gives null for an object of this type code but another class, so callers need
  // just one null test.
  return dynamic_cast<TPeakList*>(g.DisplayObjects().GetObject(TPeakList::kPeakListType));
}

// The tolerance of the lattice-point filters from the "LatticePeak" dialog; false when cancelled.
bool AskLatticePointTolerance(float& tolerance) {
  TNibDialog dialog("Processing1", "LatticePeak");
  dialog.RequireNumber(3, 0, std::numeric_limits<float>::max(), "The tolerance must be 0 or more");
  if (dialog.DoModal() != 1) return false;
  // Text that is missing or cannot be read counts as 0. The caller's tolerance is written after
  // OK, so Cancel leaves it alone.
  tolerance = static_cast<float>(ReadFieldNumber(dialog.GetDialogItemText(3).value_or("")).value_or(0));
  return true;
}

// The lattice's start values and the tolerance in the refinement dialog; false when cancelled.
bool AskRefinement(TLattice& lattice, platform::FourCharCode windowKind, float& tolerance) {
  // The dialog works on a copy of the start values, so Cancel leaves the lattice as it was.
  RefineLatticeRecord record;
  record.windowType = windowKind;
  record.originX = lattice.origin.x, record.originY = lattice.origin.y;
  record.ux = lattice.u.x, record.uy = lattice.u.y, record.vx = lattice.v.x, record.vy = lattice.v.y;
  record.tolerance = 0.1f;
  {
    // The inner block ends the dialog's life before its record is read back.
    TRefineLatticeDialog dialog(&record);
    if (dialog.DoModal() != 1) return false;
  }
  lattice.origin = {record.originX, record.originY};
  lattice.u = {record.ux, record.uy};
  lattice.v = {record.vx, record.vy};
  // The handles follow from the vectors and would otherwise still belong to the old ones.
  lattice.HandlesFromVectors();
  tolerance = record.tolerance;
  return true;
}

// The window's peaks for the refinement: those inside the selection when there is one.
TPeakArray PeaksToFit(TImageWindow& w, const TPeakList& list) {
  const TPeakArray all = list.Array();
  const TSelection* selection = w.Selection();
  if (selection == nullptr) return all;
  TPeakArray inside;
  for (long i = 0; i < all.Count(); ++i) {
    const auto k = static_cast<std::size_t>(i);
    // The selection tests whole pixels, so the position is rounded for the test, while the peak
    // that is kept retains its fractional coordinates.
    const platform::Point p{.h = static_cast<std::int32_t>(NearestPixel(all.x[k])),
                            .v = static_cast<std::int32_t>(NearestPixel(all.y[k]))};
    // The columns n, m, level and weight go along with the position and value, so a peak enters
    // the fit with the same data whether or not there is a selection.
    if (selection->IsInside(p)) inside.Add(all.x[k], all.y[k], all.value[k], all.n[k], all.m[k], all.level[k], all.weight[k]);
  }
  return inside;
}

bool AddLatticeCommand(TImageWindow& w) {
  const TImage* image = w.Image();
  if (image == nullptr) return true;
  const long W = image->mData->mWidth, H = image->mData->mHeight;
  // Starts the lattice a little left of the middle: on an image of 1024 by 1024 pixels it lands at
  // (448, 512).
  AddLatticeAt(w, platform::Point{.h = static_cast<std::int32_t>(W * 7 / 16), .v = static_cast<std::int32_t>(H / 2)});
  return true;
}

bool EditLatticeCommand(TImageWindow& w) {
  TLattice* lattice = LatticeOf(w);
  if (lattice == nullptr) return true;
  lattice->EditLatticeParameters();
  w.DoUpdate();
  WriteObjectInfo(lattice);
  return true;
}

bool RefineLatticeCommand(TImageWindow& w) {
  TLattice* lattice = LatticeOf(w);
  auto* list = dynamic_cast<TPeakList*>(w.GetPeakList());
  if (lattice == nullptr || list == nullptr) return true;
  float tolerance = 0.1f;
  if (!AskRefinement(*lattice, kImageWindowKind, tolerance)) return true;
  // The peaks are picked before the selection is cleared below; in the other order the fit would
  // take all of them.
  RefineLatticeRepeatedly(*lattice, PeaksToFit(w, *list), tolerance);
  if (w.Selection() != nullptr) w.SetSelection(nullptr);
  w.DoUpdate();
  WriteObjectInfo(lattice);
  return true;
}

// Serves both 'kPkL' and 'rPkL': keep decides whether the peaks at the lattice points stay or go.
// Like the edit and refine commands, it returns true even when there was nothing to do.
bool LatticePointsCommand(TImageWindow& w, bool keep) {
  TLattice* lattice = LatticeOf(w);
  auto* list = dynamic_cast<TPeakList*>(w.GetPeakList());
  if (lattice == nullptr || list == nullptr) return true;
  float tolerance = 0.1f;
  if (!AskLatticePointTolerance(tolerance)) return true;
  if (keep)
    list->KeepPeaksAtLatticePoints(*lattice, tolerance);
  else
    list->RemovePeaksAtLatticePoints(*lattice, tolerance);
  w.DoUpdate();
  return true;
}

// Negative with Option: the angular projection of the image, its polar image and histograms in
// new windows and the sums in a graph "Angular Sum".
bool NegativeOrAngularProjection(TImageWindow& w) {
  if (!platform::OptionKeyDown()) return imagemenu::NegateCommand(w);
  if (w.Image() == nullptr) return true;
  TAngularProjection projection = TestAngularProjection(*w.Image());
  // Without a polar image no window is opened at all. The test has to come before the move below,
  // which gives the image away.
  if (!projection.polar) return true;
  DisplayInNewWindow(std::move(projection.polar));
  DisplayInNewWindow(std::move(projection.histograms));
  // The sums become an array of a single row, one column for each value.
  const TArray sums(static_cast<long>(projection.sum.size()), 1, kRealArray, projection.sum.data());
  new TGraphWindow("Angular Sum", &sums);
  return true;
}

}  // namespace

TLattice* AddLatticeAt(TImageWindow& w, platform::Point p) {
  TImage* image = w.Image();
  if (image == nullptr) return nullptr;
  // Earlier objects and the selection are deselected first, so the new lattice is not selected
  // together with them.
  w.DeSelectAllObjects();
  if (w.Selection() != nullptr) w.Selection()->Select(false);
  auto* lattice = new TLattice(p, image);
  w.AddDisplayObject(lattice);
  w.DoUpdate();
  WriteObjectInfo(lattice);
  return lattice;
}

TLattice* AddLatticeAt(TGraphWindow& g, platform::Point p) {
  if (g.Image() == nullptr) return nullptr;
  for (int i = 0; i < g.DisplayObjects().Count(); ++i) g.DisplayObjects().GetObject(i)->Select(false);
  // The graph's image lies on the graph window, so the lattice is placed in its coordinates.
  auto* lattice = new TLattice(p, g.Image());
  g.DisplayObjects().AddObject(lattice);
  lattice->SetWindow(&g);
  g.DoUpdate(false);
  WriteObjectInfo(lattice);
  return lattice;
}

TLattice* AddLatticeAt(TGraphPane& pane, platform::Point p) {
  if (pane.Image() == nullptr) return nullptr;
  pane.DeSelectAllObjects();
  auto* lattice = new TLattice();
  // The drawing and mouse hooks look at graphPane first and fall back to the lattice's window when
  // it is null, so a lattice on a pane needs it set.
  lattice->graphPane = &pane;
  lattice->image = pane.Image();
  float x = 0, y = 0;
  // The call fills both coordinates, but the placement uses x alone because a lattice on a graph
  // is one-dimensional.
  pane.GetGraphXYFromPanePosition(p.h, p.v, x, y);
  TGraphRange range;
  pane.Graph().ShownWorld(pane.Frame(), range.xmin, range.xmax, range.ymin, range.ymax);
  lattice->PlaceOnGraph(x, range);
  pane.DisplayObjects().AddObject(lattice);
  // The cast gives null when the pane has no host or the host is not a TObjectWindow.
  lattice->SetWindow(dynamic_cast<TObjectWindow*>(pane.Host()));
  pane.DoUpdate(false);
  WriteObjectInfo(lattice);
  return lattice;
}

// Repeats single passes until two in a row agree. Residuals of 0.500, 0.420 and 0.4195 end on the
// third pass, since the last change is 0.0005, and 0.4195 is returned. A NaN residual never meets
// the test, so the loop then runs to its limit.
float RefineLatticeRepeatedly(TLattice& lattice, const TPeakArray& peaks, float tolerance) {
  const bool graph = lattice.OnGraph();
  // The image's x scale matters on a graph alone; elsewhere, or without an image, the scale stays
  // 1.
  const float scale = graph && lattice.image != nullptr ? lattice.image->mXScale : 1.0f;
  float previous = 10, r = 0;
  for (int pass = 0; pass < kMostRefinementPasses; ++pass) {
    r = graph ? lattice.RefineOnGraph(peaks, tolerance, scale) : lattice.Refine(peaks, tolerance);
    if (std::fabs(r - previous) <= 0.001f) break;
    previous = r;
  }
  // Brings the handles into line with the vectors that the passes have changed.
  lattice.HandlesFromVectors();
  return r;
}

namespace {

// Returns whether cmd is one of the lattice commands and sets enabled just in that case, so a
// caller can go on to test its own ids. Editing needs a lattice; the other three need a peak list
// as well.
template <class Graph>
bool LatticeStatusOn(Graph& g, std::uint32_t cmd, bool& enabled) {
  const bool lattice = LatticeOf(g) != nullptr, peaks = PeakListOf(g) != nullptr;
  switch (cmd) {
    case FourChar("edla"): enabled = lattice; return true;
    case FourChar("ftla"):
    case FourChar("kPkL"):
    case FourChar("rPkL"): enabled = lattice && peaks; return true;
    default: return false;
  }
}

// True means that the id belongs here, even when a missing object or Cancel left nothing to do;
// false hands the command back to the caller. The objects are looked up and tested again, so the
// handler does not depend on an earlier status call.
template <class Graph>
bool HandleLatticeOn(Graph& g, std::uint32_t cmd) {
  TLattice* lattice = LatticeOf(g);
  TPeakList* list = PeakListOf(g);
  switch (cmd) {
    case FourChar("edla"):
      if (lattice != nullptr) {
        lattice->EditLatticeParameters();
        g.DoUpdate(false);
        WriteObjectInfo(lattice);
      }
      return true;
    case FourChar("ftla"): {
      if (lattice == nullptr || list == nullptr) return true;
      float tolerance = 0.1f;
      if (!AskRefinement(*lattice, kGraphWindowKind, tolerance)) return true;
      // No selection is consulted on a graph: the list's whole array goes into the fit, unlike on
      // image windows.
      RefineLatticeRepeatedly(*lattice, list->Array(), tolerance);
      g.DoUpdate(false);
      WriteObjectInfo(lattice);
      return true;
    }
    case FourChar("kPkL"):
    case FourChar("rPkL"): {
      if (lattice == nullptr || list == nullptr) return true;
      float tolerance = 0.1f;
      if (!AskLatticePointTolerance(tolerance)) return true;
      // The list filters along the lattice's x only on a graph.
      if (cmd == FourChar("kPkL"))
        list->KeepPeaksAtLatticePoints(*lattice, tolerance);
      else
        list->RemovePeaksAtLatticePoints(*lattice, tolerance);
      g.DoUpdate(false);
      return true;
    }
    default: return false;
  }
}

}  // namespace

// These overloads let other code use the templates, which stay local to this file, with one pair
// for each kind of graph.
bool GraphLatticeCommandStatus(TGraphWindow& g, std::uint32_t cmd, bool& enabled) { return LatticeStatusOn(g, cmd, enabled); }
bool GraphLatticeCommandStatus(TGraphPane& g, std::uint32_t cmd, bool& enabled) { return LatticeStatusOn(g, cmd, enabled); }
bool HandleGraphLatticeCommand(TGraphWindow& g, std::uint32_t cmd) { return HandleLatticeOn(g, cmd); }
bool HandleGraphLatticeCommand(TGraphPane& g, std::uint32_t cmd) { return HandleLatticeOn(g, cmd); }

// The commands and the rotate tool work on image windows once this has run. 'nvrt' is bound to a
// handler of its own so that the Option key can divert it.
void InstallLatticeCommands() {
  InstallImageCommand(FourChar("AdLt"), AddLatticeCommand);
  InstallImageCommand(FourChar("edla"), EditLatticeCommand);
  InstallImageCommand(FourChar("ftla"), RefineLatticeCommand);
  InstallImageCommand(FourChar("kPkL"), [](TImageWindow& w) { return LatticePointsCommand(w, true); });
  InstallImageCommand(FourChar("rPkL"), [](TImageWindow& w) { return LatticePointsCommand(w, false); });
  InstallImageCommand(FourChar("nvrt"), NegativeOrAngularProjection);
  InstallRotateToolClick([](TImageWindow& w, platform::Point p) { AddLatticeAt(w, p); });
}
