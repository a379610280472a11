#pragma once
// The floating "Image Control" palette: the display settings of the front image window's image.
// It shows a 32-bin histogram with the transfer line of the display lookup table, a grey bar
// and a colour bar for picking a palette entry, an input bar and an output bar showing the
// lookup table, the data minimum and maximum, the black and white display limits, contrast and
// brightness sliders, a log-scale switch and the choice of survey mode. Changing a setting
// rebuilds the image's lookup table at once and tells the listeners ('adst').
//
// The transfer line maps an input grey x to an output grey y, both 0..1, with contrast c (the
// slope; negative inverts) and brightness b:
//   y = c·x + b·(c + 1) − c   for c > 0,   y = c·x + b·(1 − c)   for c < 0,   y = b   for c = 0.

#include <array>
#include <cstdint>

#include "app/TCommander.h"
#include "app/ui/TWindow.h"
#include "platform/Geometry.h"

class TImage;

// What 'adst' carries: the image and its new settings.
struct TImageDisplaySettingsMessage {
  TImage* image = nullptr;
  float contrast = 1.0f;
  float brightness = 0.5f;
  float blackLimit = 0;
  float whiteLimit = 255.0f;
};

// The transfer line's ends across the unit square (input x, output y) for contrast and
// brightness, clipped to the square.
struct TTransferLine {
  float x1 = 0, y1 = 0, x2 = 1, y2 = 1;
};
TTransferLine TransferLineOf(float contrast, float brightness);

class TImageControlWindow : public TWindow, public TCommander {
public:
  static constexpr std::uint32_t kAdjustSettings = platform::FourChar("adst");

  TImageControlWindow();
  ~TImageControlWindow() override;

  // Shows the image's settings and histogram; nothing when the image is already shown and
  // force is false.
  void DrawImageDisplaySettings(TImage* image, bool force);
  // The fields into the controls, then Draw.
  void UpdateImageDisplaySettings();
  // Limits 0 and 255, contrast 1, brightness 0.5.
  void Reset();
  // The black and white limits from their fields; false, after refusing the first field that
  // holds no number (said, the field selected), with the limits kept.
  bool GetDisplayLimits();
  // Applies the settings to the image and tells the listeners.
  void AdjustImage();
  // The image went away.
  void NotifyImageRemoved(TImage* image);

  void Draw() override;
  void DrawMonoLut();
  void DrawHistogram();
  void DrawOutputBar();
  void SetWindowRect(const platform::Rect& rect) override;
  bool HandleCommand(std::uint32_t cmd) override;
  bool UpdateCommandStatus(std::uint32_t) override { return false; }
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  void SelectCursor() override;

  // Histogram drag over the columns left to right of the histogram box (window coordinates):
  // the new limits lie inside the old ones; a band narrower than 5 changes nothing.
  void ChooseLimits(int left, int right);
  // Rotates the image's lookup table by d input greys (either sign).
  void RotateLut(int d);

  TImage* Image() const { return mImage; }

  platform::Rect histogramRect = platform::MakeRect(46, 8, 110, 72);
  platform::Rect inputBarRect = platform::MakeRect(46, 72, 110, 86);
  platform::Rect outputBarRect = platform::MakeRect(32, 8, 46, 72);
  platform::Rect colorBarRect = platform::MakeRect(16, 8, 26, 72);
  platform::Rect grayBarRect = platform::MakeRect(5, 8, 15, 72);
  platform::RGBColor pickedColor{0, 0, 0};
  short pickedIndex = 0;
  float brightness = 0.5f;
  float contrast = 1.0f;
  float blackLimit = 0;
  float whiteLimit = 255.0f;
  float dataMin = 0;
  float dataMax = 0;
  float savedBlackLimit = 0;
  float savedWhiteLimit = 255.0f;
  std::array<std::int32_t, 32> histogram{};
  int surveyMode = 0;
  std::array<short, 4> lutLine{};  // start y, start x, end y, end x

private:
  // Stores the setting, applies it and redraws the transfer line and the output bar.
  void Apply();
  void DrawColorBar(platform::TPort& port);
  void DrawGrayBar(platform::TPort& port);
  void DrawInputBar(platform::TPort& port);
  void PaintLut(int fromV, int toV);
  void ChooseSurveyMode(int mode);

  TImage* mImage = nullptr;  // not owned
};

extern TImageControlWindow* gImageControlWindow;
