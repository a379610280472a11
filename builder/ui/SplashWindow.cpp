/*
 * Shows a floating window with a title picture and a turning cube of balls, driven by a chain of
 * timers. The constructor paints the window and starts the chain; each NextFrame draws one
 * picture, counts it and arms the timer for the next. Draw repaints the whole window with the
 * frame last shown. A click or, for the start-up splash, the frame limit leads to End, after which
 * the object lives on without a window.
 */
#include "builder/ui/SplashWindow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "platform/TickClock.h"
#include "platform/ui/Port.h"
#include "platform/ui/TickTimer.h"

namespace qrvs::builder {
namespace {

using platform::MakeRect;

constexpr std::int32_t kWidth = 420, kHeight = 200;
// The animation's square, moved by (8, 8) from the window's corner.
constexpr std::int32_t kFrameSide = 120, kFrameOffset = 8;
// Frames go round in 18 steps (the even ids of the pictures).
constexpr int kCycle = 18;

platform::TWindowSpec SplashSpec() {
  const platform::Rect screen = platform::MainScreenBounds();
  // Centred across, with a third of the spare height above: on a 1920 by 1080 screen at the
  // origin, left is 750 and top 293. The floor of 0 keeps the top left corner on a screen smaller
  // than the window.
  const std::int32_t left = screen.left + std::max(0, (screen.Width() - kWidth) / 2);
  const std::int32_t top = screen.top + std::max(0, (screen.Height() - kHeight) / 3);
  platform::TWindowSpec spec;
  spec.layer = platform::WindowLayer::Floating;
  spec.title = "PrismolithX";
  spec.bounds = MakeRect(left, top, left + kWidth, top + kHeight);
  spec.resizable = false;
  spec.closeBox = false;
  spec.showsMenuBar = false;
  return spec;
}

// The background picture: the program's name and what it does.
void DrawTitle(platform::TPort& port) {
  port.BackColor(platform::kWhite);
  port.EraseRect(port.Bounds());
  port.ForeColor({0x1000, 0x3000, 0x7000});
  port.TextFont("geneva");
  port.TextSize(28);
  port.TextFace(platform::kBoldText);
  port.MoveTo(150, 70);
  port.DrawString("PrismolithX");
  port.TextSize(12);
  port.TextFace(platform::kPlainText);
  port.ForeColor(platform::kBlack);
  port.MoveTo(150, 100);
  port.DrawString("Crystal structures, interfaces");
  port.MoveTo(150, 116);
  port.DrawString("and their diffraction patterns");
}

}  // namespace

TSplash::TSplash(bool untilClick, const platform::ColorTable& colors) : mUntilClick(untilClick) {
  // The size check guards the lookup, so an empty or short table leaves the text black.
  if (untilClick && colors.size() > 165) mTextColor = colors[165];
  mWindow = std::make_unique<platform::TPlatformWindow>(SplashSpec(), this);
  mWindow->Show();
  Draw(mWindow->Port());
  mWindow->InvalidateAll();
  NextFrame();
}

TSplash::~TSplash() {
  // The timer's callback holds this object, so it goes before anything else is torn down.
  mTimer.reset();
  if (mWindow) mWindow->SetHandler(nullptr);
}

void TSplash::Draw(platform::TPort& port) {
  const auto saved = port.SaveState();
  port.PenNormal();
  DrawTitle(port);
  port.ForeColor(mTextColor);
  port.TextSize(10);
  port.TextFace(platform::kPlainText);
  port.MoveTo(270, 185);
  port.DrawString(kVersionText);
  port.ForeColor(platform::kBlack);
  port.PenSize(4, 4);
  port.FrameRect(port.Bounds());
  port.PenNormal();
  port.RestoreState(*saved);
  // mFrames counts frames already drawn, so the one on show is mFrames - 1; before the first it is
  // 0.
  DrawFrame(port, mFrames > 0 ? mFrames - 1 : 0);
}

void TSplash::DrawFrame(platform::TPort& port, int frame) {
  // A cube of eight atoms turning about the vertical, seen from a little above.
  const auto saved = port.SaveState();
  const platform::Rect box = MakeRect(kFrameOffset, kFrameOffset, kFrameOffset + kFrameSide, kFrameOffset + kFrameSide);
  port.PenNormal();
  port.BackColor(platform::kWhite);
  port.EraseRect(box);
  // One step is 20 degrees; frame 24 gives 24 % 18 = 6, hence 120 degrees.
  const double turn = 2.0 * std::numbers::pi * (frame % kCycle) / kCycle;
  const double tilt = 0.45;
  struct TBall {
    double h, v, depth;
    int corner;
  };
  std::array<TBall, 8> balls{};
  for (int k = 0; k < 8; ++k) {
    // The three bits of k pick the signs of x, y and z: k = 5 is the corner (1, -1, 1).
    const double x = (k & 1) ? 1 : -1, y = (k & 2) ? 1 : -1, z = (k & 4) ? 1 : -1;
    const double xr = x * std::cos(turn) + z * std::sin(turn);
    const double zr = -x * std::sin(turn) + z * std::cos(turn);
    const double yr = y * std::cos(tilt) - zr * std::sin(tilt);
    const double depth = y * std::sin(tilt) + zr * std::cos(tilt);
    balls[static_cast<std::size_t>(k)] = {box.left + kFrameSide / 2 + 32 * xr, box.top + kFrameSide / 2 - 32 * yr, depth, k};
  }
  // Far balls first, so that nearer ones cover them; the corner number travels along because
  // sorting loses the index.
  std::sort(balls.begin(), balls.end(), [](const TBall& a, const TBall& b) { return a.depth < b.depth; });
  for (const TBall& b : balls) {
    // Depth runs within about ±1.71, so the radius goes from 6 at the back to 12 in front.
    const int r = static_cast<int>(std::lround(9 + 2 * b.depth));
    const int h = static_cast<int>(std::lround(b.h)), v = static_cast<int>(std::lround(b.v));
    // One red ball makes the turning readable, since the cube alone looks the same after every
    // quarter turn.
    port.ForeColor(b.corner == 0 ? platform::RGBColor{0xD000, 0x2000, 0x2000} : platform::RGBColor{0x2000, 0x5000, 0xD000});
    port.PaintOval(MakeRect(h - r, v - r, h + r, v + r));
    port.ForeColor(platform::kBlack);
    port.FrameOval(MakeRect(h - r, v - r, h + r, v + r));
  }
  port.RestoreState(*saved);
}

void TSplash::NextFrame() {
  if (!mWindow) return;
  // Frames 0 to 24 are drawn, and the call after them closes the window, so the last frame also
  // stays its 5 ticks.
  if (!mUntilClick && mFrames >= kSplashFrames) {
    End();
    return;
  }
  DrawFrame(mWindow->Port(), mFrames);
  mWindow->InvalidateRect(MakeRect(kFrameOffset, kFrameOffset, kFrameOffset + kFrameSide, kFrameOffset + kFrameSide));
  ++mFrames;
  mTimer = std::make_unique<platform::TTickTimer>(platform::TickCount() + kSplashFrameTicks, [this] { NextFrame(); });
}

bool TSplash::MouseDown(const platform::TMouseEvent&) {
  End();
  return true;
}

// Can be called again after the window is gone. The handler is cleared before the window is
// destroyed, and Running() is false from then on.
void TSplash::End() {
  mTimer.reset();
  if (!mWindow) return;
  mWindow->Hide();
  mWindow->SetHandler(nullptr);
  mWindow.reset();
}

std::unique_ptr<TSplash> DoAdvertise(bool untilClick, const platform::ColorTable& colors) {
  return std::make_unique<TSplash>(untilClick, colors);
}

}  // namespace qrvs::builder
