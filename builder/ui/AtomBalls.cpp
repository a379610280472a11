#include "builder/ui/AtomBalls.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <unordered_map>

#include "platform/ui/PixelSprite.h"
#include "platform/ui/Port.h"
#include "platform/ui/RecordedPicture.h"
#include "platform/ui/Region.h"

namespace qrvs::builder {
namespace {

// The selected ball's dense fill and the marked ball's light pattern over it.
constexpr platform::TPattern kSelectedPattern = platform::kDarkGrayPattern;
constexpr platform::TPattern kMarkedPattern = platform::kDarkGrayPattern;
constexpr int kRings = 64;

platform::Rect Square(std::int32_t h, std::int32_t q, std::int32_t r) { return platform::MakeRect(h - r, q - r, h + r, q + r); }

void PaintDisc(platform::TPort& port, std::int32_t h, std::int32_t q, std::int32_t r, platform::RGBColor color) {
  port.ForeColor(color);
  port.PaintOval(Square(h, q, r));
}

std::uint16_t Channel(float value) { return static_cast<std::uint16_t>(std::clamp(value, 0.0f, 65535.0f)); }

// The flat ball's overlay for its state.
void DrawOverlay(platform::TPort& port, const TBallLook& look, std::int32_t h, std::int32_t q, std::int32_t r) {
  if (look.state != 1 && look.state != 2) return;
  const platform::RGBColor back = port.GetBackColor();
  port.BackColor(platform::kWhite);
  port.ForeColor(look.color);
  if (look.state == 1) {
    port.PenPattern(kSelectedPattern);
    port.PaintOval(Square(h, q, r));
    port.PenNormal();
    port.ForeColor(platform::kBlack);
    port.PenSize(3, 3);
    port.FrameOval(Square(h, q, r));
  } else {
    port.PenPattern(kMarkedPattern);
    port.PenMode(platform::TransferMode::NotOr);
    port.PaintOval(Square(h, q, r - 1));
  }
  port.PenNormal();
  port.BackColor(back);
}

void DrawFlatBall(platform::TPort& port, const TBallLook& look, std::int32_t h, std::int32_t q, std::int32_t r) {
  PaintDisc(port, h, q, r, look.color);
  if (look.highlight) PaintDisc(port, h + r / 3, q - r / 3, r / 4, platform::kWhite);
  port.ForeColor(platform::kBlack);
  port.FrameOval(Square(h, q, r));
  DrawOverlay(port, look, h, q, r);
}

// The ball of rings: the disc of radius R = r − 1 in a quarter of the colour, then 64 discs, each
// brighter by √1.05, each the projection of the cap of the sphere whose cosine to the light is at
// least i / 64, so the ball brightens toward the light; then a highlight of r / 4 steps.
void PaintShading(platform::TPort& port, const TBallLook& look, std::int32_t h, std::int32_t q, std::int32_t r) {
  const std::int32_t R = r - 1, q4 = r / 4;
  const float lx = look.lightX, ly = look.lightY, lz = look.lightZ;
  const float rho = std::sqrt(lx * lx + ly * ly);
  // Light along the view: rings about the centre.
  const float e =
      rho > 0 ? std::atan(lz / rho) : (lz >= 0 ? std::numbers::pi_v<float> / 2 : -std::numbers::pi_v<float> / 2);
  const float ux = rho > 0 ? lx / rho : 0, uy = rho > 0 ? ly / rho : 0;
  float c[3] = {static_cast<float>(static_cast<int>(look.color.red * 0.25f)),
                static_cast<float>(static_cast<int>(look.color.green * 0.25f)),
                static_cast<float>(static_cast<int>(look.color.blue * 0.25f))};
  PaintDisc(port, h, q, R, {Channel(c[0]), Channel(c[1]), Channel(c[2])});
  const float f = std::exp(std::log(1.05f) * 32 * 0.015625f);
  platform::RGBColor ring, spot;
  bool spotFound = false;
  std::int32_t dx = 0, dy = 0;
  for (int i = 0; i < kRings; ++i) {
    for (float& channel : c) channel = std::min(channel * f, 65535.0f);
    ring = {Channel(c[0]), Channel(c[1]), Channel(c[2])};
    const float alpha = std::acos(static_cast<float>(i) / kRings);
    const float t = alpha < e ? e - alpha : 0;
    const float c1 = static_cast<float>(R) * std::cos(t), c2 = static_cast<float>(R) * std::cos(e + alpha);
    const float mid = (c1 + c2) / 2;
    const auto ri = static_cast<std::int32_t>((c1 - c2) / 2);
    dx = static_cast<std::int32_t>(ux * mid);
    dy = static_cast<std::int32_t>(uy * mid);
    if (ri == q4) spot = ring, spotFound = true;
    PaintDisc(port, h + dx, q - dy, ri, ring);
  }
  // Where no ring has a quarter of the radius, the highlight starts from the last ring's colour.
  if (!spotFound) spot = ring;
  if (look.highlight && q4 > 0) {
    float s[3] = {static_cast<float>(spot.red), static_cast<float>(spot.green), static_cast<float>(spot.blue)};
    float step = 0;
    for (const float channel : s) step = std::max(step, 1.5f * (65535.0f - channel) / static_cast<float>(q4));
    for (std::int32_t j = 0; j < q4; ++j) {
      PaintDisc(port, h + dx, q - dy, q4 - j, {Channel(s[0]), Channel(s[1]), Channel(s[2])});
      for (float& channel : s) channel = std::min(channel + step, 65535.0f);
    }
  }
}

// The shaded ball inside the disc of radius r − 1 and its rim. A picture keeps the inside, rings
// of pixels, as an image, and the rim as the circle it is.
void DrawShadedBall(platform::TPort& port, const TBallLook& look, std::int32_t h, std::int32_t q, std::int32_t r) {
  const platform::TRegion saved = port.GetClip();
  port.SetClip(saved.Intersected(platform::TRegion::FromOval(Square(h, q, r - 1))));
  platform::RecordDrawingAsImage(port, [&] { PaintShading(port, look, h, q, r); });
  port.SetClip(saved);
  platform::Rect box = Square(h, q, r);
  if (r > 4) box = platform::MakeRect(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1);
  port.ForeColor(look.rim);
  port.PenSize(2, 2);
  port.FrameOval(box);
  port.PenNormal();
}

// Sprites kept between redraws; a long session of changing lights starts afresh now and then.
constexpr std::size_t kMostKeptSprites = 20000;

}  // namespace

struct TBallLookHash {
  std::size_t operator()(const TBallLook& a) const {
    std::size_t k = static_cast<std::size_t>(a.style);
    auto mix = [&k](std::uint64_t v) { k = (k ^ v) * 0x100000001b3ull; };
    mix(a.color.red), mix(a.color.green), mix(a.color.blue), mix(static_cast<std::uint32_t>(a.radius));
    mix(static_cast<std::uint32_t>(a.state)), mix(a.rim.red), mix(a.rim.green), mix(a.rim.blue);
    mix(static_cast<std::uint64_t>(a.phaseH * 8 + a.phaseV)), mix(a.highlight);
    for (const float v : {a.lightX, a.lightY, a.lightZ}) mix(static_cast<std::uint64_t>(std::hash<float>()(v)));
    return k;
  }
};

struct TBallSprites {
  std::unordered_map<TBallLook, std::unique_ptr<platform::TPixelSprite>, TBallLookHash> sprites;
  std::uint64_t KeptBytes() const {
    std::uint64_t bytes = 0;
    for (const auto& [look, sprite] : sprites)
      bytes += sizeof(look) + sizeof(*sprite) + sprite->runs.capacity() * sizeof(platform::TSpriteRun) +
               sprite->values.capacity() * sizeof(std::uint32_t);
    return bytes;
  }
};

namespace {

numeric::TKeptObject<TBallSprites>& KeptSprites() {
  static numeric::TKeptObject<TBallSprites> kept;
  return kept;
}

}  // namespace

TBallSpritesUse UseBallSprites() { return KeptSprites().Use(); }

void DrawBallLook(platform::TPort& port, const TBallLook& look, std::int32_t h, std::int32_t q) {
  const std::int32_t r = std::max(look.radius, 1);
  switch (look.style) {
    case TBallStyle::kFlat: DrawFlatBall(port, look, h, q, r); break;
    case TBallStyle::kShaded: DrawShadedBall(port, look, h, q, r); break;
    case TBallStyle::kOutline:
      port.ForeColor(look.color);
      if (look.radius > 1) port.FrameOval(Square(h, q, look.radius - 1));
      break;
  }
  port.ForeColor(platform::kBlack);
}

void TrimBallSprites() {
  const TBallSpritesUse kept = UseBallSprites();
  if (kept->sprites.size() >= kMostKeptSprites) kept->sprites.clear();
}

std::int32_t BallSpriteReach(std::int32_t radius) { return std::max(radius, 1) + 4; }

const platform::TPixelSprite& BallSprite(const TBallLook& look) {
  // The caller's own use keeps the sprite after this one goes.
  const TBallSpritesUse use = UseBallSprites();
  auto& kept = use->sprites;
  auto found = kept.find(look);
  if (found != kept.end()) return *found->second;
  const std::int32_t reach = BallSpriteReach(look.radius);
  auto sprite = std::make_unique<platform::TPixelSprite>(platform::MakePixelSprite(
      reach, [&](platform::TPort& port, std::int32_t h, std::int32_t v) { DrawBallLook(port, look, h, v); },
      look.phaseH, look.phaseV));
  return *kept.emplace(look, std::move(sprite)).first->second;
}

}  // namespace qrvs::builder
