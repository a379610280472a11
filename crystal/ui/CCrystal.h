#pragma once
// A compact view of a specimen's repeating cell drawn into one rectangle (pane) of a window: the
// cell's edges, its atoms as flat discs or shaded balls and the origin axes, projected along a
// zone axis (down c at first) and fitted into 80 % of the pane. Dialogs draw their own marks over
// it (the STEM dialogs their scan frame) at the points VectorToPoint gives.
//
// The view keeps its own copy of the specimen's cell and atoms, so it stays as it was made while
// the specimen changes; the projection, faces and drawing are the crystal view's own.

#include <memory>

#include "numeric/TVector.h"
#include "platform/Geometry.h"

class TCrystal;
class TSpecimen;
class TWindow;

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
  // |g| [1/Å] of the reciprocal vector (h, k, l) of the cell.
  float LengthOfRecipVector(const TVector& g) const;
  // The view's crystal copy, for drawing and picking.
  TCrystal& View() const { return *mView; }

  // Cell edges [Å] and angles [radians], copied from the specimen.
  float a = 0, b = 0, c = 0;
  float alpha = 0, beta = 0, gamma = 0;
  TVector zoneAxis{0, 0, 1, 0};
  bool showUnitCell = true;
  bool showOrigin = true;
  // Atoms as shaded three-dimensional balls instead of flat discs.
  bool shadedBalls = false;
  float atomSizeFactor = 0.5f;

private:
  TWindow* mWindow;
  platform::Rect mViewRect;
  TSpecimen* mSpecimen;
  std::unique_ptr<TCrystal> mView;
};
