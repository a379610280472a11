/*
 * Shows a crystal in a pane of a window through its own TCrystal model, and lets the user rotate,
 * zoom, pan, measure and mark atoms for refinement. Most operations change the model, rebuild its
 * screen atoms and end in DrawCrystal, which paints off screen and copies the pane. Marks go to
 * both the model atoms and the screen atoms, linked by atomIndex. Operators from SetSymmops reduce
 * the cell to independent atoms, which SwitchSymmetryView shows in place of the full cell. The
 * globals gSymOps, gBasis and gRefinementList carry results beyond this object.
 */
#include "crystal/ui/CCrystal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/UserMessages.h"
#include "app/ui/CSelection.h"
#include "app/ui/TWindow.h"
#include "crystal/CompactCrystalSymmetry.h"
#include "crystal/SymopText.h"
#include "numeric/Rounding.h"
#include "refinement/RefinementMarks.h"
#include "specimen/TSpecimen.h"
#include "crystal/ui/CrystalDrawing.h"
#include "platform/ui/Events.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

namespace {

// The compact view fills this fraction of its pane.
constexpr float kCompactViewFraction = 0.8f;

}  // namespace

CCrystal::CCrystal(TWindow* window, const platform::Rect& pane, TSpecimen* specimen)
    : mWindow(window), mViewRect(pane), mSpecimen(specimen) {
  // The view works on a model of its own, but mSpecimen is kept and read again by SpecimenAtoms,
  // so the specimen must outlive this object.
  mView = std::make_unique<TCrystal>(static_cast<const TCrystal*>(specimen));
  a = mView->mA, b = mView->mB, c = mView->mC;
  // The model holds cosines; acos gives the angles in radians.
  alpha = std::acos(mView->mCosAlpha), beta = std::acos(mView->mCosBeta), gamma = std::acos(mView->mCosGamma);
  mView->mViewRect = pane;
  mView->mViewWidth = static_cast<std::int16_t>(pane.right - pane.left);
  mView->mViewHeight = static_cast<std::int16_t>(pane.bottom - pane.top);
  mView->mPercentWindowSize = kCompactViewFraction;
  mView->mMagnification = 1;
  mView->mAtomSizeFactor = atomSizeFactor;
  mView->mPanX = mView->mPanY = 0;
  mView->mViewMode = 0;
  // One ball per element present, and the elements' radii and colours when the specimen's atoms
  // came without them.
  if (!mView->mAtomTypes) mView->SetAtomTypes();
  // The negated comparison catches not-a-number as well as zero and negative radii.
  if (std::any_of(mView->mGeneratedAtoms.begin(), mView->mGeneratedAtoms.end(),
                  [](const TAtom& atom) { return !(atom.radius > 0); }))
    mView->UpdateAtomStyles();
  mView->CreateView(1, 1, 1);
  // Set before SetTransformationMatrix builds the unit cell's view atoms, so those are made from
  // atoms that already carry the flags.
  for (TAtom& atom : mView->mGeneratedAtoms) atom.refineFlags = 3;
  SetTransformationMatrix(zoneAxis);
  const std::span<TAtom> atoms = Atoms();
  // Until operators arrive, every atom of the cell counts as independent. This is a copy, because
  // Atoms() only points into the model.
  mIndependentAtoms.assign(atoms.begin(), atoms.end());
}

CCrystal::~CCrystal() = default;

void CCrystal::SetTransformationMatrix(const TVector& zone) {
  // The zone is kept here and in the model, and both must agree. The view atoms are rebuilt after
  // the matrix because they depend on it.
  zoneAxis = zone;
  mView->mZoneAxis = zone;
  mView->SetTransformationMatrix(zone);
  mView->CreateUnitCellViewAtoms();
}

platform::Point CCrystal::VectorToPoint(const TVector& fractional) const { return mView->VectorToPoint(fractional); }

void CCrystal::DrawCrystal(const TVector& zone) {
  mView->mMagnification = 1;
  SetTransformationMatrix(zone);
  DrawCrystal();
}

void CCrystal::DrawBox(platform::TPort& port, bool visible) { DrawCrystalFaces(*mView, port, visible); }

void CCrystal::DrawOriginAxes(platform::TPort& port) { DrawCrystalOrigin(*mView, port); }

void CCrystal::DrawCrystal() {
  if (mWindow == nullptr || mWindow->PlatformWindow() == nullptr || mViewRect.IsEmpty()) return;
  platform::TPort& port = mWindow->PlatformWindow()->Port();
  TCrystal& view = *mView;
  view.mShowUnitCell = showUnitCell ? 1 : 0;
  view.mShowOrigin = showOrigin ? 1 : 0;
  // Screen atoms are recomputed only when the size factor differs from the one the model last
  // used.
  if (view.mAtomSizeFactor != atomSizeFactor) {
    view.mAtomSizeFactor = atomSizeFactor;
    view.UpdateViewAtoms();
  }
  // Drawn off screen first and copied into the pane in one go.
  platform::TOffscreenWorld world(port.Bounds(), 32);
  platform::TPort& off = world.Port();
  off.ForeColor(platform::RGBColor{65535, 65535, 65535});
  // Whitens the whole pane first, because the copy replaces everything in it.
  off.PaintRect(mViewRect);
  off.ForeColor(platform::RGBColor{0, 0, 0});
  off.ClipRect(mViewRect);
  // The box is drawn in two passes around the atoms: the faces passed as not visible go first and
  // get covered by atoms, the visible ones go on top.
  if (showUnitCell) DrawBox(off, false);
  if (shadedBalls) {
    Draw3DScreenBalls(view, off);
  } else {
    // Bounded by both the count and the vector's size, in case the two disagree.
    for (int i = 0; i < view.mNumScreenAtoms && i < int(view.mScreenAtoms.size()); ++i)
      DrawAtom(view, off, view.mScreenAtoms[std::size_t(i)]);
  }
  if (showUnitCell) DrawBox(off, true);
  if (showOrigin) DrawOriginAxes(off);
  off.ClipWideOpen();
  // The window's port is shared with other drawing, so its clipping is put back after the copy.
  const auto saved = port.SaveState();
  port.ClipRect(mViewRect);
  platform::CopyBits(off, port, mViewRect, mViewRect, platform::TransferMode::Copy);
  port.RestoreState(*saved);
  // The copy wiped the selection's drawing: show it again.
  if (selection != nullptr) selection->Update(mViewRect);
  port.Flush();
}

// ---------------------------------------------------------------------------------------------
// Symmetry

std::span<TAtom> CCrystal::Atoms() const {
  // A negative count is raised to 0 before the cast, which would otherwise turn −1 into a huge
  // size. The span points into mGeneratedAtoms and becomes invalid once that vector is replaced,
  // as in ShowAtoms.
  const std::size_t n = std::min(std::size_t(std::max(mView->mNumCellAtoms, 0)), mView->mGeneratedAtoms.size());
  return {mView->mGeneratedAtoms.data(), n};
}

std::span<SAtom> CCrystal::ViewAtoms() const {
  const std::size_t n = std::min(std::size_t(std::max(mView->mNumScreenAtoms, 0)), mView->mScreenAtoms.size());
  return {mView->mScreenAtoms.data(), n};
}

bool CCrystal::TakeOperators(std::vector<TMatrix> operators) {
  mOperators = std::move(operators);
  const std::span<TAtom> atoms = mSymmetryView ? std::span<TAtom>() : Atoms();
  // In the symmetry view the model holds only independent atoms, so the full cell has to come from
  // the specimen. Reducing the shown atoms again would start from an incomplete cell.
  const std::vector<TAtom> cell = mSymmetryView ? SpecimenAtoms() : std::vector<TAtom>(atoms.begin(), atoms.end());
  // With no operator, or a single one, there is nothing to reduce and the whole cell stays
  // independent.
  if (mOperators.size() <= 1) {
    mIndependentAtoms = cell;
    return true;
  }
  gSymOps = mOperators;
  // The leading :: calls the free function. The picture is not changed here; the new atoms appear
  // at the next SwitchSymmetryView(true).
  mIndependentAtoms = ::IndependentAtoms(cell, mOperators, a, b, c);
  return true;
}

bool CCrystal::SetSymmops(short spaceGroup, bool alternativeSetting, const TMatrix& specimenCell) {
  std::string error;
  auto operators = SpaceGroupOperatorsInSpecimenFrame(spaceGroup, alternativeSetting, specimenCell, &error);
  // On failure the user sees the reason, and the operators and independent atoms in force stay as
  // they were.
  if (!operators) {
    PutMessage(error);
    return false;
  }
  return TakeOperators(std::move(*operators));
}

bool CCrystal::SetSymmops(std::span<const TMatrix> crystalOperators, const TMatrix& specimenCell) {
  std::string error;
  auto operators = OperatorsInSpecimenFrame(crystalOperators, specimenCell, &error);
  if (!operators) {
    PutMessage(error);
    return false;
  }
  return TakeOperators(std::move(*operators));
}

// Copies from the specimen, not from the view's model, so positions changed there since
// construction are picked up.
std::vector<TAtom> CCrystal::SpecimenAtoms() const {
  const TCrystal& source = *static_cast<const TCrystal*>(mSpecimen);
  const std::size_t n =
      std::min(std::size_t(std::max(source.mNumCellAtoms, 0)), source.mGeneratedAtoms.size());
  return {source.mGeneratedAtoms.begin(), source.mGeneratedAtoms.begin() + long(n)};
}

void CCrystal::ShowAtoms(std::vector<TAtom> atoms) {
  // The vector was passed by value, so resetting the flags does not reach mIndependentAtoms or the
  // specimen.
  for (TAtom& atom : atoms) atom.refineFlags = 3;
  const std::int32_t count = std::int32_t(atoms.size());
  mView->mGeneratedAtoms = std::move(atoms);
  // Both counts must match the new vector before CreateView runs. The view then starts over with
  // one cell, zone [0 0 1] and magnification 1.
  mView->mNumCellAtoms = mView->mNumAtoms = count;
  zoneAxis = TVector(0, 0, 1, 0);
  mView->CreateView(1, 1, 1);
  mView->mMagnification = 1;
  SetTransformationMatrix(zoneAxis);
}

void CCrystal::SwitchSymmetryView(bool on) {
  mSymmetryView = on;
  if (on) {
    ShowAtoms(mIndependentAtoms);
    // Keeps the basis for RedisplayShiftedAtoms, which puts it back into the model after showing
    // the moved cell.
    gBasis = mIndependentAtoms;
    if (logSymmetry) {
      char line[160];
      for (const TAtom& atom : mIndependentAtoms) {
        std::snprintf(line, sizeof line, "%d %s %f %f %f %f %f\n", atom.type, atom.symbol ? atom.symbol : "",
                      double(atom.x), double(atom.y), double(atom.z), double(atom.debyeWaller), double(atom.occupancy));
        Report(line);
      }
      // Encodes a copy, so mOperators cannot be altered through the pointer.
      for (TMatrix op : mOperators) Report(EncodeGeneralSymop(&op) + "\n");
    }
  } else {
    gBasis.clear();
    // Reads the specimen again, so the full cell returns with its present positions and with its
    // flags reset by ShowAtoms.
    ShowAtoms(SpecimenAtoms());
  }
}

// ---------------------------------------------------------------------------------------------
// Rotation, zoom, pan, inquiry and measuring

void CCrystal::Redraw() {
  mView->mAtomSizeFactor = atomSizeFactor;
  DrawCrystal();
}

void CCrystal::Rotate(TypeRotAxis axis, float degrees) {
  float radians = degrees;
  // Converts the local copy in place.
  DegreeToRad(&radians);
  mView->SetDisRotMatrix(axis, radians);
  // The view matrix is the transposed product of the cell and display rotations. The centre and
  // then the screen atoms are recomputed from it, so these steps must stay in this order.
  TransposeMatrix(mView->mTMatrix * mView->mDisplayRotation, mView->mViewMatrix);
  mView->SetCenter();
  mView->UpdateViewAtoms();
  DrawCrystal();
}

void CCrystal::Rotate() {
  if (mWindow == nullptr || mWindow->PlatformWindow() == nullptr) return;
  // Each step turns by the movement since the previous one, not since the start, so last has to be
  // updated on every move.
  platform::Point last = platform::GetMouse(*mWindow->PlatformWindow());
  TrackMouseMoves(mWindow, [&](platform::Point mouse) {
    // Window v grows downwards, as the rotation step expects.
    mView->Rotate(mouse.h - last.h, mouse.v - last.v, platform::ShiftKeyDown());
    last = mouse;
    DrawCrystal();
  });
}

void CCrystal::ChangeMagnification(float factor) {
  // Refuses zero, negative, infinite and not-a-number factors, as the reciprocal is used below.
  if (!(factor > 0) || !std::isfinite(factor)) return;
  // The model takes the reciprocal: a factor of 0.5 doubles the picture.
  mView->ChangeMagnification(1.0f / factor);
  if (selection != nullptr) {
    // The picture scales about the middle of its block of cells (the view's centre moved by the
    // pan; screen y up): the selection's centre moves away from that point by the same factor.
    const float k = 1.0f / factor;
    const float ch = float(mViewRect.left) + float(mView->mViewWidth / 2) + mView->mPanX;
    // The pan is subtracted because it counts upwards while window v grows downwards.
    const float cv = float(mViewRect.top + mView->mViewHeight) - float(mView->mViewHeight / 2) - mView->mPanY;
    const platform::Rect& r = selection->SelectionRect();
    const float sh = float(r.left + r.right) / 2, sv = float(r.top + r.bottom) / 2;
    // With k = 2, a view centre at 100 and a selection centre at 130, the shift is 30 × 1 = 30.
    // The selection moves to 160, twice as far from the centre as before.
    selection->Zoom(k, numeric::near((sh - ch) * (k - 1)), numeric::near((sv - cv) * (k - 1)));
  }
  DrawCrystal();
}

void CCrystal::SetMagnification(float magnification) {
  mView->SetMagnification(magnification);
  DrawCrystal();
}

float CCrystal::Magnification() const { return mView->mMagnification; }

float CCrystal::Scale() const { return mView->mAngstromPerPixel; }

void CCrystal::PanView(const platform::Point& start) {
  platform::Point last = start;
  TrackMouseMoves(mWindow, [&](platform::Point mouse) {
    const int dh = mouse.h - last.h, dy = last.v - mouse.v;  // screen y is up
    last = mouse;
    // Skips the redraw when the mouse has not moved.
    if (dh == 0 && dy == 0) return;
    mView->PanBy(dh, dy);
    // The selection lives in window coordinates, so the sign is turned back: a move from v = 50 to
    // 40 gives dy = 10 for the model and −10 here.
    if (selection != nullptr) selection->Pan(dh, -dy);
    DrawCrystal();
  });
}

void CCrystal::SizeAtoms(bool smaller) {
  atomSizeFactor = smaller ? atomSizeFactor / 1.1f : atomSizeFactor * 1.1f;
  // The model gets the factor before its screen atoms are recomputed; DrawCrystal then finds the
  // two equal and does not repeat the work.
  mView->mAtomSizeFactor = atomSizeFactor;
  mView->UpdateViewAtoms();
  DrawCrystal();
}

void CCrystal::Inquire(const platform::Point& p) { mView->Inquire(p); }

void CCrystal::MeasureDistance(const platform::Point& p) { mView->MeasureDistance(p); }

void CCrystal::MeasureAngle(const platform::Point& p) { mView->MeasureAngle(p); }

// ---------------------------------------------------------------------------------------------
// Atoms to refine

int CCrystal::PickAt(const platform::Point& p) const {
  const int x = p.h - mViewRect.left;
  // Screen atoms count y upwards from the pane's bottom. With top 10 and height 300, a click at v
  // = 60 gives 300 + 10 − 60 = 250.
  const int y = mView->mViewHeight + mViewRect.top - p.v;
  return PickViewAtom(ViewAtoms(), x, y);
}

bool CCrystal::InsideRect(const SAtom& view, const platform::Rect& r) const {
  const int h = mViewRect.left + view.screenH;
  // The inverse of PickAt's conversion: a screenV of 250 gives 10 + 300 − 250 = 60.
  const int v = mViewRect.top + mView->mViewHeight - view.screenV;
  // Right and bottom edges are excluded, so an atom on the border of two adjoining rectangles
  // belongs to just one.
  return h >= r.left && h < r.right && v >= r.top && v < r.bottom;
}

void CCrystal::AddAtomToBeRefined(const platform::Point& p) {
  const int picked = PickAt(p);
  if (picked < 0) return;
  // PickAt gives a position among the screen atoms; the marks need the index of the model atom
  // behind it.
  const int index = ViewAtoms()[std::size_t(picked)].atomIndex;
  // The model's count can be smaller than the list the screen atoms were built from, as after
  // RedisplayShiftedAtoms in the symmetry view.
  if (index < 0 || std::size_t(index) >= Atoms().size()) return;
  if (!IsActiveElement(Atoms()[std::size_t(index)].atomicNumber)) {
    PutMessage("Atom type is not an active element");
    return;
  }
  MarkAtomEverywhere(Atoms(), ViewAtoms(), index, 1, 0);
  selectionChanged = true;
  DrawCrystal();
}

void CCrystal::RemoveAtomToBeRefined(const platform::Point& p) {
  const int picked = PickAt(p);
  if (picked < 0) return;
  MarkAtomEverywhere(Atoms(), ViewAtoms(), ViewAtoms()[std::size_t(picked)].atomIndex, 3, -1);
  DrawCrystal();
}

void CCrystal::AddAtomsToBeRefined(const platform::Rect& r) {
  // Passes 0 as the group, where grouped choices pass nextGroup. A result of 0 means nothing was
  // chosen, so neither the change flag nor the picture needs an update.
  if (ChooseAtoms(Atoms(), ViewAtoms(), 0, [this, &r](const SAtom& v) { return InsideRect(v, r); }) == 0) return;
  selectionChanged = true;
  DrawCrystal();
}

void CCrystal::AddGroupedAtomsToBeRefined(const platform::Rect& r) {
  if (ChooseAtoms(Atoms(), ViewAtoms(), nextGroup, [this, &r](const SAtom& v) { return InsideRect(v, r); }) == 0)
    return;
  // Moves on only after a successful choice, so an empty rectangle uses up no group number.
  ++nextGroup;
  selectionChanged = true;
  DrawCrystal();
}

void CCrystal::AddAtomsToBeRefined(float top, float left, float bottom, float right) {
  const std::span<TAtom> atoms = Atoms();
  const auto inside = [&](const SAtom& v) {
    // The index is checked before it is used. The area test reads the model atom, not the screen
    // position, so every screen atom of one model atom gets the same answer.
    return v.atomIndex >= 0 && std::size_t(v.atomIndex) < atoms.size() &&
           InFractionArea(atoms[std::size_t(v.atomIndex)], top, left, bottom, right);
  };
  if (ChooseAtoms(atoms, ViewAtoms(), 0, inside) == 0) return;
  selectionChanged = true;
  DrawCrystal();
}

void CCrystal::DeselectAllAtomsToBeRefined() {
  ClearMarks(Atoms(), ViewAtoms());
  // Numbering restarts because no marked group is left, and the global list goes as well since it
  // described the cleared marks.
  nextGroup = 1;
  gRefinementList.clear();
  selectionChanged = false;
  DrawCrystal();
}

void CCrystal::CreateRefinementList(std::vector<TRefinementStep>& list) {
  // The leading :: is needed: the unqualified name would find this member function.
  list = ::CreateRefinementList(Atoms(), ViewAtoms(), nextGroup, groupOverlappingAtoms, a, b);
}

void CCrystal::UseRefinementList(const std::vector<TRefinementStep>& list) {
  // The returned number becomes the next group, so groups made later continue after those in the
  // list.
  nextGroup = ::UseRefinementList(Atoms(), ViewAtoms(), list);
}

void CCrystal::RedisplayShiftedAtoms() {
  std::vector<TAtom> moved = SpecimenAtoms();
  // The marks stay with the atoms of the same index.
  const std::span<TAtom> shown = Atoms();
  // Does nothing in the symmetry view, where the model's indices count independent atoms and not
  // those of the full cell.
  for (std::size_t i = 0; !mSymmetryView && i < moved.size() && i < shown.size(); ++i) {
    moved[i].refineState = shown[i].refineState;
    moved[i].refineGroup = shown[i].refineGroup;
    moved[i].refineFlags = shown[i].refineFlags;
  }
  // Copied before mGeneratedAtoms is replaced below, which leaves the span shown pointing at
  // storage no longer valid.
  const std::vector<TAtom> kept(shown.begin(), shown.end());
  const std::int32_t count = std::int32_t(moved.size());
  mView->mGeneratedAtoms = std::move(moved);
  mView->mNumCellAtoms = mView->mNumAtoms = count;
  // Unlike ShowAtoms, this keeps the current number of cells, zone and magnification, so the
  // picture does not jump.
  if (mView->CreateView(mView->mCellsU, mView->mCellsV, mView->mCellsW)) mView->CreateUnitCellViewAtoms();
  // Must come before the basis is put back, so that the moved full cell is what gets drawn.
  DrawCrystal();
  if (mSymmetryView) {
    // The view shows the whole moved cell while the model keeps the refinement basis in the first
    // slots.
    std::vector<TAtom> basis = gBasis.empty() ? kept : gBasis;
    // gBasis dates from the switch to the symmetry view, so marks made since then are taken from
    // the atoms kept above.
    for (std::size_t i = 0; i < basis.size() && i < kept.size(); ++i) {
      basis[i].refineState = kept[i].refineState;
      basis[i].refineGroup = kept[i].refineGroup;
      basis[i].refineFlags = kept[i].refineFlags;
    }
    // Grows the vector only when the basis would not fit, since the copy below does not extend it.
    if (mView->mGeneratedAtoms.size() < basis.size()) mView->mGeneratedAtoms.resize(basis.size());
    std::copy(basis.begin(), basis.end(), mView->mGeneratedAtoms.begin());
    // Atoms() now ends with the basis; any cell atoms behind it stay in the vector but are no
    // longer counted.
    mView->mNumCellAtoms = mView->mNumAtoms = std::int32_t(basis.size());
  }
}
