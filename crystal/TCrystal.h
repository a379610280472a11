#pragma once
// The crystal: unit cell with its real and reciprocal metric, space group with up to 192 symmetry
// operators, basis atoms and the atoms of one cell generated from them, atom types, bond rules,
// and the state of its two-dimensional views.
//
// Units: lengths [Å], reciprocal lengths [1/Å], cell angles in radians in memory (degrees in
// files, records and dialogs), atom positions in fractional coordinates. A symmetry operator is a
// TMatrix with the rotation in the upper-left 3x3, the fractional translation in column 3 and the
// bottom row 0 0 0 1; text i of mSymopText and matrix i of mSymops describe the same operator.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crystal/CrystalViewTypes.h"
#include "crystal/SpaceGroup.h"
#include "crystal/SymopText.h"
#include "crystal/TAtom.h"
#include "crystal/TAtomList.h"
#include "app/TListener.h"
#include "app/TObject.h"
#include "crystal/TBondList.h"
#include "crystal/TReciprocalCell.h"
#include "crystal/TUnitCell.h"
#include "numeric/TMatrix.h"
#include "numeric/TVector.h"
#include "app/ToolTypes.h"
#include "platform/Geometry.h"

struct TStructureRecord;
class TObjectWindow;
namespace platform {
class TRecordedPicture;
}

// Basis atoms found on a site equivalent to an atom already generated, in the last ApplySymmops.
extern std::int16_t gNumMultipleAtoms;
// Whether basis atoms are tested against the generated atoms; the user switches it off from the
// duplicate-site alert, and the document sets it back when it builds a crystal from its record.
extern bool gTestMultipleSite;
// The elements offered to structure refinement (SetActiveElements).
extern std::int16_t gNumActiveElements;
extern std::vector<std::int16_t> gActiveElementNumber;

// A display object placed in the simulation display window (type 'crys', never owned by an
// object list) and a listener of the simulation's command ids.
class TCrystal : public TObject, public TListener {
public:
  static constexpr platform::FourCharCode kCrystalType = platform::FourChar("crys");
  // The view's block of cells is at most this many cells, and its screen atoms at most
  // kMaxScreenAtoms; larger views are refused.
  static constexpr std::int64_t kMaxViewCells = 32767;
  static constexpr std::int64_t kMaxScreenAtoms = std::int64_t{1} << 24;

  // A 4 Å cube in space group 1 with one copper atom at the origin; no generated atoms, no view.
  TCrystal();
  // The crystal of a new document, shown on the window: the default cell in space group 225
  // (P1 when the space-group table cannot be read), atoms generated and the view built.
  explicit TCrystal(TObjectWindow* window);
  // The crystal of a document's parameter record, shown on the window (which may be null: the
  // view then measures 512 × 512 pixels). The record must have passed CheckStructureRecord;
  // counts beyond what its arrays hold are not read. Operators come from the record's texts,
  // never from the space-group table. Throws TOutOfMemory (after saying so) when the atoms do not
  // fit in memory.
  TCrystal(const TStructureRecord& record, TObjectWindow* window);
  // A deep copy, view state included; the listener part is new and the copy is on no window.
  explicit TCrystal(const TCrystal* source);
  virtual ~TCrystal();
  TCrystal(const TCrystal&) = delete;
  TCrystal& operator=(const TCrystal&) = delete;
  TCrystal* Copy() const override { return new TCrystal(this); }

  // A crystal draws nothing of its own when its window invalidates objects.
  void Invalidate() override {}

  // --- Construction and update -----------------------------------------------------------------
  // Brings every derived member in line after an edit of the cell or the basis: metric,
  // reciprocal cell, atom types, zone [0 0 1] and the view. Clears mModified. False (after a
  // message) when the view could not be rebuilt; the old view then stays.
  bool Update();
  // Operators, atoms and view for space group `number` (1..230) in the setting asked for. False,
  // with the crystal unchanged, when the group is out of range or the table cannot be read.
  bool SetSpacegroup(short number, bool alternate);
  // The last steps of every construction and reading: magnification 1, the orientation along
  // mZoneAxis, the cell view filled, the display rotation reset, modified, and the info record
  // "Crystal <title> Zone = [u,v,w]".
  void ShowNewView();

  // --- Cell metric ---------------------------------------------------------------------------
  // The cell of the six constants (mA … mGamma); what follows from it is computed there.
  TUnitCell Cell() const { return TUnitCell(mA, mB, mC, mAlpha, mBeta, mGamma); }
  // The reciprocal cell as last stored by SetReciprocalSpace (or copied from another crystal).
  TReciprocalCell ReciprocalCell() const;
  // Resets the zone axis to [0 0 1], recomputes cosines, sines and volume from the six cell
  // constants, then the reciprocal cell and the T and S matrices.
  void UpdateUnitCellParameters();
  // Reciprocal edges, angles, their sines and cosines and V* from the cell (International Tables
  // for Crystallography Vol. B, 1.1.3). An angle within 0.001° of 90° counts as 90°.
  void SetReciprocalSpace();
  // Fractional-to-Cartesian matrix T (its rows are the Cartesian a, b, c; Cartesian = Tᵀ·frac)
  // and the metric tensor S with S_ij = a_i · a_j.
  void SetTMatrix();
  void SetSMatrix();
  // Scalar products [Å²] and lengths [Å] of direct-lattice vectors [u v w].
  float RealDotProduct(const TVector& first, const TVector& second) const;
  float LengthOfRealVector(const TVector& u) const;
  // Scalar products [1/Å²] and lengths [1/Å] of reciprocal vectors [h k l], in the stored
  // reciprocal cell.
  float ReciprocalDotProduct(const TVector& first, const TVector& second) const;
  float LengthOfRecipVector(const TVector& g) const;
  // Component conversions through S: out = (S⁻¹)ᵀ g; out = Sᵀ u; out = (S⁻¹ T)ᵀ g.
  void RecipToRlVector(const TVector& g, TVector& out) const;
  void RlToRecipVector(const TVector& u, TVector& out) const;
  void RecipToCartVector(const TVector& g, TVector& out) const;
  // Shows the text on the status line.
  void WriteInfo(const char* text) const;
  // Nothing when p is set; when it is null, says "Assertion Failure in TCrystal. We ran out of
  // memory" and throws TOutOfMemory, so that the operation is refused and the program goes on.
  void Assert(const void* p) const;

  // --- Space group and operators -------------------------------------------------------------
  // Builds the operators of space group n (1..230) from its table record. False, with the
  // operators unchanged, when the table is missing ("Unable to load the SpaceGroups") or the
  // record is malformed.
  bool AssembleSpacegroup(short n);
  // Fills mSymops, mNumSymops, mSymopText, mCentrosymmetric and mHasAlternateSetting from a
  // record, multiplied out by CloseSpaceGroup in the setting mAlternateSetting asks for. A
  // malformed record is reported and leaves the operators unchanged.
  bool GenerateSpcgrp(const char* record);
  // Transforms g by mSettingMatrix P and mSettingShift s: rotation P·W·P⁻¹, translation
  // P·w + P·(W − I)·s folded into [0, 1).
  void TransformGenerator(TMatrix* g) const;
  // True when m differs (by more than 0.001 in some element) from each of the first count
  // operators.
  bool NewSymop(const TMatrix* m, long count) const;
  // True when m equals operator 0 exactly.
  bool IsIdentity(const TMatrix* m) const;

  // --- Atom generation -----------------------------------------------------------------------
  // Rebuilds mGeneratedAtoms from the basis and the operators by the cell expansion
  // (crystal/CellExpansion.h): an image is dropped on the site of an atom of the same element,
  // Debye-Waller factor and occupancy; a basis atom on the site of an atom of its element and
  // occupancy is a copy (the user is told, while gTestMultipleSite is set); atoms of one element
  // with other occupancies on one site are alternatives (disorder components) and are kept, as
  // are atoms of other elements, and the site's total occupancy is checked. Sets mNumAtoms and
  // mNumCellAtoms. False when memory runs out (the atoms are then unchanged).
  bool ApplySymmops();
  // When set, what the site checks find goes here, for the caller to report in one message,
  // instead of to the user atom by atom.
  std::vector<std::string>* mSiteFindings = nullptr;
  // True when one of the first n atoms has this symbol pointer, lies at the same site and has
  // exactly this Debye-Waller factor (and, when occupancy is given, the same occupancy).
  bool Equivalent(const TAtom* atoms, const char* symbol, float x, float y, float z,
                  float debyeWaller, long n, std::optional<float> occupancy = std::nullopt) const;
  // Two fractional positions are the same site when they differ by less than 0.1 Å along each
  // cell edge, the differences taken to the nearest lattice translation (minimum image).
  bool SameSite(float x1, float y1, float z1, float x2, float y2, float z2) const;
  // Numbers the types (distinct pairs of element and Debye-Waller factor), sorts the basis by
  // type, rebuilds mTypeZ, mTypeSymbols and mAtomTypes, and shows the kinds in the atoms palette.
  void SetAtomTypes();
  void SortAtomsByType();
  void SetActiveElements() const;

  // --- Views and projection ------------------------------------------------------------------
  // Frames: fractional; Cartesian [Å] (a along +x, b in the x-y plane); rotated [Å] (the display
  // rotation applied: x right, y up, z towards the viewer); screen [pixels] from the lower-left
  // corner of the view rectangle, y up. mViewMatrix holds transpose(T·R) (transpose(R) in the
  // cross-section view) with the centring offsets [pixels] in its translation column.

  // R := R · rotation(axis, angle [rad]); each step turns the picture by +angle about that screen
  // axis.
  void SetDisRotMatrix(TypeRotAxis axis, float angle);
  // Orients the zone axis [uvw] out of the screen, rebuilds the view matrix and fits the block.
  void SetTransformationMatrix(const TVector& zone);
  // Stores the zone, orients, refills the cell view and returns to the cell view mode.
  void SetViewingDirection(const TVector& zone);
  // Changes the fraction of the view the block may fill (and re-orients); an equal value does
  // nothing.
  void SetPercentWindowSize(float fraction);
  // The cross-section box [Å] for the zone and the cell range covering it after mapping by
  // transpose(m); the box is taken in section coordinates less the section shift (x, y).
  void SetFieldOfViewAxes(const TVector& zone, const TMatrix& m, const TVector& shift = {});
  // Fits the larger projected extent of the block into mPercentWindowSize of the view, then
  // centres.
  void SetScale();
  // Puts the block's centre at the middle of the view plus the pan, at depth 0.
  void SetCenter();
  void ResetView() { mPanX = mPanY = 0; }
  void SetMagnification(float m) override;
  // Magnifies by the factor (> 0; other factors change nothing), keeping the centre.
  void ChangeMagnification(float factor) override;
  // Moves the picture by (dh, dv) window pixels.
  void Shift(int dh, int dv) override;
  // The block's size [Å] (the cross-section box in the cross-section view).
  void GetDisplayDimensions(float& x, float& y, float& z) const;
  // The window point of a fractional position, without perspective.
  platform::Point VectorToPoint(const TVector& v) const;

  // Sizes the screen-atom array for nu × nv × nw cells and stores the counts; fills nothing.
  // False (after a message), with the view unchanged, for counts below 1, more than
  // kMaxViewCells cells, more than kMaxScreenAtoms screen atoms or no memory.
  bool CreateView(short nu, short nv, short nw);
  // The face images the block needs beyond mNumCellAtoms (the count CreateView sizes for).
  std::int32_t CalculateNumFaceAtoms() const;
  // Fills the cell view: every generated atom in every cell, atoms on the lower faces, edges and
  // corners of the block repeated on the opposite ones; sorted back to front.
  virtual void CreateUnitCellViewAtoms();
  // Fills the cell view with the first `count` generated atoms in every cell, the images on the
  // opposite faces only with faceImages; sorted back to front.
  void FillCellView(std::size_t count, bool faceImages);
  // Appends one screen atom for generated atom `index` at the block position (x, y, z)
  // [fractional], with the perspective distance [pixels] and scale [pixels/Å]; nothing when the
  // array is full. `color` is not read (the atom's own colour is used).
  void AddViewAtom(float x, float y, float z, float distance, float scale, long index,
                   float radius, const platform::RGBColor* color);
  // Reprojects every screen atom after a change of rotation, scale, pan or size (the same
  // projection as AddViewAtom, perspective included), resizes the object rectangle and sorts.
  void UpdateViewAtoms();
  // Back to front: ascending screen depth.
  void SortScreenAtoms();
  void SetUCellFaces();
  void SortFaces();
  // Radius and colour from the element tables for every atom list, then UpdateViewAtoms.
  virtual void UpdateAtomStyles();
  // One rotation step from a mouse movement of (dh, dv) pixels: 0.75° per pixel about the screen
  // y and x axes, or about z (by dh - dv) when aboutZ.
  void Rotate(int dh, int dv, bool aboutZ) override;
  // The interactive rotation: one Rotate step per mouse movement (about z while Shift is held),
  // redrawn each time, until the button is released. The info text is left as it was.
  void Rotate() override;

  // --- Zone search and cross-sections -----------------------------------------------------
  // Reciprocal vectors g = (h k l) of the zone [u v w] (hu + kv + lw = 0), two indices within
  // -10..10 and the third solved, the zone's components truncated to whole numbers.
  // The shortest non-zero one (fixed answers for [0 0 1], [1 0 0], [0 1 0]); false, after a
  // message, when none exists in the range or memory runs out (g unchanged).
  bool FindShortestGVector(const TVector& zone, TVector& g);
  // g1 the shortest and g2 the first longer-or-equal one at an angle strictly between 36.87° and
  // 90° whose index cross product with g1 points along the zone (a right-handed pair).
  // False, after a message, when there is no g1 or no such partner.
  bool FindPerpendicularGVectors(const TVector& zone, TVector& g1, TVector& g2);
  // Replaces (h k l) by the parallel real direction, scaled to the spacing 1/|g| and then
  // divided by its smallest non-zero component.
  void CalculateRealZoneFromReciprocal(TVector& vector) const;
  // Shows the slab width × height [Å] normal to the zone, as deep as the zone vector is long;
  // on failure the previous view stays (said).
  void CreateXtalXSection(const TVector& zone, float width, float height);
  // A screen-atom array for the cell range of the slab; false (said, view unchanged) above
  // kMaxSectionAtoms atoms or without memory.
  bool CreateCrossSectionViewAtoms();
  static constexpr std::int64_t kMaxSectionAtoms = 100000;

  // --- Picking, inquiry and measuring -------------------------------------------------------
  // A window point hits a screen atom when its squared pixel distance from the centre is below
  // max(pixelRadius², 10); the front-most (last sorted) atom wins.
  bool InObject(const platform::Point& p) const override;
  // On a hit, copies the atom and moves p to its centre.
  bool FindAtom(platform::Point& p, SAtom* out) const;
  // The hit atom itself with no 10-pixel floor (an atom of radius 0 is never got), or null; on a
  // hit p moves to its centre.
  SAtom* GetAtom(platform::Point& p);
  using TObject::DoMouseDown;
  // Pointer double click: a crystal window; magnifier: ×1.1, Shift ×2, Option ÷1.1, both ×0.5,
  // double click back to 1.
  bool DoMouseDown(const platform::Point& p, ToolType tool, bool doubleClick) override;
  // Magnifies by delta/480 + 1, kept within [0.5, 2] per event.
  bool DoWheelEvent(const platform::Point& p, long delta) override;
  // Rings the atom at the window point p.
  void HiliteAtom(const TAtom& atom, platform::Point p) const;
  // Rings the atom at the fractional position (x, y, z) at the scale [pixels/Å].
  void SelectThisAtom(float x, float y, float z, float spare, float scale, TAtom* atom) const;
  // Names the atom under p and its position on the status line.
  void Inquire(const platform::Point& p);
  // One click of the two-click distance and of the three-click angle measurement.
  void MeasureDistance(const platform::Point& p);
  void MeasureAngle(const platform::Point& p);
  // Rings every displayed copy of the cell atom in the block of cells.
  void ShowSelectedAtom(const TAtom* atom);

  // --- Drawing -----------------------------------------------------------------------------
  // Back cell faces, shaded balls, front faces and origin axes into the port (by the drawing the
  // windows connect); the object rectangle becomes the drawn faces' extent widened by 50 pixels.
  using TObject::Draw;
  void Draw(platform::TPort& port, bool redraw) override;
  // Moves the picture by dh pixels right and dy pixels up (one step of a pan drag).
  void PanBy(int dh, int dy);
  // Drags the picture from the window point `start` while the mouse button stays down,
  // redrawing at every movement.
  void PanView(const platform::Point& start);
  // Atoms 1.1 times smaller or larger, reprojected and redrawn.
  void SizeAtoms(bool smaller);

  // --- Operator editing ----------------------------------------------------------------------

  // The list dialogs, run modally: the generated atoms of the cell (read only), the operators
  // and the basis. The editors change copies; on OK the crystal takes them, is marked modified
  // and generates its atoms again.
  void DisplayAtomsInUnitCell();
  void DisplaySymmetryOperators();
  void DisplayBasis();

  // --- CIF ---------------------------------------------------------------------------------
  // Asks for a file ("Save As CIF File:", default "<title>.cif") and writes the crystal there as
  // CIF (CifWriter.h). 1 when written; 0 when cancelled or the writing failed (said).
  int CreateCifFile();

  // --- Bonds ---------------------------------------------------------------------------------
  // When there are no bond rules, derives them from the basis, the operators and the element
  // radii, then SortBonds.
  void CreateBonds();
  // Groups the rules by element, orders each group longest first and chooses the drawn ones.
  void SortBonds();

  // Cell and metric.
  std::int32_t mNumCellAtoms = 1;
  float mA = 4.0f, mB = 4.0f, mC = 4.0f;
  float mAlpha, mBeta, mGamma;
  float mVolume = 64.0f;
  float mCosAlpha = 0, mCosBeta = 0, mCosGamma = 0;
  float mSinAlpha = 1, mSinBeta = 1, mSinGamma = 1;
  float mRecipA = 0.25f, mRecipB = 0.25f, mRecipC = 0.25f;
  float mRecipAlpha, mRecipBeta, mRecipGamma;
  float mSinRecipAlpha = 1, mCosRecipAlpha = 0, mCosRecipBeta = 0, mSinRecipBeta = 1,
        mCosRecipGamma = 0, mSinRecipGamma = 1;
  float mRecipVolume = 1.0f / 64.0f;

  TVector mZoneAxis{0, 0, 1, 0};
  std::uint8_t mShowUnitCell = 1, mShowOrigin = 0, mShowBonds = 0;
  // The picture of the view last recorded by the drawing code (CreateCrystalPicture); none until
  // then. Copies of the crystal start without one.
  std::shared_ptr<platform::TRecordedPicture> mPicture;
  SAtom mPickedAtom1, mPickedAtom2;
  TBondList mBondList;
  std::filesystem::path mFileSpec;
  std::uint8_t mReadFromFile = 0;
  TVector mSpecimenZone{0, 0, 1, 0};
  std::int32_t mGeneratedCapacity = 0;

  // Space group.
  std::int16_t mSpaceGroup = 1;
  std::uint8_t mAlternateSetting = 0;
  std::uint8_t mHexagonalAxes = 0;
  std::uint8_t mHasAlternateSetting = 0;
  std::uint8_t mCentrosymmetric = 0;

  // View state.
  std::uint8_t mModified = 1;
  std::uint8_t mShadedAtoms = 1;
  std::uint8_t mAtomHighlight = 0;
  float mPerspectiveDistance = 0;  // [Å]; 0 for a parallel projection
  std::int32_t mViewMode = 0;      // 0 unit-cell view, 1 cross-section view
  std::array<char, 256> mTitle{};
  float mLightDirection[3] = {1, 1, 3};
  std::int16_t mCellsU = 1, mCellsV = 1, mCellsW = 1;
  std::int32_t mNumFaceAtoms = 0;
  float mPanX = 0, mPanY = 0;  // [pixels], mPanY upwards
  std::int32_t mNumScreenAtoms = 0;
  float mPercentWindowSize = 0.6f;

  // Atom types.
  std::int16_t mNumTypes = 0;
  std::vector<std::int16_t> mTypeZ;
  std::vector<std::array<char, 8>> mTypeSymbols;
  std::unique_ptr<TAtomList> mAtomTypes;

  std::int32_t mMeasureCount = 0, mAngleCount = 0, mInquireState = 0;
  platform::Point mMeasureLine[2] = {};
  float mMagnification = 1.0f;
  float mAtomSizeFactor = 0.5f;
  float mAngstromPerPixel = 0;
  std::int16_t mCenterV = 0, mCenterH = 0;
  std::array<std::int16_t, 4> mXSectionRect{};  // top, left, bottom, right
  platform::Rect mViewRect;                     // port bounds of the display window
  std::int16_t mViewWidth = 0, mViewHeight = 0;
  float mXSectionWidth = 20.0f, mXSectionHeight = 20.0f;  // [Å]
  float mXSectionThickness = 0;                           // [Å]
  float mXSectionCellRange[6] = {};  // minimum u, v, w then maximum u, v, w

  // Atoms and operators.
  std::int32_t mNumBasisAtoms = 1;
  std::int32_t mNumAtoms = 1;
  std::int16_t mNumSymops = 1;
  std::vector<std::array<char, kSymopTextSize>> mSymopText;  // kMaxSymops texts
  TVector mXSectionShift;
  std::vector<TAtom> mGeneratedAtoms;
  std::vector<TAtom> mBasisAtoms;
  std::vector<TMatrix> mSymops;  // room for kMaxSymops; entry 0 is the identity
  std::vector<SAtom>
      mScreenAtoms;  // its size is the capacity; the first mNumScreenAtoms are filled
  UCellFace mCellFaces[6] = {};
  TMatrix mViewMatrix;
  TMatrix mDisplayRotation{1.0f};
  TMatrix mTMatrix;
  TMatrix mSMatrix;
  TMatrix mSettingMatrix;
  TVector mSettingShift;

private:
  // mViewRect, mViewWidth and mViewHeight from the window's port (512 × 512 without one).
  void TakeWindowBounds(TObjectWindow* window);
  // Gives every basis atom its type number (pairs of element and B in order of first
  // appearance), sets mNumTypes and returns one atom of each type in type order.
  std::vector<TAtom> NumberAtomTypes();
  // mTypeZ and mTypeSymbols of the types.
  void SetTypeArrays(const std::vector<TAtom>& typeAtoms);
  // Screen position, depth and pixel radius of a screen atom from its stored block position,
  // with the perspective distance d [pixels] and scale k [pixels/Å].
  void Project(SAtom& atom, float d, float k) const;
  // The horizontal, vertical and depth offsets [pixels] of the current view mode.
  void ScreenOffsets(float* h, float* v, float* depth) const;
  // The generated atoms in use (at most mNumCellAtoms of them).
  std::size_t CellAtomCount() const;
  // Sends the basis atom through operator k, each coordinate folded into [0, 1).
  void ImageOf(const TAtom& atom, int k, float* x, float* y, float* z) const;
  // One rotation step without the info text; answers the new orientation T·R.
  TMatrix RotateStep(int dh, int dv, bool aboutZ);
  // Cartesian position [Å] of a fractional one, through mTMatrix.
  TVector Cartesian(float x, float y, float z) const;
};

// Free check of the structure readers: when p is null, says "Pointer == 0"; nothing else.
void Assert(const void* p);

// Snaps a coordinate within a relative 1e-4 of 0 onto 0, or of limit onto limit.
void checkBoundary(float* value, float limit);
