/*
 * Shows the settings of a TRecipLattice as numbered dialog items and, on collection, writes them
 * back and brings the lattice up to date. The constructors fill the items and copy the colours
 * into mSwatches; commands and key presses then work on items, swatches and flags. VerifyInput
 * checks the numbers, which CollectDialogInput reads again from the text. An item number can mean
 * different things in different dialogs: 13 is the voltage in the spot dialogs and a check box in
 * the ring dialog, so shared code has to look at the pattern type or at mSwatches.
 */
#include "diffraction/ui/TPatternOptionDialog.h"

#include <cmath>
#include <optional>
#include <cstdio>
#include <limits>
#include <string>

#include "app/FieldNumber.h"

#include "app/UserMessages.h"
#include "crystal/TCrystal.h"
#include "numeric/ElectronConstants.h"
#include "platform/ui/ColorPicker.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "diffraction/TRecipLattice.h"
#include "platform/FormatText.h"

namespace {

constexpr std::uint32_t Cmd(const char* code) { return platform::FourChar(code); }

// Colour swatches and their commands.
constexpr int kSwatchItems[] = {1, 2, 3, 33};

// Zero stands for no swatch. A result still has to be looked up in mSwatches, since the ring
// dialog uses item 2 as a check box.
int SwatchOfCommand(std::uint32_t cmd) {
  if (cmd == Cmd("dg01")) return 1;
  if (cmd == Cmd("dg02")) return 2;
  if (cmd == Cmd("dg03")) return 3;
  if (cmd == Cmd("dg33")) return 33;
  return 0;
}

// The most reflections a table may hold (about half a gigabyte of records).
constexpr double kMostReflections = 16.0e6;

constexpr double kFloatRange = std::numeric_limits<float>::max();

}  // namespace

TPatternOptionDialog::TPatternOptionDialog(const char* windowName, TRecipLattice* lattice)
    : TNibDialog("options", windowName), mLattice(lattice) {}

// An item that is absent or does not read gives 0, so in VerifyInput it fails each test for a
// number above 0 without a check of its own.
double TPatternOptionDialog::ItemNumber(int item) const {
  const auto text = GetDialogItemText(item);
  return text ? ReadFieldNumber(*text).value_or(0) : 0;
}

void TPatternOptionDialog::Enable(int item, bool on) {
  if (on)
    EnableControlByID(platform::QrvsId(item));
  else
    DisableControlByID(platform::QrvsId(item));
}

platform::RGBColor TPatternOptionDialog::SwatchColor(int item) const {
  const auto it = mSwatches.find(item);
  return it == mSwatches.end() ? platform::RGBColor{} : it->second;
}

// Only the working copy takes the colour; the lattice gets it in CollectDialogInput. A missing
// swatch, a picker that gives nothing and a choice equal to the present colour all return false
// without a redraw.
bool TPatternOptionDialog::PickSwatchColor(int item) {
  const auto it = mSwatches.find(item);
  if (it == mSwatches.end()) return false;
  const std::optional<platform::RGBColor> chosen =
      platform::PickColor({"Choose a colour", it->second, platform::Point{}});
  if (!chosen || *chosen == it->second) return false;
  it->second = *chosen;
  Draw();
  return true;
}

void TPatternOptionDialog::Draw() {
  // The base class draws first so that the swatches land on top.
  TNibDialog::Draw();
  platform::TPlatformWindow* window = PlatformWindow();
  if (!window) return;
  platform::TPort& port = window->Port();
  for (const auto& [item, color] : mSwatches) {
    const platform::Rect r = window->ControlBounds(platform::QrvsId(item));
    if (r.IsEmpty()) continue;
    port.ForeColor(color);
    port.PaintRect(r);
    port.ForeColor(platform::kBlack);
    port.FrameRect(r);
  }
}

bool TPatternOptionDialog::DoMouseDownInContent(const platform::TMouseEvent& event) {
  if (platform::TPlatformWindow* window = PlatformWindow()) {
    for (int item : kSwatchItems) {
      if (!mSwatches.count(item)) continue;
      const platform::Rect r = window->ControlBounds(platform::QrvsId(item));
      // The left and top edges belong to the swatch, the right and bottom ones do not, so two
      // swatches that touch never both claim a click.
      if (event.where.h >= r.left && event.where.h < r.right && event.where.v >= r.top &&
          event.where.v < r.bottom) {
        // Room for four characters and the terminator: item 3 gives "dg03". Going through
        // DoDialogCommand lets a click take the same path as the command, ending in
        // PickSwatchColor.
        char code[5];
        std::snprintf(code, sizeof code, "dg%02d", item);
        return DoDialogCommand(Cmd(code));
      }
    }
  }
  return TNibDialog::DoMouseDownInContent(event);
}

// Both DoDialogCommand overrides call this last, so a dialog can give a code its own meaning
// first. True means the command is used up, even when the picker left the colour as it was.
bool TPatternOptionDialog::DoSharedCommand(std::uint32_t cmd) {
  if (cmd == Cmd("dg08")) {
    Enable(9, Checked(8));
    Enable(10, Checked(8));
    return true;
  }
  if (cmd == Cmd("dg09")) {
    SetChecked(9, true);
    SetChecked(10, false);
    return true;
  }
  if (cmd == Cmd("dg10")) {
    SetChecked(10, true);
    SetChecked(9, false);
    return true;
  }
  if (const int swatch = SwatchOfCommand(cmd); swatch && mSwatches.count(swatch)) {
    PickSwatchColor(swatch);
    return true;
  }
  return false;
}

void TPatternOptionDialog::FillLabelItems() {
  SetChecked(5, mLattice->mShowIndices);
  SetChecked(8, mLattice->mShowSpacings);
  SetChecked(10, mLattice->mSpacingAsG);
  SetChecked(9, !mLattice->mSpacingAsG);
  Enable(9, mLattice->mShowSpacings);
  Enable(10, mLattice->mShowSpacings);
  SetChecked(34, mLattice->mShadeSpots);
  // The image request is cleared in the lattice itself as the dialog opens, so it has to be ticked
  // anew each time and stays off after a cancel.
  mLattice->mMakeImage = false;
  SetChecked(35, false);
}

void TPatternOptionDialog::CollectLabelItems() {
  mLattice->mShowIndices = Checked(5);
  mLattice->mShowSpacings = Checked(8);
  mLattice->mSpacingAsG = Checked(10);
  mLattice->mShadeSpots = Checked(34);
  mLattice->mMakeImage = Checked(35);
  // mShowAmplitudes has no item here and keeps its value; the combined flag is worked out again
  // because the spacings switch may have changed.
  mLattice->mShowValues = mLattice->mShowSpacings || mLattice->mShowAmplitudes;
}

// Returns the first item that fails, or 0 when all pass. The ring dialog has no voltage,
// convergence or excitation error, so those entries are added only for the other types.
short TPatternOptionDialog::VerifyInput() {
  struct Check {
    int item;
    const char* what;
  };
  const bool ring = mLattice->mPatternType == kRingPattern;
  std::vector<Check> positive = {{12, "The scale"}, {16, "The maximum g"}};
  if (!ring) {
    positive.push_back({13, "The voltage"});
    positive.push_back({14, mConvergenceItemIsDisc ? "The disc radius" : "The convergence"});
    positive.push_back({15, "The maximum excitation error"});
  }
  for (const Check& c : positive) {
    if (ItemNumber(c.item) > 0) continue;
    PutMessage(std::string(c.what) + " must be a number above 0");
    SelectDialogItemText(c.item);
    return static_cast<short>(c.item);
  }
  if (ItemNumber(17) < 0) {
    PutMessage("The minimum amplitude must not be negative");
    return 17;
  }
  if (!ring && ItemNumber(13) > 10000) {
    PutMessage("The voltage must not exceed 10000 kV");
    return 13;
  }
  const double g = ItemNumber(16);
  // Counts the indices from -n to n on each axis, with n = floor(g / length + 1), which makes 2n +
  // 1 values. With g 2 and all three lengths 0.25, n is 9 and the count is 19 * 19 * 19 = 6859.
  // The product stays in double because a huge g would overflow an integer.
  const double count = (2 * std::floor(g / mLattice->mReciprocal.aStar + 1) + 1) *
                       (2 * std::floor(g / mLattice->mReciprocal.bStar + 1) + 1) *
                       (2 * std::floor(g / mLattice->mReciprocal.cStar + 1) + 1);
  // The negated comparison also refuses a NaN count, for which a plain "greater than" would be
  // false.
  if (!(count <= kMostReflections)) {
    PutMessage("The maximum g asks for more reflections than the table can hold");
    SelectDialogItemText(16);
    return 16;
  }
  return 0;
}

// ---- Spot pattern and kinematical CBED -------------------------------------------------------

TSpotPatternOptionDialog::TSpotPatternOptionDialog(const char* windowName, TRecipLattice* lattice,
                                                   bool cbed)
    : TPatternOptionDialog(windowName, lattice), mCBED(cbed) {
  TRecipLattice& l = *mLattice;
  mConvergenceItemIsDisc = cbed;
  // Swatches 2 and 3 are the line and label colours for the spot pattern, but the HOLZ and line
  // colours for CBED, where the labels move to 33. CollectDialogInput has to keep the same
  // mapping, or the colours would change places on OK.
  mSwatches[1] = l.mSpotColor;
  mSwatches[2] = cbed ? l.mHOLZColor : l.mLineColor;
  mSwatches[3] = cbed ? l.mLineColor : l.mLabelColor;
  if (cbed) mSwatches[33] = l.mLabelColor;
  SetDialogItemText(20, platform::FormatText("%ld", std::lround(l.mZoneAxis.x)));
  SetDialogItemText(21, platform::FormatText("%ld", std::lround(l.mZoneAxis.y)));
  SetDialogItemText(22, platform::FormatText("%ld", std::lround(l.mZoneAxis.z)));
  SetDialogItemText(23, platform::FormatText("%.3f", l.mTiltX));
  SetDialogItemText(24, platform::FormatText("%.3f", l.mTiltY));
  SetDialogItemText(25, platform::FormatText("%ld", std::lround(l.mXDirection.x)));
  SetDialogItemText(26, platform::FormatText("%ld", std::lround(l.mXDirection.y)));
  SetDialogItemText(27, platform::FormatText("%ld", std::lround(l.mXDirection.z)));
  TVector zone;
  l.GetCurrentZoneAxis(zone);
  char text[96];
  std::snprintf(text, sizeof text, cbed ? "[ %ld, %ld, %ld ]" : "[%ld, %ld, %ld]",
                std::lround(zone.x), std::lround(zone.y), std::lround(zone.z));
  SetDialogItemText(28, text);
  SetDialogItemText(12, platform::FormatText("%.0f", l.mScale));
  SetDialogItemText(13, platform::FormatText("%.0f", l.mVoltage));
  SetDialogItemText(14, platform::FormatText("%.3f", cbed ? l.mDiskRadius : l.mConvergenceMrad));
  SetDialogItemText(15, platform::FormatText("%.3f", l.mMaxExcitation));
  // The text is also what gets read back: a g-max of 1.5 shows as 1.500 and returns unchanged,
  // while 1.23456 shows as 1.235 and counts as a change in CollectDialogInput even if the field
  // was not touched.
  SetDialogItemText(16, platform::FormatText("%.3f", l.mGMax));
  SetDialogItemText(17, platform::FormatText("%.3f", l.mMinAmplitude));
  // The checks on OK say which values lie out of range; here each field must hold a number.
  for (int item : {20, 21, 22, 25, 26, 27})
    RequireWholeNumber(item, -1000, 1000, "The zone axis and the x direction take whole indices from -1000 to 1000");
  for (int item : {23, 24}) RequireNumber(item, -kFloatRange, kFloatRange, "The tilt must be a number");
  RequireNumber(12, -kFloatRange, kFloatRange, "The scale must be a number above 0");
  RequireNumber(13, -kFloatRange, kFloatRange, "The voltage must be a number above 0");
  RequireNumber(14, -kFloatRange, kFloatRange,
                cbed ? "The disc radius must be a number above 0" : "The convergence must be a number above 0");
  RequireNumber(15, -kFloatRange, kFloatRange, "The maximum excitation error must be a number above 0");
  RequireNumber(16, -kFloatRange, kFloatRange, "The maximum g must be a number above 0");
  RequireNumber(17, -kFloatRange, kFloatRange, "The minimum amplitude must not be negative");
  FillLabelItems();
  SetChecked(6, l.mShowKikuchi);
  SetChecked(11, l.mLabelKikuchi);
  // For CBED item 4 labels the HOLZ lines and works on its own; for the spot pattern it sets
  // mAllKikuchi and can be used only while item 6 is on.
  SetChecked(4, cbed ? l.mLabelHOLZ : l.mAllKikuchi);
  Enable(11, l.mShowKikuchi);
  if (!cbed) Enable(4, l.mShowKikuchi);
  if (platform::TPlatformWindow* window = PlatformWindow())
    window->FocusControl(platform::QrvsId(20));
  Draw();
}

void TSpotPatternOptionDialog::ShowTypedZone() {
  char text[96];
  std::snprintf(text, sizeof text, "[ %ld, %ld, %ld ]", std::lround(mLattice->mZoneAxis.x),
                std::lround(mLattice->mZoneAxis.y), std::lround(mLattice->mZoneAxis.z));
  SetDialogItemText(28, text);
  // Makes CollectDialogInput set the orientation anew even if the zone, x direction and tilts are
  // all unchanged.
  mZoneChanged = true;
}

bool TSpotPatternOptionDialog::DoDialogCommand(std::uint32_t cmd) {
  if (cmd == Cmd("dg06")) {
    Enable(11, Checked(6));
    if (!mCBED) Enable(4, Checked(6));
    ShowTypedZone();
    return true;
  }
  if (cmd == Cmd("dg29")) {
    ShowTypedZone();
    return true;
  }
  return DoSharedCommand(cmd);
}

// Fills only the x direction items; the lattice takes the proposal when the input is collected. A
// direction typed by hand is replaced by the next key that leaves a complete zone.
void TSpotPatternOptionDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent&) {
  if (controlId < 20 || controlId > 22) return;
  // The x direction follows a zone of three whole indices; while one is half typed ("-", "1,")
  // the x direction stays as it is.
  long indices[3];
  for (int i = 0; i < 3; ++i) {
    const std::optional<long> typed = ReadFieldInteger(GetDialogItemText(20 + i).value_or(""), -1000, 1000);
    if (!typed) return;
    indices[i] = *typed;
  }
  // [0 0 0] is no direction, so there is no zone to search.
  if (indices[0] == 0 && indices[1] == 0 && indices[2] == 0) return;
  const TVector zone(static_cast<float>(indices[0]), static_cast<float>(indices[1]), static_cast<float>(indices[2]), 0);
  TVector x;
  mLattice->FindShortestGVectorInZone(zone, x);
  SetDialogItemText(25, platform::FormatText("%ld", std::lround(x.x)));
  SetDialogItemText(26, platform::FormatText("%ld", std::lround(x.y)));
  SetDialogItemText(27, platform::FormatText("%ld", std::lround(x.z)));
}

void TSpotPatternOptionDialog::CollectDialogInput() {
  TRecipLattice& l = *mLattice;
  // Taken before the members are overwritten; the comparisons further down decide by them whether
  // the table and the orientation have to be redone.
  const TVector zone = l.mZoneAxis, xDirection = l.mXDirection;
  const float tiltX = l.mTiltX, tiltY = l.mTiltY, gMax = l.mGMax;
  l.mZoneAxis = TVector(static_cast<float>(std::lround(ItemNumber(20))),
                        static_cast<float>(std::lround(ItemNumber(21))),
                        static_cast<float>(std::lround(ItemNumber(22))), 0);
  l.mTiltX = static_cast<float>(ItemNumber(23));
  l.mTiltY = static_cast<float>(ItemNumber(24));
  l.mXDirection = TVector(static_cast<float>(std::lround(ItemNumber(25))),
                          static_cast<float>(std::lround(ItemNumber(26))),
                          static_cast<float>(std::lround(ItemNumber(27))), 0);
  l.mScale = static_cast<float>(ItemNumber(12));
  l.mVoltage = static_cast<float>(ItemNumber(13));
  (mCBED ? l.mDiskRadius : l.mConvergenceMrad) = static_cast<float>(ItemNumber(14));
  l.mMaxExcitation = static_cast<float>(ItemNumber(15));
  l.mGMax = static_cast<float>(ItemNumber(16));
  l.mMinAmplitude = static_cast<float>(ItemNumber(17));
  CollectLabelItems();
  l.mShowKikuchi = Checked(6);
  l.mLabelKikuchi = Checked(11);
  (mCBED ? l.mLabelHOLZ : l.mAllKikuchi) = Checked(4);
  l.mSpotColor = SwatchColor(1);
  (mCBED ? l.mHOLZColor : l.mLineColor) = SwatchColor(2);
  (mCBED ? l.mLineColor : l.mLabelColor) = SwatchColor(3);
  if (mCBED) l.mLabelColor = SwatchColor(33);
  // The wavelength follows from the voltage and is renewed before the calls below, so that none of
  // them meets a new voltage with an old wavelength.
  l.mWavelength = static_cast<float>(ElectronWavelength(l.mVoltage));
  if (l.mGMax != gMax) l.ReCalculate();
  if (mZoneChanged || l.mZoneAxis != zone || l.mXDirection != xDirection || l.mTiltX != tiltX ||
      l.mTiltY != tiltY) {
    // Copied first, so that the test and OrientSpotPattern use the typed direction whatever
    // SetSpotPatternZoneAxis does to mXDirection.
    const TVector wanted = l.mXDirection;
    l.SetSpotPatternZoneAxis(l.mZoneAxis);
    // An x direction lies in the zone when the sum of the index products is 0. For zone [1 1 0],
    // (1 -1 0) gives 0 and is used, while (1 0 0) gives 1 and is passed over.
    const float dot =
        wanted.x * l.mZoneAxis.x + wanted.y * l.mZoneAxis.y + wanted.z * l.mZoneAxis.z;
    if (static_cast<long>(dot) == 0 && !(wanted.x == 0 && wanted.y == 0 && wanted.z == 0))
      l.OrientSpotPattern(wanted);
    // The tilts start from the zone orientation just set, so they come last. X goes before Y
    // because rotations about two axes do not commute: swapped, the same two numbers would give
    // another orientation.
    if (l.mTiltX != 0) l.Rotate(l.mTiltX, TypeRotAxis::kXAxis);
    if (l.mTiltY != 0) l.Rotate(l.mTiltY, TypeRotAxis::kYAxis);
  }
}

// ---- Ring pattern ----------------------------------------------------------------------------

TRingPatternOptionDialog::TRingPatternOptionDialog(TRecipLattice* lattice)
    : TPatternOptionDialog("RingPattern", lattice) {
  TRecipLattice& l = *mLattice;
  // Item 2 gets no entry: here it is the check box for both sides, and an entry would make a click
  // on it open the colour picker.
  mSwatches[1] = l.mLineColor;
  mSwatches[3] = l.mLabelColor;
  SetDialogItemText(12, platform::FormatText("%.0f", l.mScale));
  SetDialogItemText(16, platform::FormatText("%.3f", l.mGMax));
  SetDialogItemText(17, platform::FormatText("%.2f", l.mMinAmplitude));
  RequireNumber(12, -kFloatRange, kFloatRange, "The scale must be a number above 0");
  RequireNumber(16, -kFloatRange, kFloatRange, "The maximum g must be a number above 0");
  RequireNumber(17, -kFloatRange, kFloatRange, "The minimum amplitude must not be negative");
  FillLabelItems();
  SetChecked(6, l.mArcRings);
  SetChecked(4, l.mFillCenter);
  SetChecked(2, l.mRingBothSides);
  SetChecked(7, l.mDefaultTextMode);
  SetChecked(13, l.mRingRightHalf);
  Enable(2, l.mArcRings);
  Enable(13, l.mArcRings && !l.mRingBothSides);
  if (platform::TPlatformWindow* window = PlatformWindow())
    window->FocusControl(platform::QrvsId(12));
  Draw();
}

bool TRingPatternOptionDialog::DoDialogCommand(std::uint32_t cmd) {
  if (cmd == Cmd("dg06")) {
    Enable(2, Checked(6));
    Enable(13, Checked(6) && !Checked(2));
    return true;
  }
  if (cmd == Cmd("dg02")) {
    // Item 2 is enabled only while item 6 is on, so item 6 need not be asked again. The code is
    // caught before DoSharedCommand, where it stands for a swatch.
    Enable(13, !Checked(2));
    return true;
  }
  return DoSharedCommand(cmd);
}

void TRingPatternOptionDialog::CollectDialogInput() {
  TRecipLattice& l = *mLattice;
  const float gMax = l.mGMax;
  l.mScale = static_cast<float>(ItemNumber(12));
  l.mGMax = static_cast<float>(ItemNumber(16));
  l.mMinAmplitude = static_cast<float>(ItemNumber(17));
  CollectLabelItems();
  l.mArcRings = Checked(6);
  l.mFillCenter = Checked(4);
  l.mRingBothSides = Checked(2);
  l.mDefaultTextMode = Checked(7);
  l.mRingRightHalf = Checked(13);
  l.mLineColor = SwatchColor(1);
  l.mLabelColor = SwatchColor(3);
  // Of the values collected here only g-max leads to a new calculation; the others are just
  // stored.
  if (l.mGMax != gMax) l.ReCalculate();
}

// The dialog is made with new and handed to DeleteWindow after the modal loop, so it must not be
// used beyond that call. A pattern type without a dialog returns false, just as a cancelled dialog
// does.
bool RunPatternOptionDialog(TRecipLattice& lattice) {
  TNibDialog* dialog = nullptr;
  switch (lattice.mPatternType) {
    case kSADPattern: dialog = new TSADPatternOptionDialog(&lattice); break;
    case kKCBEDPattern: dialog = new TKCBEDPatternOptionDialog(&lattice); break;
    case kRingPattern: dialog = new TRingPatternOptionDialog(&lattice); break;
    default: return false;
  }
  const bool confirmed = dialog->DoModal() == 1;
  DeleteWindow(dialog);
  return confirmed;
}
