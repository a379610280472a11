#pragma once
// The amplitude window: how chosen beams develop with the specimen's thickness in a multislice
// run. A list of the beams (control 3, a click toggles a beam), their intensity (15) or amplitude
// (14) and optionally their phase (16) plotted against thickness (25), and the plotted values
// written as a tab-separated text file (1). The plot is saved as a picture file, copied to the
// program clipboard as a picture and printed. There is at most one; gAmplitudeWindow holds it.

#include <memory>
#include <vector>

#include "app/ui/TWindow.h"
#include "multislice/AmplitudeData.h"

class TList;
class TSimulation;
namespace platform {
class TRecordedPicture;
}

class TAmplitudeWindow : public TWindow {
public:
  // Takes a copy of the record and makes its phases continuous; beam 0 alone is plotted, as
  // intensity, without phase.
  explicit TAmplitudeWindow(const TAmplitudeDataRecord& record);
  ~TAmplitudeWindow() override;

  bool HandleCommand(std::uint32_t cmd) override;
  bool UpdateCommandStatus(std::uint32_t cmd) override;
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  void Draw() override;

  // Selects or deselects a beam and plots again.
  void ToggleBeam(int beam);
  // Asks for the file (default "intensities.txt" or "amplitudes.txt") and writes the table of
  // the plotted beams; false when cancelled or not written (said).
  bool File();

  // The plot of the selected beams as a picture of the plot's size at the origin.
  std::unique_ptr<platform::TRecordedPicture> PlotPicture();
  // Asks for the file (default "AmplitudePict.svg") and writes the plot as a picture; false when
  // cancelled or not written (said).
  bool SaveAsPictFile();
  // The plot becomes the program clipboard's only object.
  void OnCommandCopy() override;
  // The plot at the page's top-left, in the system font.
  void Print(const platform::Rect& page, platform::TPort& pagePort) override;

  const TAmplitudeDataRecord& Data() const { return mData; }
  const std::vector<bool>& Selected() const { return mSelected; }
  bool IntensityMode() const { return mIntensityMode; }
  bool ShowPhase() const { return mShowPhase; }
  // The plot's rectangle in the window (control 25 inset by 1).
  platform::Rect PlotFrame() const { return mPlotFrame; }

private:
  void Replot();
  // Paints the plot's background over `area` (the plot's size at the origin) and plots every
  // selected beam into the current port.
  void PlotSelectedBeams(platform::TPort& port, const platform::Rect& area);
  void PlotReflection(int beam, bool first);
  void RecomputeLimits();
  TAmplitudeDataRecord mData;
  std::vector<bool> mSelected;
  std::vector<float> mMaxAmplitude, mMaxPhase;
  float mPlotMaxAmplitude = 0, mPlotMaxPhase = 0;
  bool mIntensityMode = true;
  bool mShowPhase = false;
  platform::Rect mPlotFrame{};
  std::unique_ptr<TList> mList;
};

extern TAmplitudeWindow* gAmplitudeWindow;

// Reads the simulation's stored amplitudes (its ".aout" file), replaces the amplitude window by
// one of them and shows it; says "Error opening the file ..." when there is none.
TAmplitudeWindow* PlotAmplitudesAndPhases(const TSimulation& simulation);
