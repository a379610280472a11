/*
 * Shows one crystal cell under each of the 17 plane groups, lets the user compare groups and move
 * the symmetry origin, and makes images from the result. Group numbers run from 1 and index the
 * per-group arrays at group − 1. Choosing a group or picking an origin rebuilds the symmetrised
 * image from a fresh copy of the reflections and redraws the panes. Symmetrize also sets the
 * shared cell angle, so it has to run for a group before CellImage or the residual pane uses that
 * angle. The export commands start again from the reflections and the current origin, not from the
 * picture on screen.
 */
#include "cip/ui/TMotifWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "app/FieldNumber.h"
#include "app/UserMessages.h"
#include "cip/ui/TCrystalDiffractionDataTable.h"
#include "crystal/PlaneGroup.h"
#include "image/ImageServices.h"
#include "image/ImageTypes.h"
#include "image/TImage.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "app/StopRequests.h"

namespace {

using platform::FourChar;

constexpr platform::RGBColor kFrameGrey{40000, 40000, 40000};

// The cell angle of the motif images: 180 − γ*, made exact for the groups whose lattice demands it.
float MotifCellAngle(float gammaStar, int group) {
  // Only groups 1 and 2 keep the measured angle, snapped when it is within one degree: γ* = 89.4
  // gives 90.6, which becomes 90. Drawing code compares the angle with exactly 90, so the snapped
  // and fixed values must be exact.
  float angle = 180 - gammaStar;
  if (group >= 3 && group <= 12) return 90;
  if (group >= 13) return 120;
  if (std::fabs(angle - 90) < 1) angle = 90;
  if (std::fabs(angle - 120) < 1) angle = 120;
  return angle;
}

// A footprint w × h laid into a pane: the size of a parallelogram image of the angle.
platform::Rect LayOut(const platform::Rect& pane, float w, float h, float angle) {
  // A leaning cell needs a box wider than its a edge and lower than its b edge. For w = h = 100 at
  // 120°, the acute angle is 60° and the box is 150 × 87; in a 300 × 300 pane the scale is
  // min(3.45, 2) = 2, giving a centred 300 × 174 rectangle.
  float fw = w, fh = h;
  if (angle != 90) {
    const double a = (angle > 90 ? 180 - angle : angle) * std::numbers::pi / 180;
    fw = float(numeric::near(float(w + h * std::cos(a))));
    fh = float(numeric::near(float(h * std::sin(a))));
  }
  // The negated tests catch NaN as well as zero, so the divisions below never see an empty
  // footprint; the whole pane is used instead.
  if (!(fw > 0) || !(fh > 0)) return pane;
  const float s = std::min(float(pane.Height()) / fh, float(pane.Width()) / fw);
  const long dw = numeric::near(fw * s), dh = numeric::near(fh * s);
  platform::Rect r;
  r.left = std::int32_t((pane.left + pane.right) / 2 - dw / 2);
  r.top = std::int32_t((pane.top + pane.bottom) / 2 - dh / 2);
  r.right = std::int32_t(r.left + dw);
  r.bottom = std::int32_t(r.top + dh);
  return r;
}

platform::Rect Inset(platform::Rect r, int d) {
  r.left += d, r.top += d, r.right -= d, r.bottom -= d;
  return r;
}

// The fractional part in [0, 1); values within 1e-5 of 0 or 1 become 0.
double Fraction(double x) {
  // Rounding down rather than towards zero keeps negative input periodic: −0.25 becomes 0.75, so a
  // click left of the cell still maps to a point inside it.
  double f = x - std::floor(x);
  if (f < 1e-5 || f > 1 - 1e-5) f = 0;
  return f;
}

}  // namespace

TMotifWindow::TMotifWindow(const TDiffractionPeaks& peaks, std::string sourceName, float meanOfZizerImage)
    : TWindow("Processing2", "Motif"), mPeaks(std::make_unique<TDiffractionPeaks>(peaks)),
      mSourceName(std::move(sourceName)), mMeanOfZizerImage(meanOfZizerImage) {
  // A residual of −1 marks a group as not yet computed, which ChooseGroup refuses. Group 1 is
  // given 0 because it never gets a map and must remain selectable.
  mPhaseResiduals.fill(-1);
  mPhaseResiduals[0] = 0;
  mCellAngle = MotifCellAngle(mPeaks->mGammaStar, 1);
  SetControlValue(10, mShowUnitCell ? 1 : 0);
  SetControlValue(13, mPickOrigin ? 1 : 0);
  EnableControls({13, 14}, false);
  MakeSymmetrizedImage();
  Show();
  // The pane rectangles must be known before Draw, since each pane routine returns at once while
  // its rectangle is empty.
  FetchPaneRects();
  Draw();
}

// Defined here, where TArray and TImage are complete types; the header only declares them, and the
// unique_ptr members need the full types to delete what they hold.
TMotifWindow::~TMotifWindow() = default;

void TMotifWindow::EnableControls(std::initializer_list<int> ids, bool enable) {
  for (int id : ids) enable ? EnableControlByID(platform::QrvsId(id)) : DisableControlByID(platform::QrvsId(id));
}

void TMotifWindow::FetchPaneRects() {
  if (platform::TPlatformWindow* w = PlatformWindow()) {
    mResidualListRect = w->ControlBounds(platform::QrvsId(1));
    mSymmetrizedRect = w->ControlBounds(platform::QrvsId(2));
    mResidualPaneRect = w->ControlBounds(platform::QrvsId(3));
  }
}

// From group 10 up the lattice requires equal edges, so both get the mean: 50 and 52 become 51 and
// 51.
std::pair<float, float> TMotifWindow::CellLengths(int group) const {
  float a = mPeaks->mCellA, b = mPeaks->mCellB;
  if (group > 9) a = b = (a + b) / 2;
  return {a, b};
}

// Turns a symmetrised cell or a residual map into an image with physical scales. It reads
// mCellAngle rather than taking an angle, so Symmetrize must already have run for this group;
// passing its result as the argument ensures that.
std::unique_ptr<TImage> TMotifWindow::CellImage(std::unique_ptr<TArray> cell, int group) const {
  const auto [a, b] = CellLengths(group);
  auto image = std::make_unique<TImage>(cell.get(), mCellAngle);
  const float w = float(cell->mWidth), h = float(cell->mHeight);
  if (a > 0 && b > 0) {
    // The scale is edge length per pixel: an edge of 64 over 128 pixels gives 0.5. When either
    // edge is not positive, both scales keep the values the image was constructed with.
    image->mXScale = a / w;
    image->mYScale = b / h;
  }
  image->mMean = mMeanOfZizerImage;
  return image;
}

std::unique_ptr<TArray> TMotifWindow::Symmetrize(int group, int sx, int sy, float& residual) {
  // The symmetrising call changes the list it is made on, so it works on a copy and the measured
  // reflections stay available for the next group or origin.
  TDiffractionPeaks copy(*mPeaks);
  std::unique_ptr<TArray> cell = copy.Symmetrize(PlaneGroup(group), sx, sy);
  cell->IFFT(false, false);
  // The mean is added in real space, after the inverse transform, so it shifts every pixel by the
  // same amount.
  for (long i = 0; i < cell->mCount; ++i) cell->mData[i] += mMeanOfZizerImage;
  mCellAngle = MotifCellAngle(mPeaks->mGammaStar, group);
  // The map holds radians, so 0.5 is reported as about 28.65 degrees. Without a map, or with an
  // origin outside it, residual is left untouched; callers must initialise it.
  if (const TArray* map = mResidualMaps[std::size_t(group - 1)].get();
      map && sx >= 0 && sy >= 0 && sx < map->mWidth && sy < map->mHeight)
    residual = static_cast<float>(double(map->mData[sy * map->mWidth + sx]) * 180 / std::numbers::pi);
  return cell;
}

void TMotifWindow::MakeSymmetrizedImage() {
  auto& [sx, sy] = mOrigins[std::size_t(mPlaneGroup - 1)];
  // Passed by reference, so after an origin is picked the group's stored residual, and with it the
  // row in the list, follows the map value at the new origin.
  float& residual = mPhaseResiduals[std::size_t(mPlaneGroup - 1)];
  std::unique_ptr<TArray> cell = Symmetrize(mPlaneGroup, sx, sy, residual);
  // The size is read before the cell is moved away on the next line.
  const long w = cell->mWidth, h = cell->mHeight;
  mSymmetrizedImage = CellImage(std::move(cell), mPlaneGroup);
  // The half-cell shift comes before repeating and matches the red outline, whose corners lie half
  // a cell in from the edges of the two by two image.
  mSymmetrizedImage->ShiftOrigin(float(w / 2), float(h / 2));
  mSymmetrizedImage->Repeat(2, 2);
  mSymmetrizedImage->SetSurveyMode(SurveyMode::kEntireImage);
  mSymmetrizedImage->AdjustSamplingToEqualXY();
}

void TMotifWindow::MakeResidualImage() {
  // Clearing the rectangle together with the image forces DisplayPhaseResidualImage to lay out the
  // next map afresh, and makes clicks fail until it has done so.
  mResidualImage.reset();
  mResidualImageRect = {};
  const TArray* map = mResidualMaps[std::size_t(mPlaneGroup - 1)].get();
  if (mPlaneGroup <= 1 || !map) return;
  // The image is built from a copy, because resampling for display must not alter the map in which
  // clicks and Symmetrize look up values by origin.
  mResidualImage = CellImage(std::make_unique<TArray>(*map), mPlaneGroup);
  mResidualImage->AdjustSamplingToEqualXY();
  mResidualImage->SetSurveyMode(SurveyMode::kEntireImage);
}

// Fills map, residual and origin of each group together, so a group is either fully known or not
// known at all. A new run replaces origins picked by hand in groups 2 to 17.
void TMotifWindow::CalculatePhaseResiduals() {
  const std::stop_token runStop = CurrentStop();
  for (int group = 2; group <= 17; ++group) {
    // A stop keeps the groups done; the button stays for another run.
    if (runStop.stop_requested()) return;
    float residual = -1;
    int sx = 0, sy = 0;
    std::unique_ptr<TArray> map = mPeaks->CalculatePhaseResidual(PlaneGroup(group), residual, sx, sy);
    // Checked again because the stop may have come during the calculation; that group's result is
    // then dropped and its earlier entries stay as they were.
    if (runStop.stop_requested()) return;
    mResidualMaps[std::size_t(group - 1)] = std::move(map);
    mPhaseResiduals[std::size_t(group - 1)] = residual;
    mOrigins[std::size_t(group - 1)] = {sx, sy};
    DisplayResiduals();
  }
  // Reached only when all the groups are done.
  EnableControls({7}, false);
}

std::string TMotifWindow::ResidualText(int group) const {
  const float r = mPhaseResiduals[std::size_t(group - 1)];
  // Written as a negated test so that NaN also shows as unknown.
  if (!(r > -1)) return " - ";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", double(r));
  return text;
}

void TMotifWindow::DisplayResiduals() {
  platform::TPlatformWindow* w = PlatformWindow();
  if (!w || mResidualListRect.IsEmpty()) return;
  platform::TPort& port = w->Port();
  const platform::Rect r = mResidualListRect;
  port.EraseRect(Inset(r, 1));
  port.ForeColor(platform::kBlack);
  for (int i = 1; i <= 17; ++i) {
    // Rows are 16 pixels apart, the same step DoMouseDownInContent divides by; change both
    // together.
    const int base = r.top + 16 * i;
    port.MoveTo(r.left + 4, base);
    port.DrawString(std::string(PlaneGroupShortSymbol(PlaneGroup(i))));
    port.MoveTo(r.left + 80, base);
    port.DrawString(ResidualText(i));
    // Inverting comes after the text is drawn, so the current group appears in reverse. The
    // rectangle is given in the order top, left, bottom, right.
    if (i == mPlaneGroup) port.InvertRect(platform::Rect{base - 12, r.left + 1, base + 4, r.right - 1});
  }
  port.ForeColor(kFrameGrey);
  port.FrameRect(r);
  port.ForeColor(platform::kBlack);
}

void TMotifWindow::DisplaySymmetrizedImage() {
  platform::TPlatformWindow* w = PlatformWindow();
  if (!w || mSymmetrizedRect.IsEmpty()) return;
  platform::TPort& port = w->Port();
  port.EraseRect(Inset(mSymmetrizedRect, 1));
  if (mSymmetrizedImage) {
    const TArray& a = *mSymmetrizedImage->mData;
    const float angle = mSymmetrizedImage->mGamma;
    const platform::Rect r = LayOut(mSymmetrizedRect, float(a.mWidth), float(a.mHeight), angle);
    // Confines the image and the outline to the pane; the clip is widened to the whole port again
    // before the frame is drawn.
    port.ClipRect(mSymmetrizedRect);
    mSymmetrizedImage->Draw(port, r, false);
    if (mShowUnitCell) {
      // One cell about the centre of the two by two cells.
      const auto [ca, cb] = CellLengths(mPlaneGroup);
      // L is the on-screen length of one b edge, half the image height divided by the sine, and La
      // the a edge in proportion. K is the x of the image's top left corner: for an obtuse angle
      // the cosine is negative, so the top edge starts to the right of the box. At 120° with a
      // height of 174 and equal edges, L and La are about 100.5, K is left + 100.5, and the
      // outline starts near left + 125.6, top + 43.5.
      const double g = double(angle) * std::numbers::pi / 180;
      const double s = angle == 90 ? 1 : std::sin(g), c = angle == 90 ? 0 : std::cos(g);
      const double L = double(r.Height()) / 2 / s, La = cb > 0 ? L * ca / cb : L;
      const double K = angle > 90 ? r.left - 2 * L * c : r.left;
      const double x0 = K + La / 2 + L * c / 2, y0 = r.top + L * s / 2;
      port.ForeColor(platform::RGBColor{65535, 0, 0});
      port.MoveTo(std::int32_t(std::lround(x0)), std::int32_t(std::lround(y0)));
      port.LineTo(std::int32_t(std::lround(x0 + La)), std::int32_t(std::lround(y0)));
      port.LineTo(std::int32_t(std::lround(x0 + La + L * c)), std::int32_t(std::lround(y0 + L * s)));
      port.LineTo(std::int32_t(std::lround(x0 + L * c)), std::int32_t(std::lround(y0 + L * s)));
      port.LineTo(std::int32_t(std::lround(x0)), std::int32_t(std::lround(y0)));
    }
    port.ClipRect(port.Bounds());
  }
  port.ForeColor(kFrameGrey);
  port.FrameRect(mSymmetrizedRect);
  port.ForeColor(platform::kBlack);
}

void TMotifWindow::DisplayPhaseResidualImage() {
  platform::TPlatformWindow* w = PlatformWindow();
  if (!w || mResidualPaneRect.IsEmpty()) return;
  platform::TPort& port = w->Port();
  port.EraseRect(Inset(mResidualPaneRect, 1));
  if (mResidualImage && PhaseResidual(mPlaneGroup) > 0) {
    // Dereferencing is sound because mResidualImage exists only when MakeResidualImage found this
    // group's map.
    const TArray& map = *mResidualMaps[std::size_t(mPlaneGroup - 1)];
    // A right edge of 0 means not laid out yet. The rectangle is kept, because
    // DoMouseDownInResidualImage converts clicks with the same one.
    if (mResidualImageRect.right == 0)
      mResidualImageRect = LayOut(Inset(mResidualPaneRect, 2), float(mResidualImage->mData->mWidth),
                                  float(mResidualImage->mData->mHeight), mCellAngle);
    const platform::Rect r = mResidualImageRect;
    port.EraseRect(r);
    mResidualImage->Draw(port, r, false);
    const auto [a, b] = std::pair{mPeaks->mCellA, mPeaks->mCellB};
    // Same geometry as in DoMouseDownInResidualImage, which inverts it. Any change to the edges or
    // the corner x0 has to be made in both, or the cross will no longer sit where a click is read.
    const double g = double(mCellAngle) * std::numbers::pi / 180;
    const double s = mCellAngle == 90 ? 1 : std::sin(g), c = mCellAngle == 90 ? 0 : std::cos(g);
    const double L = double(r.Height()) / s, La = b > 0 ? L * a / b : L;
    const double x0 = mCellAngle > 90 ? r.left - L * c : r.left;
    const auto at = [](double v) { return std::int32_t(std::lround(v)); };
    port.ForeColor(platform::RGBColor{0, 0, 65535});
    port.MoveTo(at(x0), r.top);
    port.LineTo(at(x0 + La), r.top);
    port.LineTo(at(x0 + La + L * c), r.bottom);
    port.LineTo(at(x0 + L * c), r.bottom);
    port.LineTo(at(x0), r.top);
    const auto [sx, sy] = Origin(mPlaneGroup);
    // The origin is turned into fractions of the cell edges, so it does not depend on the
    // resampling done for display: sx = 32 on a map 128 wide is a quarter of the way along a.
    // Moving down b also moves the cross sideways by the lean of the cell.
    const double fx = double(sx) / double(map.mWidth), fy = double(sy) / double(map.mHeight);
    const double px = x0 + fx * La + fy * L * c, py = r.top + fy * L * s;
    port.ForeColor(platform::RGBColor{0, 50000, 0});
    port.MoveTo(r.left + 1, at(py));
    port.LineTo(r.right - 1, at(py));
    port.MoveTo(at(px), r.top + 1);
    port.LineTo(at(px), r.bottom - 1);
    char text[48];
    std::snprintf(text, sizeof text, "sx=%d, sy=%d", sx, sy);
    port.ForeColor(platform::RGBColor{65535, 0, 0});
    port.MoveTo(mResidualPaneRect.left + 4, mResidualPaneRect.bottom - 4);
    port.DrawString(text);
  }
  port.ForeColor(kFrameGrey);
  port.FrameRect(mResidualPaneRect);
  port.ForeColor(platform::kBlack);
}

void TMotifWindow::Draw() {
  TWindow::Draw();
  DisplayResiduals();
  DisplaySymmetrizedImage();
  DisplayPhaseResidualImage();
}

bool TMotifWindow::ChooseGroup(int group) {
  // Refuses the current group and groups whose residual is unknown, so nothing is rebuilt for
  // them.
  if (group < 1 || group > 17 || group == mPlaneGroup || !(PhaseResidual(group) > -1)) return false;
  // Both tests compare with the old or new group before mPlaneGroup changes. Origin picking and
  // copying are offered only outside group 1, so moving from 5 to 7 leaves the controls alone.
  if (mPlaneGroup == 1) EnableControls({13, 14}, true);
  if (group == 1) EnableControls({13, 14}, false);
  mPlaneGroup = group;
  // The order matters: this call sets the cell angle that MakeResidualImage then uses.
  MakeSymmetrizedImage();
  MakeResidualImage();
  Draw();
  return true;
}

bool TMotifWindow::DoMouseDownInResidualImage(platform::Point where) {
  const TArray* map = mResidualMaps[std::size_t(mPlaneGroup - 1)].get();
  if (!mResidualImage || !map || !mPickOrigin || mResidualImageRect.right == 0) return false;
  const platform::Rect r = mResidualImageRect;
  // d is minus the cotangent of the cell angle. It cancels the sideways lean: at 120°, a point 87
  // pixels down has moved about 50 pixels left along b, and d × 87 adds those 50 back before
  // dividing by the a edge.
  double c = 0, s = 1, d = 0;
  if (std::fabs(mCellAngle - 90) >= 0.1) {
    const double g = double(mCellAngle) * std::numbers::pi / 180;
    c = std::cos(g), s = std::sin(g), d = -c / s;
  }
  const double L = double(r.Height()) / s;
  const double La = mPeaks->mCellB > 0 ? L * mPeaks->mCellA / mPeaks->mCellB : L;
  const double x0 = mCellAngle > 90 ? r.left - c * L : r.left;
  const double fa = Fraction((double(where.h) - x0 + d * double(where.v - r.top)) / La);
  const double fb = Fraction(double(where.v - r.top) / s / L);
  const long W = map->mWidth, H = map->mHeight;
  // The % operator keeps the sign of its left operand, so n is added before the second remainder:
  // −3 with n = 128 gives 125.
  const auto wrap = [](long v, long n) { return ((v % n) + n) % n; };
  const auto value = [&](long x, long y) { return map->mData[wrap(y, H) * W + wrap(x, W)]; };
  // Rounding can reach the full size, as when 0.998 × 128 rounds to 128; wrapping turns that into
  // 0.
  long sx = wrap(numeric::near(float(double(W) * fa)), W), sy = wrap(numeric::near(float(double(H) * fb)), H);
  // The deepest local minimum of the map within six pixels.
  long bx = sx, by = sy;
  // Starting from the clicked pixel's own value means a candidate must be lower than it as well as
  // lower than its four neighbours. If none qualifies, the clicked pixel itself becomes the
  // origin. Lookups wrap, so a minimum across the cell border is found too.
  float best = value(sx, sy);
  for (long i = -6; i <= 6; ++i)
    for (long j = -6; j <= 6; ++j) {
      const long x = sx + i, y = sy + j;
      const float v = value(x, y);
      if (v < value(x - 1, y) && v < value(x + 1, y) && v < value(x, y - 1) && v < value(x, y + 1) && v < best) {
        best = v;
        bx = wrap(x, W), by = wrap(y, H);
      }
    }
  mOrigins[std::size_t(mPlaneGroup - 1)] = {int(bx), int(by)};
  // Only the symmetrised image depends on the origin; the residual map stays the same and just
  // needs its cross redrawn.
  MakeSymmetrizedImage();
  Draw();
  return true;
}

bool TMotifWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  if (mResidualListRect.Contains(event.where)) {
    // A click 40 pixels below the top gives 40 / 16 + 1 = 3. Clicks below the last row give
    // numbers above 17, which ChooseGroup rejects. Clicks in either pane count as handled even if
    // nothing changes.
    ChooseGroup((event.where.v - mResidualListRect.top) / 16 + 1);
    return true;
  }
  if (mResidualPaneRect.Contains(event.where)) {
    DoMouseDownInResidualImage(event.where);
    return true;
  }
  return TWindow::DoMouseDownInContent(event);
}

TImage* TMotifWindow::CreateRepeatedImage(int repeatsA, int repeatsB) {
  // Also catches the 0 that HandleCommand passes when a field cannot be read.
  if (repeatsA < 1 || repeatsB < 1 || repeatsA > 64 || repeatsB > 64) {
    PutMessage("The numbers of repeats must lie between 1 and 64");
    return nullptr;
  }
  const auto [sx, sy] = Origin(mPlaneGroup);
  // A local residual, so making an image leaves the stored one alone.
  float residual = 0;
  std::unique_ptr<TImage> image = CellImage(Symmetrize(mPlaneGroup, sx, sy, residual), mPlaneGroup);
  image->Repeat(repeatsA, repeatsB);
  image->AdjustAngle();
  image->AdjustSamplingToEqualXY();
  image->SetName(std::string(PlaneGroupShortSymbol(PlaneGroup(mPlaneGroup))));
  image->SetSurveyMode(SurveyMode::kEntireImage);
  // Ownership is given up before the image is displayed; this window keeps no pointer to it.
  TImage* shown = image.release();
  shown->Display(nullptr, nullptr);
  return shown;
}

std::unique_ptr<TArray> FitSymmetrizedReflectionsToSource(const TDiffractionPeaks& symmetrized, int group, int sx,
                                                          int sy, float meanOfZizerImage) {
  const long W = symmetrized.mImageWidth, H = symmetrized.mImageHeight;
  if (W < 2 || H < 2) return nullptr;
  const TLattice& l = symmetrized.mLattice;
  // Components below 0.001 are treated as exactly zero, so an axis-aligned lattice stays aligned.
  const auto clean = [](double v) { return std::fabs(v) < 0.001 ? 0.0 : v; };
  double ux = clean(l.u.x), uy = clean(l.u.y), vx = clean(l.v.x), vy = clean(l.v.y);
  const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy), L = (lu + lv) / 2;
  if (!(lu > 0) || !(lv > 0)) return nullptr;
  if (group >= 10 && group <= 12) {
    // Square groups: u gets the mean length and v becomes its perpendicular of equal length,
    // keeping the signs of the measured v.
    ux *= L / lu, uy *= L / lu;
    const double nvx = std::copysign(std::fabs(uy), vx > 0 ? 1.0 : -1.0);
    const double nvy = std::copysign(std::fabs(ux), vy > 0 ? 1.0 : -1.0);
    vx = nvx, vy = nvy;
  } else if (group >= 13) {
    ux *= L / lu, uy *= L / lu;
    // Hexagonal groups: v is u turned by 60°, to the side on which the measured v lies, as told by
    // the sign of the cross product.
    const double turn = ux * vy - uy * vx >= 0 ? 1 : -1;
    vx = 0.5 * ux - turn * 0.8660254 * uy;
    vy = turn * 0.8660254 * ux + 0.5 * uy;
  }
  const double det = std::fabs((ux / double(W)) * (vy / double(H)) - (vx / double(W)) * (uy / double(H)));
  if (!(det > 0)) return nullptr;
  // Width and height spanned by the sum of the two real-space cell vectors, in source pixels. With
  // W = H = 512, u = (16, 0) and v = (0, 16), both come to 32.
  const double cx = std::fabs(vy / double(H) - uy / double(H)) / det;
  const double cy = std::fabs(ux / double(W) - vx / double(W)) / det;
  // Rounds up to whole cells but forgives an excess of up to 0.01, so 15.005 counts as 15 and 15.5
  // as 16; never less than one.
  const auto cells = [](double size, double cell) {
    const double q = cell > 0 ? size / cell : 0;
    long n = long(q);
    if (q - double(n) > 0.01) ++n;
    return std::max(n, 1L);
  };
  const long nx = cells(double(W), cx), ny = cells(double(H), cy);
  // Stretching the array to whole cells brings the lattice vectors onto whole elements. For W =
  // 512 and u = (15.5, 0) with a matching v, the cell is about 33.03 pixels, 16 of them need
  // 528.5, the array becomes 528 wide, and Ux rounds to 16.
  const double fx = cx * double(nx) / double(W), fy = cy * double(ny) / double(H);
  long Wo = numeric::near(float(double(W) * fx)), Ho = numeric::near(float(double(H) * fy));
  // Sizes are made even and never fall below the source size, which the final cut relies on. The
  // check below bounds memory at 16 times the source in each direction.
  Wo = std::max(W, Wo / 2 * 2), Ho = std::max(H, Ho / 2 * 2);
  if (Wo > 16 * W || Ho > 16 * H) return nullptr;
  auto out = std::make_unique<TArray>(Wo, Ho, kComplexArray);
  const long Ux = numeric::near(float(fx * ux)), Uy = numeric::near(float(fy * uy));
  const long Vx = numeric::near(float(fx * vx)), Vy = numeric::near(float(fy * vy));
  const TArray& refl = *symmetrized.mReflections;
  const long N = refl.mWidth;
  for (long h = 1 - N / 2; h <= N / 2 - 1; ++h)
    for (long k = 1 - N / 2; k <= N / 2 - 1; ++k) {
      const float A = *refl.GetRealHK(h, k);
      if (!(A > 0)) continue;
      // The reflection list stores amplitude and phase, not a complex pair. Moving the origin
      // changes only the phase: with N = 64, sx = 32 and h = 1 it drops by π, which flips the sign
      // of that component.
      const double phi = double(*refl.GetImagHK(h, k)) - 2 * std::numbers::pi * double(sx) * double(h) / double(N) -
                         2 * std::numbers::pi * double(sy) * double(k) / double(N);
      const long px = Vx * k + Ux * h, py = Vy * k + Uy * h;
      // Beyond one wrap the element would stand for another reflection: left out.
      if (px < -Wo || px >= Wo || py < -Ho || py >= Ho) continue;
      float* o = out->GetRealHK(px, py);
      o[0] = static_cast<float>(A * std::cos(phi));
      o[1] = static_cast<float>(A * std::sin(phi));
    }
  out->IFFT(false, false);
  auto cut = std::make_unique<TArray>(W, H);
  for (long y = 0; y < H; ++y)
    for (long x = 0; x < W; ++x)
      cut->mData[y * W + x] = out->mData[(y + Ho - H) * Wo + (x + Wo - W)] + meanOfZizerImage;
  return cut;
}

TImage* TMotifWindow::CreateImageFittedToSource() {
  const auto [sx, sy] = Origin(mPlaneGroup);
  // The symmetrised array is discarded; the call is made for its effect on the copy's reflections,
  // which the fit then reads.
  TDiffractionPeaks copy(*mPeaks);
  (void)copy.Symmetrize(PlaneGroup(mPlaneGroup), sx, sy);
  std::unique_ptr<TArray> fitted = FitSymmetrizedReflectionsToSource(copy, mPlaneGroup, sx, sy, mMeanOfZizerImage);
  if (!fitted) {
    PutMessage("The reflections were not measured on an image's transform");
    return nullptr;
  }
  // The angle is 90 whatever the group, since the pixels lie on the source image's rectangular
  // grid.
  auto image = std::make_unique<TImage>(fitted.get(), 90.0f);
  image->SetSurveyMode(SurveyMode::kEntireImage);
  image->SetName(std::string(PlaneGroupShortSymbol(PlaneGroup(mPlaneGroup))) + " Fit to Original");
  TImage* shown = image.release();
  shown->Display(nullptr, nullptr);
  return shown;
}

void TMotifWindow::DisplayHKs() {
  const auto [sx, sy] = Origin(mPlaneGroup);
  // The table lists the symmetrised reflections, so the copy is symmetrised first and the measured
  // list stays as it is.
  TDiffractionPeaks copy(*mPeaks);
  (void)copy.Symmetrize(PlaneGroup(mPlaneGroup), sx, sy);
  const std::string title =
      std::string("Image Fourier components [") + std::string(PlaneGroupShortSymbol(PlaneGroup(mPlaneGroup))) + "]";
  new TCrystalDiffractionDataTable(title.c_str(), copy, PlaneGroup(mPlaneGroup));
}

TImage* TMotifWindow::LoadAsExperimentalImage() {
  const auto [sx, sy] = Origin(mPlaneGroup);
  float residual = 0;
  std::unique_ptr<TImage> image = CellImage(Symmetrize(mPlaneGroup, sx, sy, residual), mPlaneGroup);
  image->AdjustSamplingToEqualXY();
  image->MakeOblique();
  // The previous experimental image stops being one; its window stays open and listed.
  image->SetName(std::string("Experiment-") + std::string(PlaneGroupShortSymbol(PlaneGroup(mPlaneGroup))) + "-");
  // Taken after resampling, so that the image and the global mean and deviation describe the
  // pixels actually shown.
  image->mMean = image->mData->Mean(nullptr);
  image->mStandardDeviation = image->mData->Stdv(nullptr);
  gMeanOfExperiment = static_cast<float>(image->mMean);
  gSigmaOfExperiment = static_cast<float>(image->mStandardDeviation);
  TImage* shown = image.release();
  gExperimentalImage = shown;
  shown->Display(nullptr, nullptr);
  return shown;
}

bool TMotifWindow::HandleCommand(std::uint32_t cmd) {
  switch (cmd) {
    case FourChar("clos"): OnCommandClose(); return true;
    case FourChar("dg07"): CalculatePhaseResiduals(); return true;
    case FourChar("dg08"): {
      TCreateImageDialog dialog;
      // A result of 0 means the dialog was cancelled; the command still counts as handled.
      if (dialog.DoModal() == 0) return true;
      if (dialog.GetControlValue(6) != 0) {
        CreateImageFittedToSource();
      } else {
        const auto repeats = [&dialog](int item) {
          return int(ReadFieldInteger(dialog.GetDialogItemText(item).value_or(""), 1, 64).value_or(0));
        };
        CreateRepeatedImage(repeats(10), repeats(11));
      }
      return true;
    }
    case FourChar("dg09"): DisplayHKs(); return true;
    case FourChar("dg10"):
      mShowUnitCell = GetControlValue(10) != 0;
      DisplaySymmetrizedImage();
      return true;
    case FourChar("dg11"): {
      const auto [sx, sy] = Origin(mPlaneGroup);
      float residual = 0;
      std::unique_ptr<TImage> image = CellImage(Symmetrize(mPlaneGroup, sx, sy, residual), mPlaneGroup);
      image->AdjustSamplingToEqualXY();
      image->MakeOblique();
      image->SetName(mSourceName + " unit cell [" + std::string(PlaneGroupShortSymbol(PlaneGroup(mPlaneGroup))) + "]");
      image->Save();
      return true;
    }
    case FourChar("dg12"): LoadAsExperimentalImage(); return true;
    case FourChar("dg13"): mPickOrigin = GetControlValue(13) != 0; return true;
    // Gives group 1 the current group's origin. It takes effect the next time group 1 is chosen,
    // when its image is rebuilt.
    case FourChar("dg14"): mOrigins[0] = mOrigins[std::size_t(mPlaneGroup - 1)]; return true;
    default: return TWindow::HandleCommand(cmd);
  }
}

TCreateImageDialog::TCreateImageDialog() : TNibDialog("Processing2", "CreateSymmImage") {
  SetControlValue(5, 1);
  SetControlValue(6, 0);
}

// Returns 0 to accept, or the number of the first field that fails. The repeat fields are ignored
// when the fit is chosen.
short TCreateImageDialog::VerifyInput() {
  if (GetControlValue(6) != 0) return 0;
  for (int item : {10, 11}) {
    if (!TypedNumber(*this, {item, 1, 64, true, "The numbers of repeats must lie between 1 and 64"}))
      return static_cast<short>(item);
  }
  return 0;
}

bool TCreateImageDialog::DoDialogCommand(std::uint32_t cmd) {
  switch (cmd) {
    // Each case only clears the opposite radio button, keeping the two exclusive.
    case FourChar("dg05"): SetControlValue(6, 0); return true;
    case FourChar("dg06"): SetControlValue(5, 0); return true;
    default: return false;
  }
}
