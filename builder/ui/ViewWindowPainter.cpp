#include "builder/ui/ViewWindowPainter.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "app/ui/ApplicationColors.h"
#include "builder/CellFaces.h"
#include "builder/ScreenAtomOperations.h"
#include "builder/TBuilderState.h"
#include "builder/ui/BackgroundImage.h"
#include "builder/ui/ScreenBalls.h"
#include "crystal/ElementData.h"
#include "platform/ui/Port.h"

namespace qrvs::builder {
namespace {

// The hidden faces' pen and the plane's hatching: a dense pattern whose few 0 bits the
// inverted exclusive-or turns over, so the atoms under the plane still show.
constexpr platform::TPattern kHiddenFacePattern = platform::kLightGrayPattern;
constexpr platform::TPattern kPlanePattern{{0x77, 0xff, 0xdd, 0xff, 0x77, 0xff, 0xdd, 0xff}};

std::int32_t Round(float v) { return static_cast<std::int32_t>(std::lround(v)); }

// Bold letters of the fixed-pitch label font fill their whole advance at these sizes, so that
// neighbours such as V and W run into one another: bold text gets a pixel between its letters,
// as the bold of a screen font had.
int LetterGap(std::uint8_t face) { return (face & platform::kBoldText) != 0 ? 1 : 0; }

// The text's letters, each with the bytes that continue its UTF-8 sequence.
std::vector<std::string_view> Letters(std::string_view text) {
  std::vector<std::string_view> letters;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t end = i + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    letters.push_back(text.substr(i, end - i));
    i = end;
  }
  return letters;
}

}  // namespace

platform::RGBColor ViewElementColor(const TBuilderState& state, int atomicNumber) {
  platform::RGBColor c{32896, 32896, 32896};
  if (atomicNumber >= 1 && atomicNumber <= kNumRadii) {
    c = state.elementColors[static_cast<std::size_t>(atomicNumber - 1)];
    // The golden-ratio step keeps neighbouring atomic numbers far apart on the colour circle.
    if (c == platform::kBlack)
      c = HueToRGB(static_cast<std::uint16_t>(std::fmod(atomicNumber * 0.6180339887, 1.0) * 65535));
  }
  // As the 8-bit channels of the pictures hold it.
  for (std::uint16_t* channel : {&c.red, &c.green, &c.blue}) *channel = static_cast<std::uint16_t>((*channel >> 8) * 257);
  return c;
}

TViewWindowPainter::TViewWindowPainter(platform::TPort& port, const TBuilderState& state, const Xtal& crystal)
    : mPort(port), mState(state), mCrystal(crystal) {}

void TViewWindowPainter::Erase() {
  mPort.PenNormal();
  mPort.ClipWideOpen();
  mPort.BackColor(platform::kWhite);
  mPort.ForeColor(platform::kBlack);
  mPort.EraseRect(mPort.Bounds());
  DrawBackgroundImage(mState, mPort);
  mPlaneRegion = platform::TRegion();
}

void TViewWindowPainter::Line(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  if (x0 == x1 && y0 == y1) return;
  const std::int32_t rows = mState.geometry.yRes;
  mPort.MoveTo(x0, rows - y0 - 1);
  mPort.LineTo(x1, rows - y1 - 1);
}

void TViewWindowPainter::Face(const UCellFace& face, bool hidden) {
  mPort.PenNormal();
  mPort.ForeColor(platform::kBlack);
  if (hidden) mPort.PenPattern(kHiddenFacePattern);
  for (std::size_t k = 0; k < 4; ++k) {
    const auto& a = face.corner[k];
    const auto& b = face.corner[(k + 1) % 4];
    Line(Round(a[0]), Round(a[1]), Round(b[0]), Round(b[1]));
  }
  mPort.PenNormal();
}

void TViewWindowPainter::Plane(const TPlaneOnScreen& plane) {
  std::vector<platform::Point> outline;
  const std::int32_t rows = mState.geometry.yRes;
  for (const auto& v : plane.vertices) outline.push_back({Round(v[0]), rows - Round(v[1])});
  mPlaneRegion = platform::TRegion::FromPolygon(outline);
  mPort.PenNormal();
  mPort.ForeColor(platform::kBlack);
  mPort.PenPattern(kPlanePattern);
  mPort.PenMode(platform::TransferMode::NotXor);
  mPort.PaintRegion(mPlaneRegion);
  mPort.PenNormal();
}

void TViewWindowPainter::Ball(const ScreenAtomRec& atom) {
  if (atom.occupancy <= 0) return;
  const std::int32_t r = std::max<std::int32_t>(atom.radius, 1);
  const std::int32_t row = mState.geometry.yRes - atom.sy;
  const platform::Rect disc = platform::MakeRect(atom.sx - r, row - r, atom.sx + r, row + r);
  int z = 0;
  if (atom.crystal != nullptr || atom.atomicNumber < 0 ||
      atom.atomicNumber >= static_cast<std::int32_t>(mCrystal.atoms.size()))
    z = atom.atomicNumber;  // a cross-section ball holds its element
  else
    z = mCrystal.atoms[static_cast<std::size_t>(atom.atomicNumber)].atomicNumber;
  mPort.PenNormal();
  mPort.ForeColor(ViewElementColor(mState, z));
  mPort.PaintOval(disc);
  mPort.ForeColor(atom.state == 2 ? platform::kRed : platform::kBlack);
  if (atom.state == 2) mPort.PenSize(2, 2);
  mPort.FrameOval(disc);
  mPort.PenNormal();
  mPort.ForeColor(platform::kBlack);
}

bool TViewWindowPainter::Balls(const std::vector<ScreenAtomRec>& atoms, bool threeD, const std::array<float, 3>& plane,
                               bool onlyInDepthOrder) {
  const TScreenPlane screenPlane{plane, &mPlaneRegion};
  TScreenBallsOptions options;
  options.onlyInDepthOrder = onlyInDepthOrder;
  return threeD ? Print3DScreenBalls(mPort, mState, mCrystal, atoms, screenPlane, options)
                : Draw2DScreenBalls(mPort, mState, mCrystal, atoms, screenPlane, options);
}

int TViewWindowPainter::TextWidth(std::string_view text, int size, std::uint8_t face) {
  mPort.TextFont("monaco");
  mPort.TextSize(size);
  mPort.TextFace(face);
  const int gap = LetterGap(face);
  if (gap == 0) return mPort.StringWidth(text);
  int width = 0;
  for (const std::string_view letter : Letters(text)) width += mPort.StringWidth(letter) + gap;
  return std::max(0, width - gap);
}

void TViewWindowPainter::Text(std::string_view text, platform::Point at, int size, std::uint8_t face,
                              platform::RGBColor color, bool opaque) {
  mPort.TextFont("monaco");
  mPort.TextSize(size);
  mPort.TextFace(face);
  mPort.TextMode(opaque ? platform::TransferMode::Copy : platform::TransferMode::Or);
  mPort.ForeColor(color);
  const int gap = LetterGap(face);
  if (gap == 0) {
    mPort.MoveTo(at.h, at.v);
    mPort.DrawString(text);
  } else {
    // The gaps between the letters are part of the text's box, which copy mode clears.
    if (opaque) {
      const platform::TFontInfo font = mPort.GetFontInfo();
      mPort.BackColor(platform::kWhite);
      mPort.EraseRect(platform::MakeRect(at.h, at.v - font.ascent, at.h + TextWidth(text, size, face),
                                         at.v + font.descent));
    }
    std::int32_t h = at.h;
    for (const std::string_view letter : Letters(text)) {
      mPort.MoveTo(h, at.v);
      mPort.DrawString(letter);
      h += mPort.StringWidth(letter) + gap;
    }
  }
  mPort.ForeColor(platform::kBlack);
  mPort.TextMode(platform::TransferMode::Or);
}

}  // namespace qrvs::builder
