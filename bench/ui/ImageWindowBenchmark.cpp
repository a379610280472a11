// The image window on a 4096 × 4096 image in a 1024 × 1024 window (offscreen platform), beside a
// plain toolkit image copy of the same sizes as the yardstick: drawImage of 4096² onto 1024² (the
// scaled blit) and of 4096² unscaled. Measured: a pan step and a wheel step (only the scaled copy
// is redone), a step of a selection's rubber band, the pixel read-out under the mouse, and the
// redraw after a pixel of the image changed (the image renders again, the world follows).
//
// Run with QT_QPA_PLATFORM=offscreen; the targets are pan or wheel step ≤ 2× the scaled blit,
// selection step ≤ 1×, read-out ≤ 0.05×, redraw after a pixel change ≤ 5× the unscaled blit.

#include "app/ui/TCursorWindow.h"
#include "app/ui/TSelection.h"
#include "image/ImageDisplayHooks.h"
#include "image/ImageServices.h"
#include "image/TImage.h"
#include "image/ui/ImageWindowHooks.h"
#include "imagewindow/TImageWindow.h"
#include "platform/ui/PlatformApplication.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"
#include "platform/ui/ToolkitImageCopy.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr long kImageSide = 4096;
constexpr int kWindowSide = 1024;

// One application and one window for every benchmark of the run.
struct TBench {
  TBench() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    application = std::make_unique<platform::TPlatformApplication>(argc, argv);
    InstallImageWindowHooks();
    info = new TCursorWindow;
    gCursorWindow = info;
    auto* image = new TImage(kImageSide, kImageSide);
    float* pixels = image->Pixels();
    for (long y = 0; y < kImageSide; ++y)
      for (long x = 0; x < kImageSide; ++x) pixels[x + y * kImageSide] = static_cast<float>((x * 7 + y * 13) % 251);
    image->SetName("bench");
    window = new TImageWindow(image);
    window->SizeAndPosition(0, 0, static_cast<float>(kWindowSide) / kImageSide);
    platform::DeliverPostedEvents();
  }
  int argc = 1;
  char name[8] = "bench";
  char* argv[2] = {name, nullptr};
  std::unique_ptr<platform::TPlatformApplication> application;
  TCursorWindow* info = nullptr;
  TImageWindow* window = nullptr;
};

TBench& Bench() {
  static TBench bench;
  return bench;
}

void QImageScaledBlit(benchmark::State& state) {
  platform::TToolkitImageCopy copy(kImageSide, kImageSide, kWindowSide, kWindowSide);
  for (auto _ : state) {
    copy.CopyScaled();
    benchmark::DoNotOptimize(copy.TargetBits());
  }
}
BENCHMARK(QImageScaledBlit)->Unit(benchmark::kMillisecond);

void QImageUnscaledBlit(benchmark::State& state) {
  platform::TToolkitImageCopy copy(kImageSide, kImageSide, kImageSide, kImageSide);
  const std::vector<platform::Point> origin{{0, 0}};
  for (auto _ : state) {
    copy.CopyAt(origin);
    benchmark::DoNotOptimize(copy.TargetBits());
  }
}
BENCHMARK(QImageUnscaledBlit)->Unit(benchmark::kMillisecond);

void WindowPanStep(benchmark::State& state) {
  TImageWindow& window = *Bench().window;
  int step = 1;
  for (auto _ : state) {
    // What the hand tool does for each move of the mouse.
    window.SetZoomAndPan(window.Zoom(), window.PanX() + step, window.PanY() + step);
    window.DoWheelEvent({0, 0}, 0);
    step = -step;
  }
}
BENCHMARK(WindowPanStep)->Unit(benchmark::kMillisecond);

void WindowWheelStep(benchmark::State& state) {
  TImageWindow& window = *Bench().window;
  const double zoom = window.Zoom(), panX = window.PanX(), panY = window.PanY();
  for (auto _ : state) {
    window.DoWheelEvent({kWindowSide / 2, kWindowSide / 2}, 1);
    state.PauseTiming();
    window.SetZoomAndPan(zoom, panX, panY);  // every step from the same view
    state.ResumeTiming();
  }
  window.DoWheelEvent({0, 0}, 0);
}
BENCHMARK(WindowWheelStep)->Unit(benchmark::kMillisecond);

void WindowSelectionStep(benchmark::State& state) {
  TImageWindow& window = *Bench().window;
  TSelection selection(platform::MakeRect(100, 100, 900, 700), &window);
  selection.DrawSelection(window.PlatformWindow()->Port(), false);
  platform::TPort& port = window.PlatformWindow()->Port();
  int grow = 1;
  for (auto _ : state) {
    // One step of a drag: the band erased, the rectangles follow the mouse, the band drawn again
    // and the Info window told.
    selection.Draw(port, false);
    selection.mScreenRect.right += grow;
    selection.mSelectionRect = selection.mScreenRect;
    selection.ScreenToSelection(selection.mSelectionRect);
    selection.Draw(port, false);
    selection.ShowInfo();
    grow = -grow;
  }
}
BENCHMARK(WindowSelectionStep)->Unit(benchmark::kMicrosecond);

void WindowReadOut(benchmark::State& state) {
  TImageWindow& window = *Bench().window;
  platform::PostMouseMove(*window.PlatformWindow(), {300, 400});
  platform::DeliverPostedEvents();
  window.DoIdle();
  if (Bench().info->CursorText().empty()) {
    state.SkipWithError("the mouse is not over the image");
    return;
  }
  for (auto _ : state) window.DoIdle();
}
BENCHMARK(WindowReadOut)->Unit(benchmark::kMicrosecond);

// The mouse moving from pixel to pixel: each move is an event that reaches the window, which
// reads the new pixel and the Info window draws the new text.
void WindowReadOutWhileMoving(benchmark::State& state) {
  TImageWindow& window = *Bench().window;
  int step = 0;
  for (auto _ : state) {
    platform::PostMouseMove(*window.PlatformWindow(), {300 + (step++ & 63) * 4, 400});
    platform::DeliverPostedEvents();
  }
}
BENCHMARK(WindowReadOutWhileMoving)->Unit(benchmark::kMicrosecond);

void WindowRedrawAfterPixelChange(benchmark::State& state) {
  TImageWindow& window = *Bench().window;
  float value = 0;
  for (auto _ : state) {
    window.Image()->Pixels()[12345] = value;
    value = value == 0 ? 250.0f : 0.0f;
    window.UpdateImage(true);
    window.DoUpdate();
  }
}
BENCHMARK(WindowRedrawAfterPixelChange)->Unit(benchmark::kMillisecond);

}  // namespace
