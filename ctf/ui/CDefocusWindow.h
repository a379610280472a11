#pragma once
// The defocus window ("Processing1" / "FoundFocus1"): the power spectrum of one image as a
// picture, the radial profile as bars with the squared, damped transfer function of the window's
// own microscope values over it, and seven ring markers where the bright Thon rings lie for the
// current focus (short lines on the plot, quarter circles on the picture). The arrow buttons
// step the values while held (on the tick clock), typing changes them (a text that is not yet a
// number in range leaves the value in force; Return or Tab on it says why), dragging the curve or a
// ring marker changes the focus; the rings follow every change but a drag of the curve.
// Everything is drawn from the window's values, never by exclusive-or. The plot can be copied
// and printed. Nothing here changes the program settings.

#include <memory>
#include <string>
#include <vector>

#include "app/ui/TNibDialog.h"
#include "app/ui/TWindow.h"
#include "ctf/CFocusRing.h"
#include "ctf/CTFRecord.h"
#include "ctf/ui/TStepRepeat.h"

class TImage;

class CDefocusWindow : public TWindow {
public:
  CDefocusWindow(const std::string& name, const CTFRecord& record, const std::vector<float>& profile, long count,
                 float qStep, bool positiveIndex);
  ~CDefocusWindow() override;

  // Takes a copy of the picture (480 × 480 floats) and redraws.
  void CreateFFTPicture(const TImage& image);
  void SetFocusValue(float focus);
  void ReplotCTF();

  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  void Draw() override;
  void OnCommandCopy() override;
  void Print(const platform::Rect& page, platform::TPort& port) override;
  bool HandleCommand(std::uint32_t cmd) override;
  bool UpdateCommandStatus(std::uint32_t cmd) override;

  CTFRecord Values() const;
  const std::vector<CFocusRing>& Rings() const { return mRings; }
  // The squared, damped transfer function plotted, one value per profile sample.
  const std::vector<float>& Curve() const { return mCTF; }
  bool RingMode() const { return mRingMode; }
  platform::Rect PlotFrame() const { return mPlotFrame; }
  // The plot's horizontal position of a frequency and back [1/Å].
  int PlotX(float q) const;
  float PlotQ(int x) const;
  // Whether some ring marker lies inside the plot.
  bool MarkerVisible() const;
  // The label over the plot: "Defocus = %.0fA" of the focus the rings stand for.
  std::string FocusLabel() const;
  std::string Hint() const;

  static int sNumInstances;
  // The window opened last while it is open; null after it closed.
  static CDefocusWindow* sNewest;

private:
  void ShowValues();
  // Fields 3 .. 7 into the values: all of them, or (after saying why) none.
  bool ReadValues();
  void TakeValue(int field, float value);
  void StepButton(int button);
  void RepeatStep(int button);
  void DragCurve(platform::Point start);
  void DragRing(std::size_t ring);
  void MoveRingsTo(float focus);
  // The curve, the rings and the focus label follow the window's values (typed, replotted or
  // stepped), and the window is drawn again.
  void FollowValues();
  void DrawPlot(platform::TPort& port, bool print);
  void DrawPicture(platform::TPort& port);
  int PictureRadius(const CFocusRing& ring) const;

  float mFocusStep, mCsStepMm, mDivergenceStepMrad, mFocusSpreadStep, mVoltageStep;
  float mFocus, mCsMm, mDivergenceMrad, mFocusSpread, mVoltage;
  platform::Rect mPictureFrame{}, mPlotFrame{};
  std::vector<float> mCTF;
  std::vector<float> mProfile;
  std::vector<short> mProfileHeights;
  long mSampleCount = 0;
  float mQStep = 0;
  bool mRingMode = true;
  std::vector<CFocusRing> mRings;
  float mRingsFocus = 0;
  float mQPerPicturePixel = 0;
  std::unique_ptr<TImage> mPicture;
  TStepRepeat mRepeat;
  TLiveNumberFields mFields;
};
