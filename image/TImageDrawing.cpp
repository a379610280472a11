// Drawing an image's picture into a port and showing an image in a window of its kind. The
// copying itself is the window layer's (ImageDisplayHooks.h).

#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "app/TObjectWindow.h"
#include "app/UserMessages.h"
#include "numeric/Rounding.h"
#include "numeric/WrapIndex.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

void CopyPicture(const TImage& image, platform::TPort& port, const platform::Rect& source,
                 const platform::Rect& target) {
  // Without an installed hook or an offscreen picture nothing is copied, and the caller is not
  // told.
  if (const auto& copy = ImageDisplayHooks().copyPicture; copy && image.mOffscreen)
    copy(*image.mOffscreen, image.DisplayColors(), port, source, target);
}

void DrawTrace(const TImage& image, platform::TPort& port) {
  if (image.mLineTrace) image.mLineTrace->Draw(port, true);
}

}  // namespace

platform::Rect AspectTargetRect(std::int32_t sw, std::int32_t sh, const platform::Rect& dst,
                                bool keep) {
  if (!keep || sw <= 0 || sh <= 0) return dst;
  // The smaller ratio makes both sides fit. A 200 × 100 picture in a 100 × 100 rectangle gets the
  // scale 0.5, becomes 100 × 50 and starts 25 rows below the top.
  const float s = std::min(static_cast<float>(dst.Width()) / static_cast<float>(sw),
                           static_cast<float>(dst.Height()) / static_cast<float>(sh));
  const auto nw = static_cast<std::int32_t>(numeric::near(s * static_cast<float>(sw)));
  const auto nh = static_cast<std::int32_t>(numeric::near(s * static_cast<float>(sh)));
  const std::int32_t left = (dst.left + dst.right) / 2 - nw / 2;
  const std::int32_t top = (dst.top + dst.bottom) / 2 - nh / 2;
  return platform::MakeRect(left, top, left + nw, top + nh);
}


void TImage::Draw(platform::TPort& port, bool) {
  if (!mOffscreen) CreateGWorld(true, false);
  // The picture is built on first use. Creation may leave none behind, so it is tested again
  // before its bounds are read.
  if (!mOffscreen) return;
  CopyPicture(*this, port, mOffscreen->Bounds(), mObjectRect);
  DrawTrace(*this, port);
  if (mSelected)
    if (const auto& frame = ImageDisplayHooks().drawSelectionFrame) frame(port, mObjectRect);
}

std::vector<platform::Point> ProfilePoints(const TImage& image, std::int32_t height) {
  // The profile spans the picture's height: the maximum at the top row, the minimum at the
  // bottom; a flat profile lies on the bottom row.
  const TArray& a = *image.mData;
  // The narrower of the two widths is taken so that the loop stays inside the array's first row.
  const long w = std::min(image.mWidth, a.mWidth);
  std::vector<platform::Point> points;
  const float range = image.mMaximum - image.mMinimum;
  const auto span = static_cast<float>(std::max(height - 1, 0));
  for (long i = 0; i < w; ++i) {
    // A transform is unwrapped so that zero frequency lies in the middle: with width 8, i = 0
    // reads element 4 and i = 4 reads element 0.
    const long e = image.mIsRealSpace ? i : numeric::WrapIndex(i - a.mWidth / 2, a.mWidth);
    const float v = a.mIsComplex ? std::hypot(a.mData[2 * e], a.mData[2 * e + 1]) : a.mData[e];
    // The display limits can be narrower than the data, so values are clamped to them. With limits
    // 0 and 10 and a height of 101, a value of 2.5 gives 0.25 and lands on row 75.
    const float norm = range != 0 ? std::clamp((v - image.mMinimum) / range, 0.0f, 1.0f) : 0.0f;
    points.push_back({static_cast<std::int32_t>(i), static_cast<std::int32_t>(numeric::near(span * (1 - norm)))});
  }
  return points;
}

void TImage::Draw(platform::TPort& port, const platform::Rect& destination, bool keepAspect) {
  if (!mOffscreen) CreateGWorld(true, false);
  if (!mOffscreen) return;
  if (mHeight == 1) {
    if (const auto& profile = ImageDisplayHooks().drawProfile)
      profile(port, ProfilePoints(*this, destination.Height()), static_cast<std::int32_t>(mWidth),
              destination.Height(), destination);
    // A profile fills the whole destination whatever keepAspect says, and that rectangle is
    // recorded as the image's place in the port.
    SetObjectRect(destination);
    return;
  }
  const platform::Rect target =
      AspectTargetRect(mOffscreen->mWidth, mOffscreen->mHeight, destination, keepAspect);
  CopyPicture(*this, port, mOffscreen->Bounds(), target);
  DrawTrace(*this, port);
  SetObjectRect(target);
}

// Draws a section of the picture. Unlike the overload for the whole picture it leaves the object
// rectangle alone, and it has no separate path for one-row images.
void TImage::Draw(platform::TPort& port, const platform::Rect& source,
                  const platform::Rect& destination, bool keepAspect) {
  if (!mOffscreen) CreateGWorld(true, false);
  if (!mOffscreen) return;
  const platform::Rect world = mOffscreen->Bounds();
  // Only the part of the source inside the picture is copied. The destination is not cut to match,
  // so that part is scaled to fill it, with proportions taken from the clipped size.
  const platform::Rect clipped =
      platform::MakeRect(std::max(source.left, world.left), std::max(source.top, world.top),
                         std::min(source.right, world.right), std::min(source.bottom, world.bottom));
  if (clipped.IsEmpty()) return;
  CopyPicture(*this, port, clipped,
              AspectTargetRect(clipped.Width(), clipped.Height(), destination, keepAspect));
  DrawTrace(*this, port);
}

namespace {

// A window's title from an image's name: the name less the extension of the file it came from
// ("Si110.tif" shows as "Si110"). Only a file's extension goes, a letter followed by letters and
// digits: the decimals of a number in the name stay ("STEM Image T=49.9\u00C5").
std::string TitleWithoutExtension(std::string name) {
  const auto dot = name.rfind('.');
  // A trailing dot is kept, and this test also ensures that the extension has a first character to
  // examine.
  if (dot == std::string::npos || dot + 1 == name.size()) return name;
  const std::string_view extension = std::string_view(name).substr(dot + 1);
  const auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  // "scan.v2" loses its ending because it begins with a letter, while "T=49.9" keeps its own
  // because a digit follows the dot.
  if (std::isalpha(static_cast<unsigned char>(extension.front())) &&
      std::all_of(extension.begin(), extension.end(), alnum))
    name.resize(dot);
  return name;
}

}  // namespace

// The window and rectangle arguments are ignored: the stored position is set first, then the image
// is displayed in a window of its own.
void TImage::DisplayAt(short h, short v, TObjectWindow*, const platform::Rect*) {
  mWindowPosition.h = h;
  mWindowPosition.v = v;
  Display(nullptr, nullptr);
}

void TImage::Display(TObjectWindow* window, const platform::Rect* rect) {
  const TImageDisplayHooks& sinks = ImageDisplayHooks();
  // An image has at most one window here. If it is already shown, that window is brought forward
  // and both arguments are disregarded.
  if (mWindow != nullptr) {
    if (sinks.selectWindow) sinks.selectWindow(*this);
    return;
  }
  // A window supplied by the caller is only attached. The title, the size check and the choice of
  // display type below apply to newly opened windows.
  if (window != nullptr) {
    if (rect != nullptr) SetObjectRect(*rect);
    SetWindow(window);
    return;
  }
  const std::string title = mName.empty() ? "Untitled" : TitleWithoutExtension(mName);
  if (mWidth == 0 || mHeight == 0) {
    char text[512];
    // The text is cut to fit the buffer, so a very long name shortens the message instead of
    // overrunning it.
    std::snprintf(text, sizeof text, "The image '%s' of dimensions (%ld,%ld) cannot be displayed",
                  title.c_str(), mWidth, mHeight);
    throw std::runtime_error(text);
  }
  switch (mDisplayType) {
    case ImageDisplayMode::kImageDisplay:
      // The rectangle and the offscreen picture are prepared before the window is opened. Graphs
      // and tables skip both steps.
      SetObjectRect(GetImageDisplayRect());
      if (!mOffscreen) CreateGWorld(true, true);
      mModified = true;
      break;
    case ImageDisplayMode::kLineGraphDisplay:
    case ImageDisplayMode::kXYGraphDisplay:
    case ImageDisplayMode::kComplexGraphDisplay:
    case ImageDisplayMode::kTableDisplay:
      break;
    default:
      return;  // colour and surface displays are not offered
  }
  if (!sinks.openWindow) return;
  TObjectWindow* opened = sinks.openWindow(*this, mDisplayType, title);
  if (opened == nullptr) return;
  // The opening hook may already have attached the window to the image, in which case it is not
  // set a second time.
  if (mWindow == nullptr) SetWindow(opened);
  if (sinks.selectWindow) sinks.selectWindow(*this);
}

void DisplayInNewWindow(std::unique_ptr<TImage> image) {
  if (!image) return;
  try {
    image->Display(nullptr, nullptr);
  } catch (const std::exception& e) {
    PutMessage(e.what());
    return;
  }
  // Ownership is given up only once a window holds the image. Display can also return without
  // opening one, and then the image is destroyed here, as it is after an exception.
  if (image->GetWindow() != nullptr) (void)image.release();
}
