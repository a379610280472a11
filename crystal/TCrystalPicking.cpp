// What a crystal view does with the mouse: which atom lies under a point, the magnifier and the
// wheel, and the read-outs that name an atom, measure a distance or an angle, and ring every
// displayed copy of an atom.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/UserMessages.h"
#include "crystal/CrystalUserHooks.h"
#include "crystal/ElementData.h"
#include "crystal/TCrystal.h"
#include "numeric/Rounding.h"
#include "numeric/TextCodes.h"
#include "platform/NumberText.h"

namespace {

// The squared pick radius of an atom is never below this (about 3.16 pixels).
constexpr std::int64_t kMinPickRadiusSquared = 10;

// The atom's name: its element and label suffix.
void PickedAtomName(const SAtom& atom, char name[16]) {
  char text[300];
  EncodeAtomName(text, atom.symbol ? atom.symbol : "", static_cast<unsigned short>(atom.labelSuffix));
  // Cut to the 15 characters the name holds.
  const std::size_t length = std::min<std::size_t>(std::strlen(text), 15);
  std::memcpy(name, text, length);
  name[length] = '\0';
}

// Index of the front-most screen atom under the window point, -1 for none.
long PickScreenAtom(const TCrystal& c, const platform::Point& p, bool withFloor) {
  // The point goes into the atoms' own pixel frame, which starts at the lower left corner of the
  // view with v upwards. With left 10, top 20 and height 500, the window point (110, 70) becomes h
  // = 100, v = 450.
  const std::int64_t h = std::int64_t{p.h} - c.mViewRect.left;
  const std::int64_t v = std::int64_t{c.mViewHeight} - (std::int64_t{p.v} - c.mViewRect.top);
  const long n = static_cast<long>(
      std::min(static_cast<std::size_t>(std::max(c.mNumScreenAtoms, 0)), c.mScreenAtoms.size()));
  // Backwards, because SortScreenAtoms puts the greatest depth last; the first hit is therefore
  // the front-most atom.
  for (long i = n - 1; i >= 0; --i) {
    const SAtom& s = c.mScreenAtoms[static_cast<std::size_t>(i)];
    const std::int64_t dh = h - s.screenH, dv = v - s.screenV;
    const std::int64_t r2 = std::int64_t{s.pixelRadius} * s.pixelRadius;
    // The comparison is strict, so without the floor an atom of radius 0 is never hit. For radius
    // 2 the floor raises the square from 4 to 10: a click 3 pixels off hits with it (9 < 10) and
    // misses without it.
    if (dh * dh + dv * dv < (withFloor ? std::max(r2, kMinPickRadiusSquared) : r2)) return i;
  }
  return -1;
}

// The window point of a screen atom's centre.
platform::Point ScreenAtomCentre(const TCrystal& c, const SAtom& s) {
  return {c.mViewRect.left + s.screenH, c.mViewRect.top + c.mViewHeight - s.screenV};
}

}  // namespace

bool TCrystal::InObject(const platform::Point& p) const { return PickScreenAtom(*this, p, true) >= 0; }

// On a hit p is moved to the atom's centre, on a miss it stays as it was. The caller gets a copy,
// which outlives a refill or a new sort of the screen atoms; out may be null.
bool TCrystal::FindAtom(platform::Point& p, SAtom* out) const {
  const long i = PickScreenAtom(*this, p, true);
  if (i < 0) return false;
  const SAtom& s = mScreenAtoms[static_cast<std::size_t>(i)];
  if (out) *out = s;
  p = ScreenAtomCentre(*this, s);
  return true;
}

// Unlike FindAtom it picks without the floor, so a tiny atom must be hit within its own radius,
// and it returns a pointer into mScreenAtoms. CreateView swaps that array and SortScreenAtoms
// reorders it, so the pointer must not be kept across either.
SAtom* TCrystal::GetAtom(platform::Point& p) {
  const long i = PickScreenAtom(*this, p, false);
  if (i < 0) return nullptr;
  SAtom& s = mScreenAtoms[static_cast<std::size_t>(i)];
  p = ScreenAtomCentre(*this, s);
  return &s;
}

bool TCrystal::DoMouseDown(const platform::Point& p, ToolType tool, bool doubleClick) {
  (void)p;
  if (tool == kPointerTool) return doubleClick && OpenCrystalWindow(*this);
  if (tool != kMagnifyingGlassTool) return false;
  if (doubleClick) {
    SetMagnification(1.0f);
    return true;
  }
  const bool shift = CrystalShiftKeyDown(), option = CrystalOptionKeyDown();
  // Option turns a step round: 1/1.1 undoes the plain 1.1, and 0.5 with shift undoes the 2.0 of
  // shift alone.
  float factor = 1.1f;
  if (option && shift)
    factor = 0.5f;
  else if (option)
    factor = 1.0f / 1.1f;
  else if (shift)
    factor = 2.0f;
  ChangeMagnification(factor);
  return true;
}

bool TCrystal::DoWheelEvent(const platform::Point& p, long delta) {
  (void)p;
  // A large backward step would give a factor of 0 or below; one event at most halves or
  // doubles.
  const double factor = std::clamp(static_cast<double>(delta) / 480.0 + 1.0, 0.5, 2.0);
  // A delta of 120 gives 1.25 and -120 gives 0.75; the limits take hold at 480 and -240.
  ChangeMagnification(static_cast<float>(factor));
  return true;
}

void TCrystal::HiliteAtom(const TAtom& atom, platform::Point p) const {
  // The radius in pixels before the user's size factor: 1.2 at 0.05 per pixel is 24, and a size
  // factor of 0.5 makes it 12. The ring is drawn 2 pixels wider than that, so that it lies around
  // the atom.
  float r = atom.radius / mAngstromPerPixel;
  if (r <= 0 && atom.atomicNumber >= 1 && atom.atomicNumber <= kNumElements)
    r = gCovRad[atom.atomicNumber - 1] / mAngstromPerPixel;
  if (!(r > 0)) r = 0;
  const std::int32_t radius =
      static_cast<std::int32_t>(numeric::near(std::min(r * mAtomSizeFactor, 1.0e6f)));
  TCrystalMark mark;
  mark.kind = TCrystalMark::Kind::kRing;
  mark.a = p;
  mark.radius = radius + 2;
  mark.color = platform::RGBColor{56000, 6000, 1500};
  mark.clip = platform::MakeRect(mViewRect.left + 1, mViewRect.top + 1, mViewRect.right - 1,
                                 mViewRect.bottom - 1);
  DrawCrystalMark(*this, mark);
}

// Turns a position in cells into pixels and rings it there. The fourth column already holds
// pixels, so it is added after scaling. The atom's own position is not read but overwritten, so
// ShowSelectedAtom can pass the same atom each time.
void TCrystal::SelectThisAtom(float x, float y, float z, float spare, float scale,
                              TAtom* atom) const {
  (void)spare;
  if (!atom) return;
  const auto& m = mViewMatrix.m;
  const float X = (m[0][0] * x + m[0][1] * y + m[0][2] * z) * scale + m[0][3];
  const float Y = (m[1][0] * x + m[1][1] * y + m[1][2] * z) * scale + m[1][3];
  const float Z = (m[2][0] * x + m[2][1] * y + m[2][2] * z) * scale + m[2][3];
  atom->x = X;
  atom->y = Y;
  atom->z = Z;
  const auto clamp = [](float value) {
    return static_cast<std::int32_t>(numeric::near(std::clamp(value, -1.0e8f, 1.0e8f)));
  };
  HiliteAtom(*atom, platform::Point{mViewRect.left + clamp(X),
                                    mViewRect.top + mViewHeight - clamp(Y)});
}

void TCrystal::Inquire(const platform::Point& p) {
  SAtom atom;
  platform::Point centre = p;
  if (!FindAtom(centre, &atom)) return;
  RedrawCrystal(*this);
  HiliteAtom(atom, centre);
  char name[16];
  PickedAtomName(atom, name);
  // A view position is the 3x3 block of the matrix times the position in cells, so inverting that
  // block gives the cells back. The fourth column holds pixel offsets, which viewX to viewZ do not
  // contain, and is cleared.
  TMatrix rotation = mViewMatrix;
  for (int i = 0; i < 3; ++i) rotation.m[i][3] = rotation.m[3][i] = 0;
  rotation.m[3][3] = 1;
  TMatrix inverse;
  InvertMatrix(rotation, inverse);
  const TVector position = inverse * TVector(atom.viewX, atom.viewY, atom.viewZ, 0);
  char text[160];
  platform::FormatInto(text, sizeof text, "%s: at (%.3f,%.3f,%.3f)", name, static_cast<double>(position.x),
                       static_cast<double>(position.y), static_cast<double>(position.z));
  WriteStatus(text);
}

namespace {

void DrawMeasureCross(const TCrystal& c, platform::Point at) {
  TCrystalMark mark;
  mark.kind = TCrystalMark::Kind::kCross;
  mark.a = at;
  mark.clip = c.mViewRect;
  DrawCrystalMark(c, mark);
}

void DrawMeasureLine(const TCrystal& c, platform::Point from, platform::Point to) {
  TCrystalMark mark;
  mark.kind = TCrystalMark::Kind::kLine;
  mark.a = from;
  mark.b = to;
  mark.clip = c.mViewRect;
  DrawCrystalMark(c, mark);
}

// (dx, dy, dz) of the rotated positions, second minus first.
TVector ViewDifference(const SAtom& first, const SAtom& second) {
  // These are positions before scaling, pan and perspective, so lengths and angles taken from them
  // do not depend on the magnification.
  return TVector(second.viewX - first.viewX, second.viewY - first.viewY,
                 second.viewZ - first.viewZ, 0);
}

}  // namespace

// Two clicks make a measurement; mMeasureCount is 1 while the first atom waits for the second. A
// miss beeps and keeps that state, so the user can try again. MeasureAngle uses the same picked
// atoms and mMeasureLine but a counter of its own.
void TCrystal::MeasureDistance(const platform::Point& p) {
  SAtom atom;
  platform::Point centre = p;
  if (!FindAtom(centre, &atom)) {
    CrystalBeep();
    return;
  }
  DrawMeasureCross(*this, centre);
  if (mMeasureCount != 1) {
    mPickedAtom1 = atom;
    mMeasureCount = 1;
    mMeasureLine[0] = centre;
    return;
  }
  mPickedAtom2 = atom;
  mMeasureCount = 0;
  mMeasureLine[1] = centre;
  DrawMeasureLine(*this, mMeasureLine[0], mMeasureLine[1]);
  const TVector d = ViewDifference(mPickedAtom1, mPickedAtom2);
  // For d = (3, 0, 4) the real distance is 5.00 and the projected one, which leaves out the depth,
  // is 3.00.
  const float real = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  const float projected = std::sqrt(d.x * d.x + d.y * d.y);
  char first[16], second[16], text[200];
  PickedAtomName(mPickedAtom1, first);
  PickedAtomName(mPickedAtom2, second);
  platform::FormatInto(text, sizeof text, "Dist. between %s' and '%s' :Real: %.2f\u00c5,  Proj : %.2f\u00c5", first,
                       second, static_cast<double>(real), static_cast<double>(projected));
  WriteStatus(text);
}

// Three clicks are needed: an end, the vertex, the other end. mAngleCount holds the number of
// atoms already picked, and any value other than 1 or 2 starts afresh.
void TCrystal::MeasureAngle(const platform::Point& p) {
  SAtom atom;
  platform::Point centre = p;
  if (!FindAtom(centre, &atom)) {
    CrystalBeep();
    return;
  }
  // Tested before anything is drawn or stored, so a refused click leaves the measurement where it
  // was; a zero arm would make the cosine below 0 divided by 0.
  if (mAngleCount == 1 || mAngleCount == 2) {
    // An arm of length 0 (the same atom picked for the vertex and an end) has no angle.
    const TVector arm = ViewDifference(mAngleCount == 1 ? mPickedAtom1 : mPickedAtom2, atom);
    if (arm.x == 0 && arm.y == 0 && arm.z == 0) {
      CrystalBeep();
      return;
    }
  }
  DrawMeasureCross(*this, centre);
  if (mAngleCount != 1 && mAngleCount != 2) {
    mPickedAtom1 = atom;
    mAngleCount = 1;
    mMeasureLine[0] = centre;
    return;
  }
  if (mAngleCount == 1) {
    mPickedAtom2 = atom;
    mAngleCount = 2;
    mMeasureLine[1] = centre;
    DrawMeasureLine(*this, mMeasureLine[0], mMeasureLine[1]);
    return;
  }
  DrawMeasureLine(*this, mMeasureLine[1], centre);
  mAngleCount = 0;
  const TVector d1 = ViewDifference(mPickedAtom2, mPickedAtom1);
  const TVector d2 = ViewDifference(mPickedAtom2, atom);
  const float cosine = (d1.x * d2.x + d1.y * d2.y + d1.z * d2.z) / (d1.length() * d2.length());
  // Rounding can push the cosine just past 1 for arms in line, and acos would then return
  // not-a-number.
  const float degrees = std::acos(std::clamp(cosine, -1.0f, 1.0f)) * 180.0f / 3.1415926f;  // π to 7 decimals, as the read-out has it
  char text[80];
  platform::FormatInto(text, sizeof text, "Measured Angle:  %.2f Deg.", static_cast<double>(degrees));
  WriteStatus(text);
}

// Rings the atom in each cell of the block and its images on the far faces. For an atom at (0, 0,
// 0.5) in a block of 2 x 1 x 1 cells, the first cell has zeros = 3 and gives four rings; the
// second has x = 1 and zeros = 2 and gives two.
void TCrystal::ShowSelectedAtom(const TAtom* selected) {
  if (!selected) return;
  TAtom ring;
  ring.color = selected->color;
  ring.radius = selected->radius;
  const float scale = 1.0f / mAngstromPerPixel;
  const float far[3] = {static_cast<float>(mCellsU), static_cast<float>(mCellsV),
                        static_cast<float>(mCellsW)};
  bool redrawn = false;
  for (int i = 0; i < mCellsW; ++i)
    for (int j = 0; j < mCellsV; ++j)
      for (int k = 0; k < mCellsU; ++k) {
        float f[3] = {k + selected->x, j + selected->y, i + selected->z};
        int zeros = 0;
        for (int a = 0; a < 3; ++a) {
          if (std::fabs(f[a]) < 1e-4f) f[a] = 0;
          if (f[a] == 0) zeros |= 1 << a;
        }
        if (!redrawn) {
          RedrawCrystal(*this);
          redrawn = true;
        }
        // The position itself, then every combination of its zero components moved to the far
        // face of the block.
        for (int subset = 0; subset < 8; ++subset) {
          if ((subset & ~zeros) != 0) continue;
          float q[3];
          for (int a = 0; a < 3; ++a) q[a] = (subset >> a) & 1 ? far[a] : f[a];
          SelectThisAtom(q[0], q[1], q[2], 0, scale, &ring);
        }
      }
}

void TCrystal::Draw(platform::TPort& port, bool redraw) {
  (void)redraw;
  DrawCrystalPicture(*this, port);
}

// dy counts upwards. The centre serves the cross-section view and the fourth column the cell view,
// while mPanX and mPanY let SetCenter include the shift whenever it computes the offsets anew.
void TCrystal::PanBy(int dh, int dy) {
  if (dh == 0 && dy == 0) return;
  mCenterH = static_cast<std::int16_t>(mCenterH + dh);
  mCenterV = static_cast<std::int16_t>(mCenterV + dy);
  mPanX += static_cast<float>(dh);
  mPanY += static_cast<float>(dy);
  mViewMatrix.m[0][3] += static_cast<float>(dh);
  mViewMatrix.m[1][3] += static_cast<float>(dy);
  UpdateViewAtoms();
}

void TCrystal::Rotate() {
  TrackCrystalDrag(*this, std::nullopt, [this](platform::Point from, platform::Point to) {
    // Window v grows downwards, as the rotation step expects.
    RotateStep(to.h - from.h, to.v - from.v, CrystalShiftKeyDown());
    RedrawCrystalDrag(*this, true);
  });
}

void TCrystal::PanView(const platform::Point& start) {
  TrackCrystalDrag(*this, start, [this](platform::Point from, platform::Point to) {
    const int dh = to.h - from.h, dy = from.v - to.v;  // screen y is up
    if (dh == 0 && dy == 0) return;
    PanBy(dh, dy);
    RedrawCrystalDrag(*this, false);
  });
}

// Positions stay as they are, since Project applies this factor to the radius alone;
// UpdateViewAtoms also renews the pixel radii that picking uses.
void TCrystal::SizeAtoms(bool smaller) {
  mAtomSizeFactor = static_cast<float>(smaller ? mAtomSizeFactor / 1.1 : mAtomSizeFactor * 1.1);
  UpdateViewAtoms();
  RedrawCrystal(*this);
}

void TCrystal::DisplayAtomsInUnitCell() { OpenCrystalDialog(*this, TCrystalDialog::kAtomsInUnitCell); }

void TCrystal::DisplaySymmetryOperators() {
  OpenCrystalDialog(*this, TCrystalDialog::kSymmetryOperators);
}

void TCrystal::DisplayBasis() { OpenCrystalDialog(*this, TCrystalDialog::kBasis); }
