#pragma once
// The splash window of PrismolithX's start-up and its About box: a picture with the program's
// name and version, framed by a 4-pixel border, and a small turning crystal animated on the tick
// clock (a frame every 5 ticks). The start-up splash ends after 25 frames or at a click; the
// About box runs until a click. Neither holds up the program: the frames come from the event
// loop.

#include <cstdint>
#include <memory>

#include "platform/Geometry.h"
#include "platform/ui/PlatformWindow.h"

namespace platform {
class TTickTimer;
}

namespace qrvs::builder {

inline constexpr const char* kVersionText = "Prismolith Version 1.9.88";
inline constexpr int kSplashFrames = 25;
inline constexpr std::uint32_t kSplashFrameTicks = 5;

class TSplash : public platform::TWindowHandler {
public:
  // untilClick false: the start-up splash; true: the About box. `colors` gives the version
  // text's colour (entry 165) to the About box; empty for black.
  TSplash(bool untilClick, const platform::ColorTable& colors = {});
  ~TSplash() override;
  TSplash(const TSplash&) = delete;
  TSplash& operator=(const TSplash&) = delete;

  // Frames drawn so far.
  int Frames() const { return mFrames; }
  bool Running() const { return mWindow != nullptr; }
  platform::TPlatformWindow* Window() const { return mWindow.get(); }

  void Draw(platform::TPort& port) override;
  bool MouseDown(const platform::TMouseEvent& event) override;

private:
  void NextFrame();
  void DrawFrame(platform::TPort& port, int frame);
  void End();

  bool mUntilClick;
  platform::RGBColor mTextColor = platform::kBlack;
  std::unique_ptr<platform::TPlatformWindow> mWindow;
  std::unique_ptr<platform::TTickTimer> mTimer;
  int mFrames = 0;
};

// The About box (the first item of the program's menu): runs until a click.
std::unique_ptr<TSplash> DoAdvertise(bool untilClick, const platform::ColorTable& colors);

}  // namespace qrvs::builder
