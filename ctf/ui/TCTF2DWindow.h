#pragma once
// The two-dimensional CTF window ("Parameters" / "CTF2D"): an N × N map (N = 512) of cos χ, sin χ,
// the linear envelope or a non-linear envelope of two frequencies over the frequency plane, and
// its profile along +gx, for the window's own copy of a microscope. The arrow keys step the
// selected parameter, typing changes it at once (a text that is not yet a number in range leaves
// the value in force; Return or Tab on it says why); each change recomputes the map. The map can be
// copied into an image window; with Option held, the non-linear kind-1 display also opens the
// summed envelope over beam pairs ("SummedCTF"). Several may be open.

#include <vector>

#include "app/ui/TNibDialog.h"
#include "app/ui/TWindow.h"
#include "ctf/TransferFunction.h"
#include "ctf/ui/TCTFMarker.h"
#include "specimen/TMicroscope.h"

class TImage;

// The id of the parameter the arrow keys step; outlives the windows.
extern short gCTFSelectedControl;

class TCTF2DWindow : public TWindow {
public:
  explicit TCTF2DWindow(const TMicroscope* microscope);
  ~TCTF2DWindow() override;

  void Compute2DCTF();
  void UpdateCTF();
  void UpdateMaxGVector();
  void UpdateVoltage();

  const TMicroscope& Microscope() const { return mMicroscope; }
  const std::vector<float>& Map() const { return mMap; }
  const std::vector<float>& Profile() const { return mProfile; }
  float GMax() const { return mGMax; }
  // The map copied into a new image (calibrated in 1/Å), as 'dg53' shows it.
  std::unique_ptr<TImage> CopyOfMap() const;

  const TCTFMarker* Marker() const { return mMarker.get(); }

  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  void DoKeyDown(const platform::TKeyEvent& key) override;
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  void Draw() override;
  bool HandleCommand(std::uint32_t cmd) override;
  bool UpdateCommandStatus(std::uint32_t cmd) override;

private:
  void FillFields();
  void Select(int indicator);
  void PlotProfile(platform::TPort& port);
  void ShowSummedEnvelope(bool maxima);
  TMicroscope mMicroscope;
  TransferFunction mTransfer;
  TCTFMapGeometry mGeometry;
  TCTFMapOptions mOptions;
  std::vector<float> mMap, mProfile;
  float mGMax = 1.25f;
  long mSize = 512;
  platform::Rect mImageFrame{}, mPlotFrame{};
  std::unique_ptr<TCTFMarker> mMarker;  // the reading cursor on the profile; gone at each recompute
  TLiveNumberFields mFields;
};

// 'ctf2': a new window on the microscope, or on a default one when there is none.
TCTF2DWindow* OpenTwoDimensionalCTFWindow(const TMicroscope* microscope);
