#pragma once
// A compact view of a specimen's repeating cell drawn into one rectangle (pane) of a window: the
// cell's edges, its atoms as flat discs or shaded balls and the origin axes, projected along a
// zone axis (down c at first) and fitted into 80 % of the pane. Dialogs draw their own marks over
// it (the STEM dialogs their scan frame) at the points VectorToPoint gives.
//
// The view keeps its own copy of the specimen's cell and atoms, so it stays as it was made while
// the specimen changes; the projection, faces and drawing are the crystal view's own. It also
// carries the symmetry of the cell (the crystal's operators in the specimen frame and the
// symmetry-independent atoms) and the marks of the atoms chosen for structure refinement.

#include <memory>
#include <span>
#include <vector>

#include "crystal/CrystalViewTypes.h"
#include "crystal/TAtom.h"
#include "numeric/TMatrix.h"
#include "numeric/TVector.h"
#include "platform/Geometry.h"
#include "specimen/RefinementState.h"

class CSelection;
class TCrystal;
class TSpecimen;
class TWindow;
namespace platform {
class TPort;
}

class CCrystal {
public:
  // A view of the specimen's cell in the window's pane (window coordinates).
  CCrystal(TWindow* window, const platform::Rect& pane, TSpecimen* specimen);
  virtual ~CCrystal();
  CCrystal(const CCrystal&) = delete;
  CCrystal& operator=(const CCrystal&) = delete;

  // Draws the whole view into the window's port, clipped to the pane (nothing without a window).
  void DrawCrystal();
  // The view along a new zone axis [u v w] of the cell, at magnification 1, then drawn.
  void DrawCrystal(const TVector& zone);
  // Orients the zone out of the screen and fits the cell into the pane.
  void SetTransformationMatrix(const TVector& zone);
  // The window point of a fractional position of the cell.
  platform::Point VectorToPoint(const TVector& fractional) const;
  // The view's crystal copy, for drawing and picking.
  TCrystal& View() const { return *mView; }

  // --- Symmetry ------------------------------------------------------------------------------
  // The operators of space group n in the frame of the specimen cell (rows of specimenCell: the
  // specimen edges in the crystal lattice), then the independent atoms. With more than one
  // operator they also become gSymOps. False, after a message, with nothing changed, when the
  // group, its table record or the cell matrix is unusable.
  bool SetSymmops(short spaceGroup, bool alternativeSetting, const TMatrix& specimenCell);
  // The same with the crystal's own operators given.
  bool SetSymmops(std::span<const TMatrix> crystalOperators, const TMatrix& specimenCell);
  // On: the independent atoms are shown and become the refinement basis gBasis; off: the
  // specimen's current atoms are shown and gBasis is emptied. The view returns to [0 0 1].
  void SwitchSymmetryView(bool on);
  const std::vector<TMatrix>& Operators() const { return mOperators; }
  const std::vector<TAtom>& IndependentAtoms() const { return mIndependentAtoms; }
  // The atoms shown (all cell atoms, or the independent ones in the symmetry view).
  std::span<TAtom> Atoms() const;
  // The view atoms, back to front.
  std::span<SAtom> ViewAtoms() const;
  // Writes every operator and independent atom to the report log when the symmetry view is
  // switched on.
  bool logSymmetry = false;

  // --- Rotation, zoom, pan, inquiry and measuring ----------------------------------------------
  // Turns the view by degrees about a screen axis and redraws.
  void Rotate(TypeRotAxis axis, float degrees);
  // Rotates while the mouse is dragged in the window (about z with Shift).
  void Rotate();
  // scale × factor: a factor above 1 draws the crystal smaller. An attached selection scales by
  // 1 / factor about the point the picture scales about, so it keeps covering the same atoms.
  void ChangeMagnification(float factor);
  void SetMagnification(float magnification);
  float Magnification() const;
  // Ångström per pixel.
  float Scale() const;
  // Moves the picture with the mouse while the button is held; an attached selection moves with
  // it.
  void PanView(const platform::Point& start);
  void SizeAtoms(bool smaller);
  void Inquire(const platform::Point& p);
  void MeasureDistance(const platform::Point& p);
  void MeasureAngle(const platform::Point& p);

  // --- Atoms to refine -----------------------------------------------------------------------
  // The atom under the window point, chosen alone ("Atom type is not an active element" when its
  // element is not offered for refinement).
  void AddAtomToBeRefined(const platform::Point& p);
  // The atom under the point excluded.
  void RemoveAtomToBeRefined(const platform::Point& p);
  // Every active atom shown inside the window rectangle, chosen alone or as one new user group.
  void AddAtomsToBeRefined(const platform::Rect& r);
  void AddGroupedAtomsToBeRefined(const platform::Rect& r);
  // Every active atom whose fractional x, y lies in the area (fractions top, left, bottom, right).
  void AddAtomsToBeRefined(float top, float left, float bottom, float right);
  // Clears all marks and gRefinementList.
  void DeselectAllAtomsToBeRefined();
  void CreateRefinementList(std::vector<TRefinementStep>& list);
  void UseRefinementList(const std::vector<TRefinementStep>& list);
  // Shows the specimen's current (moved) atoms; in the symmetry view the model keeps gBasis.
  void RedisplayShiftedAtoms();
  // The group overlapping atoms in projection joins when the list is made.
  bool groupOverlappingAtoms = false;
  int nextGroup = 1;
  bool selectionChanged = false;

  // The rectangle drawn over the view (not owned, null when none): every drawing of the view
  // draws it again, and zoom and pan carry it along. Its owner sets it back to null before
  // deleting it.
  CSelection* selection = nullptr;

  // Cell edges [Å] and angles [radians], copied from the specimen.
  float a = 0, b = 0, c = 0;
  float alpha = 0, beta = 0, gamma = 0;
  TVector zoneAxis{0, 0, 1, 0};
  bool showUnitCell = true;
  bool showOrigin = true;
  // Atoms as shaded three-dimensional balls instead of flat discs.
  bool shadedBalls = false;
  float atomSizeFactor = 0.5f;

protected:
  // The edges of the block's faces turned away from (visible false) or towards the viewer, and
  // the origin axes, into the port.
  virtual void DrawBox(platform::TPort& port, bool visible);
  virtual void DrawOriginAxes(platform::TPort& port);

private:
  // Shows these atoms (refinement flags 3) and rebuilds the view along [0 0 1].
  void ShowAtoms(std::vector<TAtom> atoms);
  // The specimen's cell atoms as they are now.
  std::vector<TAtom> SpecimenAtoms() const;
  bool TakeOperators(std::vector<TMatrix> operators);
  // The view atom at the window point, or -1.
  int PickAt(const platform::Point& p) const;
  bool InsideRect(const SAtom& view, const platform::Rect& r) const;
  // Follows the view's magnification and atom size to the drawn values, then draws.
  void Redraw();

  TWindow* mWindow;
  platform::Rect mViewRect;
  TSpecimen* mSpecimen;
  std::unique_ptr<TCrystal> mView;
  bool mSymmetryView = false;
  std::vector<TMatrix> mOperators;
  std::vector<TAtom> mIndependentAtoms;
};
