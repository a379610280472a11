// The colour tables of images and the ready-made palettes.

#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "image/TPalette.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Builds colour ramps and installs them in the table an image is drawn with. The ready-made
// palettes make up to 128 colours and pass them through ApplyPalette to TImage::SetPalette, which
// creates the image's own table on first need, overwrites its leading entries and renders again.
// An image without its own table falls back to AppColors. mIndexedPalette is separate storage that
// reaches the display when ResetIndexedPalette is called.
constexpr int kImageTableEntries = 194;
constexpr int kPaletteColors = 128;

std::uint16_t Channel(double fraction) {
  return static_cast<std::uint16_t>(std::lround(std::clamp(fraction, 0.0, 1.0) * 65535.0));
}

// Gives the palette to the image and records its kind.
void ApplyPalette(TImage* image, const std::vector<platform::RGBColor>& colors, int kind) {
  if (image == nullptr) return;
  image->SetPalette(colors.data(), static_cast<short>(colors.size()));
  image->mPaletteKind = kind;
}

std::vector<platform::RGBColor> ApplicationColors() {
  const platform::ColorTable& app = AppColors();
  const std::size_t n = std::min<std::size_t>(kPaletteColors, app.size());
  return {app.begin(), app.begin() + static_cast<std::ptrdiff_t>(n)};
}

}  // namespace

TPalette::TPalette(const TPalette* other) {
  if (other == nullptr) return;
  mCount = other->mCount;
  if (mCount >= 1 && mCount <= 256)
    std::copy_n(other->mColors.begin(), mCount, mColors.begin());
}

TPalette::TPalette(const platform::RGBColor* colors, short n) : mCount(n) {
  if (colors != nullptr && n >= 1 && n <= 256) std::copy_n(colors, n, mColors.begin());
}

// Splits the hue circle into six sectors, in which one channel holds v, one holds the low level p
// and one ramps by q or t. Hue 21845 is a third of the circle: h = 2, f = 0 and t = p, which at
// full saturation and value gives pure green.
platform::RGBColor HSV2RGB(std::uint16_t hue, std::uint16_t saturation, std::uint16_t value) {
  const double v = value / 65535.0;
  const double s = saturation / 65535.0;
  double h = hue / 65535.0 * 6.0;
  // Full hue scales to 6, one past the last sector, and wraps to red.
  if (h >= 6.0) h = 0.0;
  const int sector = static_cast<int>(h);
  const double f = h - sector;
  const double p = v * (1 - s);
  const double q = v * (1 - s * f);
  const double t = v * (1 - s * (1 - f));
  switch (sector) {
    case 0: return {Channel(v), Channel(t), Channel(p)};
    case 1: return {Channel(q), Channel(v), Channel(p)};
    case 2: return {Channel(p), Channel(v), Channel(t)};
    case 3: return {Channel(p), Channel(q), Channel(v)};
    case 4: return {Channel(t), Channel(p), Channel(v)};
    default: return {Channel(v), Channel(p), Channel(q)};
  }
}

// Entry 0 is white, 1 to 128 run from white to black, 129 to 192 go once round the hues and 193 is
// black.
platform::ColorTable MakeImageColorTable() {
  platform::ColorTable table(kImageTableEntries);
  table[0] = platform::kWhite;
  for (int e = 1; e <= 128; ++e) {
    const auto grey = static_cast<std::uint16_t>(static_cast<float>((128 - e) * 65535.0 / 127.0));
    table[static_cast<std::size_t>(e)] = {grey, grey, grey};
  }
  for (int e = 129; e <= 192; ++e)
    table[static_cast<std::size_t>(e)] =
        HSV2RGB(static_cast<std::uint16_t>(65535 * (e - 129) / 63), 65535, 65535);
  table[193] = platform::kBlack;
  return table;
}

// Overwrites entries from 0 on and leaves the rest, so a 128-colour palette keeps the hues from
// 129 up. A null pointer or a count below 1 changes no colour but still creates the table and
// renders again.
void TImage::SetPalette(const platform::RGBColor* colors, short n) {
  if (!mColorTable) mColorTable = MakeImageColorTable();
  const int count = std::min<int>(n, static_cast<int>(mColorTable->size()));
  for (int i = 0; i < count && colors != nullptr; ++i)
    (*mColorTable)[static_cast<std::size_t>(i)] = colors[i];
  // The pixels have not changed, so their statistics need no new pass.
  Update(false);
  if (const auto& redraw = ImageDisplayHooks().updateWindow; redraw && mWindow != nullptr)
    redraw(*this);
}

const platform::ColorTable& TImage::DisplayColors() const {
  return mColorTable ? *mColorTable : AppColors();
}

void TImage::SetIndexedPalette(const platform::RGBColor* colors, short n) {
  const int count = std::clamp<int>(n, 0, 256);
  mIndexedPalette.assign(colors, colors + (colors != nullptr ? count : 0));
  mPaletteKind = 2;
}

void TImage::ResetIndexedPalette() {
  if (mIndexedPalette.empty()) return;
  const auto c = static_cast<int>(mIndexedPalette.size());
  std::vector<platform::RGBColor> colors;
  // A full set is thinned to its even entries, 0 to 254, giving 128 colours; a smaller one is cut
  // at 128.
  if (c == 256) {
    for (int i = 0; i < 256; i += 2) colors.push_back(mIndexedPalette[static_cast<std::size_t>(i)]);
  } else {
    colors.assign(mIndexedPalette.begin(), mIndexedPalette.begin() + std::min(c, kPaletteColors));
  }
  SetPalette(colors.data(), static_cast<short>(colors.size()));
  mPaletteKind = 2;
}

void TImage::InvertPalette() {
  // The image gets its own table first, filled with the application colours it was showing, so
  // that the reversal starts from those and leaves the shared table alone.
  if (!mColorTable) {
    mColorTable = MakeImageColorTable();
    const platform::ColorTable& app = AppColors();
    std::copy_n(app.begin(), std::min<std::size_t>(kPaletteColors, app.size()), mColorTable->begin());
  }
  std::reverse(mColorTable->begin(), mColorTable->begin() + kPaletteColors);
}

void SetGrayScalePalette(TImage* image) {
  std::vector<platform::RGBColor> colors(kPaletteColors);
  for (int i = 0; i < kPaletteColors; ++i) {
    const auto g = static_cast<std::uint16_t>(65535 * (127 - i) / 127);
    colors[static_cast<std::size_t>(i)] = {g, g, g};
  }
  ApplyPalette(image, colors, 1);
}

void SetBlackBodyPalette(TImage* image) {
  // Black through red and yellow to white, the colours of a glowing body as it heats; colour j
  // of the ramp is shown at index 127 − j so that the black limit is black.
  std::vector<platform::RGBColor> colors(kPaletteColors);
  // Red rises over j = 0 to 42, green over 43 to 85 and blue from 86. The last step is 41 of 42,
  // so index 0 gets blue 63974, just short of white.
  for (int j = 0; j < kPaletteColors; ++j) {
    platform::RGBColor c;
    if (j <= 42)
      c = {static_cast<std::uint16_t>(65535 * j / 42), 0, 0};
    else if (j <= 85)
      c = {65535, static_cast<std::uint16_t>(65535 * (j - 43) / 42), 0};
    else
      c = {65535, 65535, static_cast<std::uint16_t>(65535 * (j - 86) / 42)};
    colors[static_cast<std::size_t>(127 - j)] = c;
  }
  ApplyPalette(image, colors, 5);
}

void SetRainbowPalette(TImage* image) {
  std::vector<platform::RGBColor> colors(kPaletteColors);
  // Dividing by 192 rather than 127 stops the hue at 43348, near blue, so the ramp does not return
  // to red.
  for (int i = 0; i < kPaletteColors; ++i)
    colors[static_cast<std::size_t>(i)] = HSV2RGB(static_cast<std::uint16_t>(65535 * i / 192), 60000, 60000);
  ApplyPalette(image, colors, 6);
}

// Uses the same colours as SetIndexedPalette below; the recorded kind is what differs.
void SetRGBColor(TImage* image) { ApplyPalette(image, ApplicationColors(), 3); }

void SetIndexedPalette(TImage* image) { ApplyPalette(image, ApplicationColors(), 2); }

void InvertPalette(TImage* image) {
  if (image != nullptr) image->InvertPalette();
}
