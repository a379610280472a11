#include "crystal/ui/CrystalDrawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "crystal/ElementData.h"
#include "numeric/Rounding.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/Port.h"
#include "platform/ui/Region.h"

namespace {

constexpr platform::RGBColor kBallBlack{0, 0, 0};
constexpr platform::RGBColor kSelectedRed{65535, 0, 0};

std::uint16_t BallComponent(float value) {
  return static_cast<std::uint16_t>(std::clamp(value, 0.0f, 65535.0f));
}

platform::RGBColor BallColor(const float c[3]) {
  return {BallComponent(c[0]), BallComponent(c[1]), BallComponent(c[2])};
}

platform::Rect OvalAbout(std::int32_t h, std::int32_t v, std::int32_t left, std::int32_t top,
                         std::int32_t right, std::int32_t bottom) {
  return platform::MakeRect(left + h, top + v, right + h, bottom + v);
}

}  // namespace

TAtomBall::TAtomBall(platform::TPort* port, float factor, const TAtom& atom)
    : mColor(atom.color), mRadius(factor * atom.radius), mPort(port) {
  // A radius that is not a number, negative or absurd would make a useless or huge world.
  if (!(mRadius >= 0)) mRadius = 0;
  mRadius = std::min(mRadius, 4096.0f);
  Create();
}

TAtomBall::~TAtomBall() = default;

platform::Rect TAtomBall::WorldBounds(float radius) {
  const int a = static_cast<int>(radius);
  const int b = a > 2 ? a : 3;
  return platform::MakeRect(a - b, a - b, a + b, a + b);
}

int TAtomBall::HighlightSteps(float radius) { return std::min(static_cast<int>(radius / 3), 16); }

platform::RGBColor TAtomBall::BaseColor(platform::RGBColor color) {
  return {static_cast<std::uint16_t>(color.red * 0.25f),
          static_cast<std::uint16_t>(color.green * 0.25f),
          static_cast<std::uint16_t>(color.blue * 0.25f)};
}

void TAtomBall::Create() {
  const platform::Rect bounds = WorldBounds(mRadius);
  mWorld = std::make_unique<platform::TOffscreenWorld>(bounds, mPort ? mPort->Depth() : 32);
  platform::TPort& port = mWorld->Port();
  const int a = static_cast<int>(mRadius);
  const int b = a > 2 ? a : 3;
  const int n = HighlightSteps(mRadius);
  const platform::RGBColor base = BaseColor(mColor);
  port.ForeColor(base);
  port.PaintOval(bounds);
  float c[3] = {static_cast<float>(base.red), static_cast<float>(base.green),
                static_cast<float>(base.blue)};
  const float f = static_cast<float>(std::exp(std::log(1.05) * 32 / 64));
  const float elevation = std::atan(2.1213205f);
  const int shift = static_cast<int>(mRadius);
  int o = 0;
  for (int s = 0; s < 64; ++s) {
    for (float& component : c) component = std::min(component * f, 65535.0f);
    const float tau = std::acos(static_cast<float>(s) / 64);
    const float F = static_cast<float>(b * std::cos(static_cast<double>(std::max(elevation - tau, 0.0f))));
    const float G = static_cast<float>(b * std::cos(static_cast<double>(tau + elevation)));
    o = static_cast<int>((F + G) * 0.5f * 0.70710677f);
    const int H = static_cast<int>((F - G) * 0.5f);
    port.ForeColor(BallColor(c));
    port.PaintOval(OvalAbout(shift, shift, o - H, -o - H, o + H, -o + H));
  }
  if (n > 0) {
    double step = 0;
    for (float component : c) step = std::max(step, (65535.0 - component) * 1.5 / n);
    for (int j = 0; j < n; ++j) {
      port.ForeColor(BallColor(c));
      port.PaintOval(OvalAbout(o + shift, -o + shift, j - n, j - n, n - j, n - j));
      for (float& component : c)
        component = static_cast<float>(std::min(component + step, 65535.0));
    }
  }
  port.ForeColor(kBallBlack);
}

void TAtomBall::Draw(float h, float v) const {
  if (!mWorld || !mPort) return;
  const int d = static_cast<int>(2 * mRadius);
  const platform::Rect source = platform::MakeRect(0, 0, d, d);
  const int dh = static_cast<int>(h - mRadius), dv = static_cast<int>(v - mRadius);
  const platform::Rect target = platform::MakeRect(dh, dv, dh + d, dv + d);
  const platform::TRegion mask = platform::TRegion::FromOval(
      platform::MakeRect(target.left + 1, target.top + 1, target.right - 1, target.bottom - 1));
  platform::CopyBits(mWorld->Port(), *mPort, source, target, platform::TransferMode::Copy, &mask);
}

namespace {

// Grows the rectangle to include the point.
void GrowCrystalRect(platform::Rect& r, std::int32_t h, std::int32_t v) {
  r.left = std::min(r.left, h);
  r.top = std::min(r.top, v);
  r.right = std::max(r.right, h);
  r.bottom = std::max(r.bottom, v);
}

std::int32_t NearPixel(float x) {
  return static_cast<std::int32_t>(numeric::near(std::clamp(x, -1.0e8f, 1.0e8f)));
}

}  // namespace

void DrawCrystalFaces(TCrystal& crystal, platform::TPort& port, bool visible,
                      platform::Rect* extent) {
  const bool selected = crystal.IsSelected();
  port.ForeColor(selected ? kSelectedRed : kBallBlack);
  if (selected) port.PenSize(3, 3);
  for (const UCellFace& face : crystal.mCellFaces) {
    if ((face.normal.z > 0) != visible) continue;
    platform::Point p[4];
    for (int c = 0; c < 4; ++c) {
      p[c] = {NearPixel(face.corners[c][0]), NearPixel(crystal.mViewHeight - face.corners[c][1])};
      if (extent) GrowCrystalRect(*extent, p[c].h, p[c].v);
    }
    for (int c = 0; c < 4; ++c) {
      port.MoveTo(p[c].h, p[c].v);
      port.LineTo(p[(c + 1) % 4].h, p[(c + 1) % 4].v);
    }
  }
  if (selected) {
    port.ForeColor(kBallBlack);
    port.PenSize(1, 1);
  }
}

void Draw3DScreenBalls(TCrystal& crystal, platform::TPort& port) {
  const float k = 1.0f / crystal.mAngstromPerPixel;
  const float factor = k * crystal.mAtomSizeFactor;
  std::array<int, kNumElements> ballOfElement;
  ballOfElement.fill(-1);
  std::vector<std::unique_ptr<TAtomBall>> balls;
  if (crystal.mAtomTypes) {
    for (const TAtom& type : crystal.mAtomTypes->atoms) {
      if (type.atomicNumber < 1 || type.atomicNumber > kNumElements) continue;
      ballOfElement[type.atomicNumber - 1] = static_cast<int>(balls.size());
      balls.push_back(std::make_unique<TAtomBall>(&port, factor, type));
    }
  }
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(crystal.mNumScreenAtoms, 0)),
                                 crystal.mScreenAtoms.size());
  const platform::RGBColor ring = port.GetForeColor();
  for (std::size_t i = 0; i < n; ++i) {
    const SAtom& s = crystal.mScreenAtoms[i];
    const float h = static_cast<float>(crystal.mViewRect.left + s.screenH);
    const float v = static_cast<float>(crystal.mViewRect.top + crystal.mViewHeight - s.screenV);
    const float R = std::max(3.0f, factor * s.radius);
    if (s.atomicNumber >= 1 && s.atomicNumber <= kNumElements &&
        ballOfElement[s.atomicNumber - 1] >= 0)
      balls[static_cast<std::size_t>(ballOfElement[s.atomicNumber - 1])]->Draw(h, v);
    platform::Rect box = platform::MakeRect(static_cast<int>(h - R), static_cast<int>(v - R),
                                            static_cast<int>(h + R), static_cast<int>(v + R));
    if (R > 4) box = platform::MakeRect(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1);
    port.ForeColor(ring);
    port.PenSize(2, 2);
    port.FrameOval(box);
    port.PenSize(1, 1);
  }
}

void DrawCrystalOrigin(TCrystal& crystal, platform::TPort& port) {
  const float k = 1.0f / crystal.mAngstromPerPixel;
  const auto& m = crystal.mViewMatrix.m;
  auto project = [&](float x, float y, float z) {
    return platform::Point{
        crystal.mViewRect.left + NearPixel(k * (m[0][0] * x + m[0][1] * y + m[0][2] * z) + m[0][3]),
        crystal.mViewRect.top + crystal.mViewHeight -
            NearPixel(k * (m[1][0] * x + m[1][1] * y + m[1][2] * z) + m[1][3])};
  };
  const platform::Point origin = project(0, 0, 0);
  const platform::Point ends[3] = {project(0.5f, 0, 0), project(0, 0.5f, 0), project(0, 0, 0.5f)};
  const platform::Point labels[3] = {project(0.6f, 0, 0), project(0, 0.6f, 0),
                                     project(0, 0, 0.6f)};
  port.PenSize(3, 3);
  port.ForeColor(platform::RGBColor{4300, 30000, 4000});
  for (const platform::Point& end : ends) {
    port.MoveTo(origin.h, origin.v);
    port.LineTo(end.h, end.v);
  }
  const char* names[3] = {"A", "B", "C"};
  for (int i = 0; i < 3; ++i) {
    port.MoveTo(labels[i].h, labels[i].v);
    port.DrawString(names[i]);
  }
  port.PenNormal();
  port.ForeColor(kBallBlack);
}

void DrawCrystalView(TCrystal& crystal, platform::TPort& port) {
  platform::Rect extent{};
  extent.left = extent.top = 10000;
  extent.right = extent.bottom = -10000;
  if (crystal.mViewMode == 0 && crystal.mShowUnitCell)
    DrawCrystalFaces(crystal, port, false, &extent);
  Draw3DScreenBalls(crystal, port);
  if (crystal.mViewMode == 0) {
    if (crystal.mShowUnitCell) DrawCrystalFaces(crystal, port, true, &extent);
    if (crystal.mShowOrigin) DrawCrystalOrigin(crystal, port);
  }
  if (extent.left <= extent.right && extent.top <= extent.bottom)
    crystal.SetObjectRect(extent.left - 50, extent.top - 50, extent.right + 50,
                          extent.bottom + 50);
  else
    crystal.SetObjectRect(0, 0, 0, 0);
}
