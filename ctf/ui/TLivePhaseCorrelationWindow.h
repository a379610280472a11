#pragma once
// The live phase-correlation window ("Processing2" / "PhaseCorrelationWindow"): the
// phase-correlation function of two images for a trial focus difference, as an image (its
// central 128 × 128 at most) and as a trace through zero vertical shift. Typing a focus
// difference or holding a step button recomputes it (a text that is not yet a number of less than
// 100000 Å leaves the difference in force; Return or Tab on it says why); 'dg04' fits the trace's range again. The
// reconstruction's phase correlation opens one for each request (reconstruction/ImageAlignment.h).

#include "app/ui/TNibDialog.h"
#include "app/ui/TWindow.h"
#include "ctf/PhaseCorrelationFocus.h"
#include "ctf/ui/TStepRepeat.h"

class TArray;

class TLivePhaseCorrelationWindow : public TWindow {
public:
  TLivePhaseCorrelationWindow(const TArray& spectrum1, const TArray& spectrum2, float du2, float dv2,
                              float focusDifference, float wavelength);

  float FocusDifference() const { return mFocusDifference; }
  const TPhaseCorrelationFocus& Function() const { return mFunction; }
  float TraceMax() const { return mTraceMax; }
  void Rescale();

  void Draw() override;
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  bool HandleCommand(std::uint32_t cmd) override;
  bool UpdateCommandStatus(std::uint32_t cmd) override;

private:
  void SetFocusDifference(float value);
  TPhaseCorrelationFocus mFunction;
  float mFocusDifference;
  float mTraceMin = 0, mTraceMax = 1;
  platform::Rect mImageFrame{}, mTraceFrame{};
  TStepRepeat mRepeat;
  TLiveNumberFields mFields;
};
