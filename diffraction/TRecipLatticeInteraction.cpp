// The pattern under the mouse: finding a reflection at a point, snapping the CBED image area and
// disc, dragging spots and the central disc, the wheel zoom, and the option command.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/UserMessages.h"
#include "crystal/TCrystal.h"
#include "image/TImage.h"
#include "diffraction/RecipLatticeUserHooks.h"
#include "diffraction/TRecipLattice.h"
#include "platform/NumberText.h"

namespace {
// A function-local static is constructed at first use, so hooks can be installed even during the
// start-up of other static objects.
TRecipLatticeUserHooks& RecipHooks() {
  static TRecipLatticeUserHooks hooks;
  return hooks;
}

constexpr std::uint32_t kOptionsCommand = platform::FourChar("obin");

// The scale, convergence and disc radius never reach zero or below, whatever the pointer does.
constexpr float kSmallestScale = 1.0f;
}  // namespace

// The swap leaves the previous set in the parameter, which is returned so that a caller can
// reinstall it later.
TRecipLatticeUserHooks InstallRecipLatticeUserHooks(TRecipLatticeUserHooks hooks) {
  std::swap(hooks, RecipHooks());
  return hooks;
}

// Any hook may be empty, so callers test the one they need before calling it. The reference shows
// the current set, including later installs.
const TRecipLatticeUserHooks& RecipLatticeUserHooks() { return RecipHooks(); }

// Returns the first match in table order, not the closest one. The pointer refers into
// mReflections and is good only as long as that table is not rebuilt.
const TReflection* TRecipLattice::FindReflection(platform::Point p) const {
  if (mReflections.empty()) return nullptr;
  const double dist = std::hypot(p.h - mCenter.h, p.v - mCenter.v);
  // Within 3 pixels of the centre the direct beam wins for every pattern type, before any other
  // spot is tried.
  if (dist < 3) return Reflection(0, 0, 0);
  for (const TReflection& r : mReflections) {
    if (!r.visible) continue;
    const long dx = p.h - r.x, dy = p.v - r.y;
    switch (mPatternType) {
      case kRingPattern:
        if (std::fabs(dist - r.radius) <= 3.5) return &r;
        break;
      case kCBEDSpotPattern:
        if (r.h * mZoneAxis.x + r.k * mZoneAxis.y + r.l * mZoneAxis.z == 0 &&
            r.radius * r.radius > static_cast<float>(dx * dx + dy * dy))
          return &r;
        break;
      default:
        // The slack is in squared pixels: a spot of radius 0 is hit up to the offset (1, 1), while
        // one of radius 10 reaches only to about 10.1 pixels.
        if (static_cast<float>(dx * dx + dy * dy) - r.radius * r.radius < 3) return &r;
        break;
    }
  }
  return nullptr;
}

bool TRecipLattice::InObject(const platform::Point& p) const { return FindReflection(p) != nullptr; }

bool TRecipLattice::InPattern(platform::Point p, bool& above, bool& left) const {
  // Both flags are set before the search, so they hold even when the result is false. Screen v
  // grows downwards, hence negative means above.
  above = p.v - mCenter.v < 0;
  left = p.h - mCenter.h < 0;
  const double dist = std::hypot(p.h - mCenter.h, p.v - mCenter.v);
  for (const TReflection& r : mReflections) {
    if (!r.visible) continue;
    if (mIsRing) {
      if (std::fabs(dist - r.radius) <= 3.5) return true;
    } else {
      const auto rad = static_cast<std::int32_t>(r.radius);
      if (p.h >= r.x - rad && p.h < r.x + rad && p.v >= r.y - rad && p.v < r.y + rad) return true;
    }
  }
  return false;
}

void TRecipLattice::SnapRectToReflections(platform::Rect& r) {
  const std::int32_t W = r.right - r.left, H = r.bottom - r.top;
  const platform::Point c{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  // Right and bottom are derived from left and top, so the size survives the integer halving: a
  // width of 5 centred on x = 100 runs from 98 to 103.
  auto centreOn = [&](std::int32_t x, std::int32_t y) {
    r.left = x - W / 2;
    r.right = r.left + W;
    r.top = y - H / 2;
    r.bottom = r.top + H;
  };
  if (const TReflection* hit = FindReflection(c)) {
    centreOn(hit->x, hit->y);
  } else {
    const TReflection *nearest = nullptr, *second = nullptr;
    double d1 = 1e20, d2 = 1e20;
    for (const TReflection& e : mReflections) {
      if (!e.visible) continue;
      const double dx = e.x - c.h, dy = e.y - c.v, d = dx * dx + dy * dy;
      // The former nearest moves down to second place. Squared distances 9, 4, 6 in that order end
      // with 4 as nearest and 6 as second.
      if (d < d1) {
        second = nearest;
        d2 = d1;
        nearest = &e;
        d1 = d;
      } else if (d < d2) {
        second = &e;
        d2 = d;
      }
    }
    // With fewer than two visible reflections the rectangle stays where it was, yet it is still
    // stored below.
    if (nearest && second) {
      centreOn((nearest->x + second->x) / 2, (nearest->y + second->y) / 2);
      char text[128];
      std::snprintf(text, sizeof text, "Between [%d,%d,%d] & [%d,%d,%d]", nearest->h, nearest->k,
                    nearest->l, second->h, second->k, second->l);
      WriteStatus(text);
    }
  }
  mSnapRect = r;
}

void TRecipLattice::SnapDiskToReflection() {
  // Discs of this radius just touch when their centres are mShortestG apart: 0.5 gives 0.25.
  mDiskRadius = 0.5f * mShortestG;
  char text[64];
  platform::FormatInto(text, sizeof text, "Rad = %.2f", mDiskRadius);
  WriteStatus(text);
}

bool TRecipLattice::SetOptions() {
  const auto& hooks = RecipLatticeUserHooks();
  // False means that nothing was applied: the type has no dialog here, no hook is installed, or
  // the dialog was declined.
  if (mPatternType == kCBEDSpotPattern || !hooks.runOptionDialog) return false;
  if (!hooks.runOptionDialog(*this)) return false;
  if (mMakeImage) {
    ShowAsImage();
  } else if (hooks.updateWindow) {
    hooks.updateWindow(*this, GetObjectRect());
  }
  return true;
}

bool TRecipLattice::ShowAsImage() {
  const char* name = mPatternType == kRingPattern    ? "Kinematical Ring Pattern"
                     : mPatternType == kKCBEDPattern ? "Kinematical CBED Pattern"
                                                     : "Kinematical SAD Pattern";
  // Null when rendering failed. Otherwise the image is held here until a window takes it, and is
  // destroyed on return if none did.
  std::unique_ptr<TImage> image = CreateImage();
  if (!image) return false;
  image->SetName(name);
  image->Display(nullptr, nullptr);
  // The window that opened for it owns it from now on.
  if (image->GetWindow()) static_cast<void>(image.release());
  return true;
}

void TRecipLattice::Edit() { SetOptions(); }

bool TRecipLattice::DoMouseRightClick(const platform::Point&, ToolType) {
  // The result is ignored, so the click counts as handled even if the dialog was declined.
  SetOptions();
  return true;
}

void TRecipLattice::Shift(int dh, int dv) {
  platform::Rect r = GetObjectRect();
  r.left += dh;
  r.right += dh;
  r.top += dv;
  r.bottom += dv;
  SetObjectRect(r);
}

bool TRecipLattice::DoWheelEvent(const platform::Point&, long delta) {
  // A notch of 48 is 10 %; a wheel turned far back (delta -240 or less) halves the pattern
  // instead of turning the scale to zero or below.
  const float factor = std::max(1.0f + static_cast<float>(delta) / 480.0f, 0.5f);
  // Factors multiply: two notches forward give 1.21, one forward and one back 0.99.
  mScale = std::max(mScale * factor, kSmallestScale);
  if (const auto& update = RecipLatticeUserHooks().updateWindow) update(*this, platform::Rect{});
  return true;
}

// One pointer position of a drag: a diffracted spot or ring changes the scale, the central disc
// changes convergence or disc radius. Returns whether a setting changed; the window is updated
// either way.
bool TRecipLattice::DragStep(const TReflection& r, platform::Point pointer, float& ratio) {
  const bool zero = r.h == 0 && r.k == 0 && r.l == 0;
  const float D = static_cast<float>(std::hypot(pointer.h - mCenter.h, pointer.v - mCenter.v));
  platform::Rect area = GetObjectRect();
  auto followScale = [&] {
    // A spot dragged onto the centre would make the scale zero: it stays where it was.
    if (!(r.g > 0) || D / r.g < kSmallestScale) return false;
    // Puts the dragged reflection at the pointer's distance from the centre: g = 0.5 at 150 pixels
    // gives a scale of 300.
    mScale = D / r.g;
    const std::int32_t cx = (area.left + area.right) / 2, cy = (area.top + area.bottom) / 2;
    const std::int32_t half = static_cast<std::int32_t>(std::lround(mScale * mGMax + 30));
    // The area only grows, covering the old rectangle as well as the new pattern, so that remains
    // of a larger pattern are redrawn when it shrinks.
    area = {std::min(area.top, cy - half), std::min(area.left, cx - half),
            std::max(area.bottom, cy + half), std::max(area.right, cx + half)};
    return true;
  };
  bool changed = false;
  switch (mPatternType) {
    case kSADPattern:
      if (!zero) {
        changed = followScale();
      } else {
        // The ratio is convergence per pixel, fixed at the mouse press. A convergence of 2 at
        // radius 10 gives 0.2, so dragging to 15 pixels sets 3. A ratio of 0 leaves the
        // convergence unchanged.
        const float u = ratio * D;
        if (u > 0.0001f) {
          mConvergenceMrad = u;
          ratio = u / D;
          changed = true;
        }
      }
      break;
    case kKCBEDPattern:
      if (!zero) {
        changed = followScale();
      } else if (D > 0) {
        // The rim of the central disc follows the pointer; dividing by the scale turns pixels back
        // into reciprocal units.
        mDiskRadius = D / mScale;
        changed = true;
      }
      break;
    case kRingPattern:
      changed = !zero && followScale();
      break;
    default:
      break;
  }
  if (const auto& update = RecipLatticeUserHooks().updateWindow) update(*this, area);
  return changed;
}

bool TRecipLattice::DoMouseDown(const platform::Point& p, ToolType tool, bool doubleClick) {
  if (doubleClick) {
    Edit();
    return true;
  }
  if (tool != kPointerTool) return false;
  const TReflection* found = FindReflection(p);
  if (!found) return false;
  // A copy, because the drag keeps using the reflection while settings change and the window
  // updates, and should not depend on the table staying in place.
  const TReflection r = *found;
  const float R = std::fabs(r.radius);
  const float dist = static_cast<float>(std::hypot(p.h - r.x, p.v - r.y));
  const bool zero = r.h == 0 && r.k == 0 && r.l == 0;
  char text[128];
  if (!zero) {
    platform::FormatInto(text, sizeof text, " [%hd,%hd,%hd] V=%.2fV g=%.2f \xC3\x85-1", r.h, r.k, r.l, r.amplitude,
                         r.g);
    WriteStatus(text);
  } else {
    // The centre of a ring pattern has nothing to drag.
    if (mIsRing) return false;
    if (mPatternType == kSADPattern || mPatternType == kKCBEDPattern) {
      TVector zone;
      GetCurrentZoneAxis(zone);
      platform::FormatInto(text, sizeof text, "Zone Axis [%ld,%ld,%ld] V0 = %.2fV", std::lround(zone.x),
                           std::lround(zone.y), std::lround(zone.z), r.amplitude);
      WriteStatus(text);
    }
    // The central disc is gripped near its rim or outside it. With radius 20, a press 10 pixels
    // from the middle ends here, one at 17 goes on.
    if (R - dist > 4) return false;
  }
  if (mPatternType == kCBEDSpotPattern) return false;
  // KCBED discs can be large, so a scale drag must start within 8 pixels of the disc's centre.
  if (mPatternType == kKCBEDPattern && !zero && dist > 8) return false;
  // A spot of radius 0 has no convergence to scale.
  float ratio = r.radius > 0 ? mConvergenceMrad / r.radius : 0.0f;
  // The callback refers to local variables, so the hook must finish the whole drag before it
  // returns and must not keep the callback.
  if (const auto& track = RecipLatticeUserHooks().trackMouse)
    track(*this, [&](platform::Point pointer) { DragStep(r, pointer, ratio); });
  return false;
}

bool TRecipLattice::IsEditable() const { return true; }

void TRecipLattice::Draw(platform::TPort& port, bool /*redraw*/) {
  if (const auto& draw = RecipLatticeUserHooks().drawPattern) draw(*this, port);
}

// The settings item belongs to the pattern while it is selected; otherwise the selected object
// and the window decide it.
void TRecipLattice::DoCommand(long cmd, bool* handled) {
  if (static_cast<std::uint32_t>(cmd) != kOptionsCommand || !IsSelected()) return;
  SetOptions();
  if (handled) *handled = true;
}

// Asking for the status also renames the menu item, so its text follows the pattern type of the
// selected object.
bool TRecipLattice::GetCommandStatus(long cmd, bool* enabled, bool* /*mark*/) {
  if (static_cast<std::uint32_t>(cmd) != kOptionsCommand || !IsSelected()) return false;
  if (const auto& rename = RecipLatticeUserHooks().setMenuText) rename(kOptionsCommand, OptionsMenuText());
  if (enabled) *enabled = true;
  return true;
}

const char* TRecipLattice::OptionsMenuText() const {
  // Without a default case, compilers that check enum switches can report a newly added type; the
  // empty text covers values outside the enum.
  switch (mPatternType) {
    case kSADPattern: return "SAD Pattern Settings...";
    case kRingPattern: return "Ring Pattern Settings...";
    case kKCBEDPattern: return "KCBED Pattern Settings...";
    case kCBEDSpotPattern: return "CBED Pattern Settings...";
  }
  return "";
}

std::unique_ptr<TRecipLattice> RunKinematicalPatternCommand(const TCrystal& crystal,
                                                            DiffractionPatternType type,
                                                            float kilovolts, float wavelength,
                                                            float convergenceRad, const TVector& zone) {
  auto lattice = std::make_unique<TRecipLattice>(&crystal, type);
  if (!lattice->mValid) return nullptr;
  // Microscope and zone axis are set before the dialog runs, so it starts from the values passed
  // in.
  lattice->SetMicroscope(kilovolts, wavelength, convergenceRad);
  lattice->SetSpotPatternZoneAxis(zone);
  const auto& run = RecipLatticeUserHooks().runOptionDialog;
  // Null does not always mean failure: it is returned for an invalid lattice, a missing or
  // declined dialog, and also after the pattern was shown as an image.
  if (!run || !run(*lattice)) return nullptr;
  if (lattice->mMakeImage) {
    lattice->ShowAsImage();  // the lattice goes with the command
    return nullptr;
  }
  return lattice;
}
