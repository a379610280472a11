#include "graph/TGraphWindow.h"

#include "image/TImage.h"
#include "imagewindow/TLineTrace.h"
#include "numeric/TArray.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr std::int32_t kMargin = 10;

struct TCurve {
  std::vector<float> x, y;
};

// The curves of the image by its display type.
std::vector<TCurve> Curves(const TImage& image) {
  std::vector<TCurve> curves;
  const TArray& a = *image.mData;
  const long w = a.mWidth;
  auto value = [&](long i, long row, int part) {
    const long e = i + row * w;
    return a.mIsComplex ? a.mData[2 * e + part] : a.mData[e];
  };
  if (image.mDisplayType == ImageDisplayMode::kXYGraphDisplay) {
    for (long row = 0; row + 1 < a.mHeight; row += 2) {
      TCurve c;
      for (long i = 0; i < w; ++i) {
        c.x.push_back(value(i, row, 0));
        c.y.push_back(value(i, row + 1, 0));
      }
      curves.push_back(std::move(c));
    }
    return curves;
  }
  const int parts = a.mIsComplex ? 2 : 1;
  for (long row = 0; row < a.mHeight; ++row)
    for (int part = 0; part < parts; ++part) {
      TCurve c;
      for (long i = 0; i < w; ++i) {
        c.x.push_back(static_cast<float>(i));
        c.y.push_back(value(i, row, part));
      }
      curves.push_back(std::move(c));
    }
  return curves;
}

// The trace's profile as the graph plots it: row 0 the distances times the calibration, row 1
// the values.
std::unique_ptr<TImage> ProfileImage(const TLineTrace& trace) {
  const long n = trace.profile ? trace.profile->mWidth : 1;
  auto image = std::make_unique<TImage>(n, 2);
  if (trace.profile)
    for (long i = 0; i < n; ++i) {
      image->Pixels()[i] = trace.profile->mData[i] * trace.calibrationScale;
      image->Pixels()[n + i] = trace.profile->mData[n + i];
    }
  image->SetDisplayType(ImageDisplayMode::kXYGraphDisplay);
  image->mName = "LineTrace " + (trace.image != nullptr ? trace.image->mName : std::string());
  return image;
}

}  // namespace

TGraphWindow::TGraphWindow(TLineTrace* trace, TCommander* commander)
    : TGraphWindow(ProfileImage(*trace).release(), commander) {
  mLineTrace = trace;
}

TGraphWindow::TGraphWindow(TImage* image, TCommander* commander)
    : TWindow(platform::TWindowSpec{platform::WindowLayer::Document, image->mName,
                                    platform::MakeRect(80, 80, 480, 330), true, true, true},
              commander),
      mImage(image) {
  SetWindowType(kWindowType);
  mImage->SetWindow(this);
  Show();
}

TGraphWindow::~TGraphWindow() {
  if (mLineTrace != nullptr) mLineTrace->graphWindow = nullptr;
  if (mImage) mImage->SetWindow(nullptr);
}

void TGraphWindow::Update(TLineTrace* trace) {
  mLineTrace = trace;
  if (trace == nullptr || !trace->profile) return;
  const long n = trace->profile->mWidth;
  if (mImage && mImage->mWidth == n && mImage->mHeight == 2) {
    for (long i = 0; i < n; ++i) mImage->Pixels()[n + i] = trace->profile->mData[n + i];
    mImage->mData->ResetStatistics();
    return;
  }
  SetImage(ProfileImage(*trace));
}

void TGraphWindow::ForgetLineTrace(TLineTrace* trace) {
  if (mLineTrace == trace) mLineTrace = nullptr;
}

void TGraphWindow::SetImage(std::unique_ptr<TImage> image) {
  if (mImage) mImage->SetWindow(nullptr);
  mImage = std::move(image);
  if (mImage) mImage->SetWindow(this);
  DoUpdate(true);
}

void TGraphWindow::ComputeRanges() {
  mXMin = mYMin = 1e30f;
  mXMax = mYMax = -1e30f;
  for (const TCurve& c : Curves(*mImage))
    for (std::size_t i = 0; i < c.x.size(); ++i) {
      if (!std::isfinite(c.x[i]) || !std::isfinite(c.y[i])) continue;
      mXMin = std::min(mXMin, c.x[i]);
      mXMax = std::max(mXMax, c.x[i]);
      mYMin = std::min(mYMin, c.y[i]);
      mYMax = std::max(mYMax, c.y[i]);
    }
  if (!(mXMax > mXMin)) mXMax = mXMin + 1;
  if (!(mYMax > mYMin)) mYMax = mYMin + 1;
  mRangesKnown = true;
}

void TGraphWindow::DoUpdate(bool recomputeRanges) {
  if (!mImage) return;
  if (recomputeRanges || !mRangesKnown) ComputeRanges();
  Draw();
}

void TGraphWindow::Draw() {
  if (!mImage || PlatformWindow() == nullptr) return;
  if (!mRangesKnown) ComputeRanges();
  platform::TPort& port = PlatformWindow()->Port();
  const platform::Rect b = port.Bounds();
  port.EraseRect(b);
  const float w = static_cast<float>(b.Width() - 2 * kMargin);
  const float h = static_cast<float>(b.Height() - 2 * kMargin);
  for (const TCurve& c : Curves(*mImage)) {
    for (std::size_t i = 0; i < c.x.size(); ++i) {
      const auto px = static_cast<std::int32_t>(b.left + kMargin + (c.x[i] - mXMin) / (mXMax - mXMin) * w);
      const auto py = static_cast<std::int32_t>(b.bottom - kMargin - (c.y[i] - mYMin) / (mYMax - mYMin) * h);
      if (i == 0)
        port.MoveTo(px, py);
      else
        port.LineTo(px, py);
    }
  }
}

platform::Rect TGraphWindow::PortBounds() const {
  return PlatformWindow() != nullptr ? PlatformWindow()->Port().Bounds() : platform::Rect{};
}

void TGraphWindow::ObjectRenamed(TObject&, std::string_view name) {
  if (PlatformWindow() != nullptr) PlatformWindow()->SetTitle(std::string(name));
}

void TGraphWindow::DetachAndClose(TObject& object) {
  if (mImage.get() == &object) (void)mImage.release();
  Close();
}

void TGraphWindow::ObjectDestroyed(TObject& object) {
  if (mImage.get() == &object) (void)mImage.release();
}
