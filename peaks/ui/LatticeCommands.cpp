#include "peaks/ui/LatticeCommands.h"

#include "app/TDisplayObjectList.h"
#include "app/ui/TCursorWindow.h"
#include "app/ui/TNibDialog.h"
#include "app/ui/TSelection.h"
#include "graph/GraphImageCommands.h"
#include "graph/TGraphWindow.h"
#include "image/ImageDisplayServices.h"
#include "image/TImage.h"
#include "image/ui/TRefineLatticeDialog.h"
#include "imagewindow/ImageCommandTable.h"
#include "imagewindow/ImageMenuActions.h"
#include "imagewindow/TImageWindow.h"
#include "numeric/TArray.h"
#include "peaks/AngularProjection.h"
#include "peaks/PeakWindowServices.h"
#include "platform/ui/Events.h"
#include "peaks/TLatticeObject.h"
#include "peaks/TPeakArray.h"
#include "peaks/TPeakList.h"

#include <cmath>
#include <cstdlib>

namespace {

using platform::FourChar;

// The most passes of the repeated refinement: a residual that keeps changing ends there.
constexpr int kMostRefinementPasses = 100;

TLatticeObject* LatticeOf(TImageWindow& w) { return AsLattice(w.GetLattice()); }
TLatticeObject* LatticeOf(TGraphWindow& w) { return AsLattice(w.GetLattice()); }

// The tolerance of the lattice-point filters from the "LatticePeak" dialog; false when cancelled.
bool AskLatticePointTolerance(float& tolerance) {
  TNibDialog dialog("Processing1", "LatticePeak");
  if (dialog.DoModal() != 1) return false;
  tolerance = static_cast<float>(std::atof(dialog.GetDialogItemText(3).value_or("").c_str()));
  return true;
}

// The lattice's start values and the tolerance in the refinement dialog; false when cancelled.
bool AskRefinement(TLatticeObject& lattice, platform::FourCharCode windowKind, float& tolerance) {
  TLattice& l = lattice.mLattice;
  RefineLatticeRecord record;
  record.windowType = windowKind;
  record.originX = l.ox, record.originY = l.oy;
  record.ux = l.ux, record.uy = l.uy, record.vx = l.vx, record.vy = l.vy;
  record.tolerance = 0.1f;
  {
    TRefineLatticeDialog dialog(&record);
    if (dialog.DoModal() != 1) return false;
  }
  l.ox = record.originX, l.oy = record.originY;
  l.ux = record.ux, l.uy = record.uy, l.vx = record.vx, l.vy = record.vy;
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
    const platform::Point p{.h = static_cast<std::int32_t>(NearestPixel(all.x[k])),
                            .v = static_cast<std::int32_t>(NearestPixel(all.y[k]))};
    if (selection->IsInside(p)) inside.Add(all.x[k], all.y[k], all.value[k], all.n[k], all.m[k], all.level[k], all.weight[k]);
  }
  return inside;
}

bool AddLatticeCommand(TImageWindow& w) {
  const TImage* image = w.Image();
  if (image == nullptr) return true;
  const long W = image->mData->mWidth, H = image->mData->mHeight;
  AddLatticeAt(w, platform::Point{.h = static_cast<std::int32_t>(W * 7 / 16), .v = static_cast<std::int32_t>(H / 2)});
  return true;
}

bool EditLatticeCommand(TImageWindow& w) {
  TLatticeObject* lattice = LatticeOf(w);
  if (lattice == nullptr) return true;
  lattice->EditLatticeParameters();
  w.DoUpdate();
  WriteObjectInfo(lattice);
  return true;
}

bool RefineLatticeCommand(TImageWindow& w) {
  TLatticeObject* lattice = LatticeOf(w);
  auto* list = dynamic_cast<TPeakList*>(w.GetPeakList());
  if (lattice == nullptr || list == nullptr) return true;
  float tolerance = 0.1f;
  if (!AskRefinement(*lattice, kImageWindowKind, tolerance)) return true;
  RefineLatticeRepeatedly(*lattice, PeaksToFit(w, *list), tolerance);
  if (w.Selection() != nullptr) w.SetSelection(nullptr);
  w.DoUpdate();
  WriteObjectInfo(lattice);
  return true;
}

bool LatticePointsCommand(TImageWindow& w, bool keep) {
  TLatticeObject* lattice = LatticeOf(w);
  auto* list = dynamic_cast<TPeakList*>(w.GetPeakList());
  if (lattice == nullptr || list == nullptr) return true;
  float tolerance = 0.1f;
  if (!AskLatticePointTolerance(tolerance)) return true;
  if (keep)
    list->KeepPeaksAtLatticePoints(lattice->mLattice, tolerance);
  else
    list->RemovePeaksAtLatticePoints(lattice->mLattice, tolerance);
  w.DoUpdate();
  return true;
}

// Negative with Option: the angular projection of the image, its polar image and histograms in
// new windows and the sums in a graph "Angular Sum".
bool NegativeOrAngularProjection(TImageWindow& w) {
  if (!platform::OptionKeyDown()) return imagemenu::NegateCommand(w);
  if (w.Image() == nullptr) return true;
  TAngularProjection projection = TestAngularProjection(*w.Image());
  if (!projection.polar) return true;
  DisplayInNewWindow(std::move(projection.polar));
  DisplayInNewWindow(std::move(projection.histograms));
  const TArray sums(static_cast<long>(projection.sum.size()), 1, kRealArray, projection.sum.data());
  new TGraphWindow("Angular Sum", &sums);
  return true;
}

}  // namespace

TLatticeObject* AddLatticeAt(TImageWindow& w, platform::Point p) {
  const TImage* image = w.Image();
  if (image == nullptr) return nullptr;
  w.DeSelectAllObjects();
  if (w.Selection() != nullptr) w.Selection()->Select(false);
  TLatticeObject* lattice = TLatticeObject::PlaceOnImage(p, image->mData->mWidth, image->mData->mHeight).release();
  w.AddDisplayObject(lattice);
  w.DoUpdate();
  WriteObjectInfo(lattice);
  return lattice;
}

TLatticeObject* AddLatticeAt(TGraphWindow& g, platform::Point p) {
  const TPeakWindowSinks& sinks = PeakWindowSinks();
  if (!sinks.graphRange || !sinks.graphXY) return nullptr;
  for (int i = 0; i < g.DisplayObjects().Count(); ++i) g.DisplayObjects().GetObject(i)->Select(false);
  const float x = sinks.graphXY(&g, p).first;
  TLatticeObject* lattice = TLatticeObject::PlaceOnGraph(x, sinks.graphRange(&g)).release();
  g.DisplayObjects().AddObject(lattice);
  lattice->SetWindow(&g);
  g.DoUpdate(false);
  WriteObjectInfo(lattice);
  return lattice;
}

float RefineLatticeRepeatedly(TLatticeObject& lattice, const TPeakArray& peaks, float tolerance) {
  const bool graph = PeakWindowKind(lattice.GetWindow()) == kGraphWindowKind;
  float scale = 1;
  if (graph)
    if (const TImage* image = PeakWindowImage(lattice.GetWindow())) scale = image->mXScale;
  float previous = 10, r = 0;
  for (int pass = 0; pass < kMostRefinementPasses; ++pass) {
    r = graph ? lattice.mLattice.RefineOnGraph(peaks, tolerance, scale) : lattice.mLattice.Refine(peaks, tolerance);
    if (std::fabs(r - previous) <= 0.001f) break;
    previous = r;
  }
  lattice.HandlesFromVectors();
  return r;
}

bool GraphLatticeCommandStatus(TGraphWindow& g, std::uint32_t cmd, bool& enabled) {
  const bool lattice = LatticeOf(g) != nullptr, peaks = g.GetPeakList() != nullptr;
  switch (cmd) {
    case FourChar("edla"): enabled = lattice; return true;
    case FourChar("ftla"):
    case FourChar("kPkL"):
    case FourChar("rPkL"): enabled = lattice && peaks; return true;
    default: return false;
  }
}

bool HandleGraphLatticeCommand(TGraphWindow& g, std::uint32_t cmd) {
  TLatticeObject* lattice = LatticeOf(g);
  auto* list = dynamic_cast<TPeakList*>(g.GetPeakList());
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
        list->KeepPeaksAtLatticePoints(lattice->mLattice, tolerance);
      else
        list->RemovePeaksAtLatticePoints(lattice->mLattice, tolerance);
      g.DoUpdate(false);
      return true;
    }
    default: return false;
  }
}

void InstallLatticeCommands() {
  InstallImageCommand(FourChar("AdLt"), AddLatticeCommand);
  InstallImageCommand(FourChar("edla"), EditLatticeCommand);
  InstallImageCommand(FourChar("ftla"), RefineLatticeCommand);
  InstallImageCommand(FourChar("kPkL"), [](TImageWindow& w) { return LatticePointsCommand(w, true); });
  InstallImageCommand(FourChar("rPkL"), [](TImageWindow& w) { return LatticePointsCommand(w, false); });
  InstallImageCommand(FourChar("nvrt"), NegativeOrAngularProjection);
  InstallRotateToolClick([](TImageWindow& w, platform::Point p) { AddLatticeAt(w, p); });
}
