#pragma once
// The one-dimensional CTF window ("main" / "CtfWindow"): sin χ of the objective lens against g,
// damped by the temporal and spatial envelopes, for the values of the document's CTF record,
// which the window edits (never the microscope). Step buttons (held on the tick clock) and typed
// values ('ctfp') change the values; the range is automatic or fixed ('cscl'); the envelopes and
// the grid can be shown. The plot is copied, printed and saved as an SVG picture ('svwn'). At
// most one exists, gCTFWindow; it closes when its record goes with its document.

#include <memory>
#include <string>

#include "app/ui/TNibDialog.h"
#include "app/ui/TWindow.h"
#include "ctf/ReflectionBars.h"
#include "ctf/TransferFunction.h"
#include "ctf/ui/TCTFMarker.h"
#include "graph/GraphWindowProperties.h"
#include "ctf/ui/TStepRepeat.h"

class TCTFDataObject;
class TCTFGraphOptionsWindow;
namespace platform {
class TRecordedPicture;
}

class TCTFWindow : public TWindow {
public:
  explicit TCTFWindow(TCTFDataObject* data);
  ~TCTFWindow() override;

  TCTFDataObject* Data() const { return mData; }
  // Reads the six value fields into the record: all of them, or none after saying why the first
  // that holds no number in its range is refused (its text selected).
  bool GetCTFParameters();
  void ReplotCTF();
  const TCTFCurve& Curve() const { return mCurve; }
  const std::vector<TReflectionBar>& Bars() const { return mBars; }
  const TCTFMarker* Marker() const { return mMarker.get(); }
  // How the damped curve is drawn: its style, colour, and the grid (the first flag).
  GraphWindowProperties& CurveProperties() { return mCurveProperties; }
  TCTFGraphOptionsWindow* OptionsWindow() const { return mOptionsWindow; }
  void OptionsWindowClosed(TCTFGraphOptionsWindow* window) {
    if (mOptionsWindow == window) mOptionsWindow = nullptr;
  }
  platform::Rect PlotRect() const { return mPlotRect; }
  platform::Rect Canvas() const { return mCanvas; }
  // The plot as a picture of the canvas's size.
  std::unique_ptr<platform::TRecordedPicture> PlotPicture();
  bool SaveAsPictureFile(const std::filesystem::path& file);

  void Draw() override;
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  // Return or Enter in a field replots, as the Replot button does.
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  void OnCommandCopy() override;
  void Print(const platform::Rect& page, platform::TPort& port) override;
  bool HandleCommand(std::uint32_t cmd) override;
  bool UpdateCommandStatus(std::uint32_t cmd) override;

private:
  void PlotCTF(platform::TPort& port, const platform::Rect& canvas);
  void ShowValues();
  // After a plot: the marker keeps its pixel and reads the new curve.
  void DrawMarker();
  // The bars of the front simulation's specimen up to g; false (bars off) when there is none.
  bool ComputeBars(float g);
  // Starts the button's repeat; nothing when its step field holds no number (said).
  void Step(int button);
  TCTFDataObject* mData;
  platform::Rect mCanvas{}, mCanvasFrame{}, mPlotRect{};
  TCTFCurve mCurve;
  bool mDrawEnvelope = false;
  // The reflection bars of the front simulation's specimen, computed up to mBarsLimit [1/Å].
  bool mDrawGVectors = false, mLabelGVectors = false;
  std::vector<TReflectionBar> mBars;
  float mBarsLimit = 0;
  GraphWindowProperties mCurveProperties;
  TCTFGraphOptionsWindow* mOptionsWindow = nullptr;
  TStepRepeat mRepeat;
  TLiveNumberFields mFields;
  std::unique_ptr<TCTFMarker> mMarker;  // the reading cursor, made by a click into the plot
};

extern TCTFWindow* gCTFWindow;

// 'dctf': the window of the record, a new one or the open one brought to the front.
void ShowCTFWindow(TCTFDataObject* data);
