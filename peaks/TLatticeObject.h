#pragma once
// The lattice the user lays over an image or a graph (type 'latt'): a grid of two families of
// lines clipped to the image, a red U and a blue V handle vector from the handle origin, and green
// handles that the user drags. On a graph window it is a row of vertical lines at equal spacing
// along x. The handle vectors span `uSteps` and `vSteps` lattice steps: u = uHandle / uSteps
// (uHandle itself when uSteps is 0, the lattice then having no period along u), the same for v,
// and the origin is the handle origin.
//
// Points handed to the mouse and hit functions are image pixels on image windows and window
// pixels on graph windows. Drawing, the drag and the parameter dialog go through the peak
// window sinks, so the model carries no window code.

#include "app/TObject.h"
#include "peaks/TLattice.h"

#include <memory>
#include <string>
#include <vector>

class TImage;

// One drawn piece of a lattice, in the window's drawing coordinates.
struct TLatticeStroke {
  platform::Point from, to;
  platform::RGBColor colour;
};
struct TLatticeFigure {
  std::vector<TLatticeStroke> strokes;  // grid lines, then the handle vectors with their barbs
  std::vector<platform::Point> handles; // centres of the 6 × 6 green squares
};

// The visible ranges of a graph window.
struct TGraphRange {
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

class TLatticeObject : public TObject {
public:
  static constexpr platform::FourCharCode kLatticeType = platform::FourChar("latt");

  // Everything 0, one step each way, info text "Lattice".
  TLatticeObject();
  // The lattice with handle vectors of its step counts (one step when a count is below 1).
  explicit TLatticeObject(const TLattice& lattice);
  TLatticeObject* Copy() const override;

  // The lattice placed by a click at p on an image of width × height pixels: each vector points
  // towards the farther image edge and spans an eighth of the distance to it (16-bit integer
  // divisions). Selected.
  static std::unique_ptr<TLatticeObject> PlaceOnImage(platform::Point p, long width, long height);
  // The one-dimensional lattice placed at graph x on a graph whose visible range is given.
  static std::unique_ptr<TLatticeObject> PlaceOnGraph(float graphX, const TGraphRange& range);

  void Draw(platform::TPort& port, bool redraw) override;
  // Moves the handle origin (the origin follows when the drag ends).
  void Shift(int dh, int dv) override;
  bool InObject(const platform::Point& p) const override { return InLattice(p); }
  // Whether p lies on the U tip, V tip or origin handle (squares −6 … +6 about each); the one
  // hit goes to grabbedHandle (0 origin, 1 U tip, 2 V tip).
  bool InHandles(const platform::Point& p) const override;
  // Unselected: selects when p is on the lattice. Selected: p off the lattice deselects; on it,
  // Option changes the step counts, otherwise the handle under p is dragged.
  void DoMouseDown(const platform::Point& p) override;
  // Other tools than the pointer are consumed without effect; a double click opens the dialog.
  bool DoMouseDown(const platform::Point& p, ToolType tool, bool doubleClick) override;
  bool DoMouseRightClick(const platform::Point& p, ToolType tool) override;
  bool IsEditable() const override { return true; }
  void Edit() override { EditLatticeParameters(); }
  // The window's image (a graph's data image) becomes the lattice's.
  void SetWindow(TObjectWindow* window) override;
  // "Lattice: \nU=… V=… \nGa=… Deg" in the unit of the image's calibration.
  std::string GetObjectInfoText() const override;

  // Whether p lies within 4 pixels of a grid line (or on a handle).
  bool InLattice(const platform::Point& p) const;
  // Option-click at p: one more step on the tip hit (Shift: one fewer, not below 1 while the
  // other count is 0, else not below 0); the vectors follow, the handles stay.
  void EditLattice(const platform::Point& p, bool shift);
  // The parameter dialog through the sinks; the window redraws whatever the outcome. False
  // when cancelled or when no dialog can be shown.
  bool EditLatticeParameters();
  // u, v and the origin from the handle vectors, the step counts and the handle origin.
  void DeriveVectors();
  // After a refinement wrote origin, u and v: the handles follow (uSteps·u, vSteps·v, origin).
  void HandlesFromVectors();
  // The drag of the grabbed handle by (dx, dy): the U or V tip moves, or the whole handle origin.
  void MoveGrabbedHandle(float dx, float dy);

  // What Draw draws on an image of width × height pixels (image pixels), with or without the
  // handles. Each family of lines stops after diagonal / spacing + 1 lines; lines of parallel
  // vectors are not drawn.
  TLatticeFigure ImageFigure(long width, long height, bool withHandles) const;
  // Where grid line `index` of a family (0: lines along v through origin + i·u; 1: lines along u
  // through origin + j·v) meets the top, bottom, left or right border of a width × height image.
  bool InterceptY0(long width, long height, int index, platform::Point* out, int family) const;
  bool InterceptYH(long width, long height, int index, platform::Point* out, int family) const;
  bool InterceptX0(long width, long height, int index, platform::Point* out, int family) const;
  bool InterceptXH(long width, long height, int index, platform::Point* out, int family) const;

  bool OnGraph() const;

  TLattice mLattice;                  // origin, u, v and the step counts
  float mHandleOriginX = 0, mHandleOriginY = 0;
  float mUHandleX = 0, mUHandleY = 0;
  float mVHandleX = 0, mVHandleY = 0;
  mutable short mGrabbedHandle = 0;
  TImage* mImage = nullptr;  // bounds the grid and calibrates the info text; not owned

private:
  // The line's point and direction of a family, zero vectors replaced by perpendiculars.
  void LineOf(int index, int family, float& px, float& py, float& dx, float& dy) const;
  TLatticeFigure GraphFigure(bool withHandles);
  std::vector<platform::Point> HandleCentres() const;
};

// The window's overlay as a lattice; null when it is none.
TLatticeObject* AsLattice(TObject* object);

// The info text of a lattice with the calibration (scale and unit 0 … 5); empty for other units.
std::string LatticeInfoText(const TLattice& lattice, float scale, int unit);
