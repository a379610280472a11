#pragma once
// The image object of a simulated result: a potential, exit wave, image or image-plane wave
// calibrated in Ångström, with an optional overlay of the specimen's atoms, the number of cell
// repeats it shows, a zoom that survives recomputation, and an optional private simulation
// through which it follows the live lens, tilt and thickness controls.
//
// The windows reach it through TSImageHooks: the live control windows, the drawing of the atom
// circles, the repeats chosen on the control window and the display window's overlay setting.
// Until connected there are no live windows, circles are not drawn, repeats are 1 × 1 and the
// overlay is off.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "image/TImage.h"
#include "numeric/TVector.h"
#include "platform/Geometry.h"
#include "multislice/SimulationTypes.h"

class TArray;
class TSimulation;
class TSpecimen;
struct TSimulationMicroscope;

// One circle of the atom overlay: centre and radius [pixels of the window] and colour.
struct TOverlayCircle {
  platform::Point centre;
  std::int32_t radius = 0;
  platform::RGBColor color;
};

// One atom of the overlay: fractional position in the specimen cell, drawing radius [Å], colour.
struct TOverlayAtom {
  double x = 0, y = 0, z = 0;
  float radius = 0;
  float occupancy = 1;
  platform::RGBColor color;
};

class TSImage;

struct TSImageHooks {
  // Opens the live microscope control window for the image, or selects the image in the open
  // one (bringing it to the front when asked).
  std::function<void(TSImage&, bool bringToFront)> showLiveControl;
  // Selects the image in the live microscope control window when that window is open.
  std::function<void(TSImage&)> selectInLiveControl;
  // The image goes: the live windows forget it.
  std::function<void(TSImage&)> imageDestroyed;
  // Draws the outlines of the circles in the port, then sets the pen back to black.
  std::function<void(platform::TPort&, const std::vector<TOverlayCircle>&)> drawCircles;
  // The numbers of cell repeats chosen for displayed results (across, down).
  std::function<void(short* across, short* down)> numberOfDisplayUnits;
  // The display window's atom-overlay setting.
  std::function<bool()> overlayAtoms;
  // The modifier keys held now (Control opens live control on a click).
  std::function<bool()> controlKeyDown;
};
TSImageHooks InstallSImageHooks(TSImageHooks hooks);
const TSImageHooks& SImageHooks();

// The numbers of cell repeats the control window chooses for displayed results (1 × 1 until the
// control window says otherwise).
void GetNumberOfDisplayUnits(short* across, short* down);

// The atoms of the specimen's cell as the overlay draws them, and its cell vectors [Å].
std::vector<TOverlayAtom> OverlayAtomsOf(const TSpecimen& specimen);

// The circles of the overlay: every atom of positive occupancy at every repeat (i, j),
// 0 ≤ i ≤ across, 0 ≤ j ≤ down, mapped with the Cartesian cell vectors a, b, c [Å] onto the
// frame (y upwards from its bottom). Atoms beyond the physical width or height [Å] are left out.
std::vector<TOverlayCircle> OverlayCircles(const std::vector<TOverlayAtom>& atoms, const TVector& a, const TVector& b,
                                           const TVector& c, int across, int down, float physicalWidth,
                                           float physicalHeight, const platform::Rect& frame);

class TSImage : public TImage {
public:
  static constexpr platform::FourCharCode kSImageType = platform::FourChar("simg");

  // An image over a copy of the array; gamma is the specimen's cell angle [degrees].
  TSImage(const TArray* array, float gamma);
  TSImage(TObjectWindow* window, const TArray* array, float gamma);
  // width × height float pixels, gamma 90.
  TSImage(long width, long height, const float* data);
  // A copy of other (or of the rectangle of it): frame, overlay switch and repeats, but no
  // private simulation, microscope or specimen.
  TSImage(const TSImage* other, numeric::Rect* rect);
  ~TSImage() override;
  TSImage& operator=(const TSImage& other);
  TSImage* Copy() const override;

  // Replaces the pixels by a copy of the array, as for a new image of it in real space.
  void ResetImage(const TArray* array, float gamma);

  void Draw(platform::TPort& port, bool redraw) override;
  void Shift(int dh, int dv) override;
  void DoMouseDown(const platform::Point& p) override;
  bool DoMouseDown(const platform::Point& p, ToolType tool, bool doubleClick) override;
  // A Control-click arrives as the right button: with the arrow on a real image it opens live
  // control; complex images keep their display menu.
  bool DoMouseRightClick(const platform::Point& where, ToolType tool) override;
  void ChangeMagnification(float factor) override;
  // A notch of 48 changes the magnification by 10 %: factor 1 + delta/480.
  bool DoWheelEvent(const platform::Point& p, long delta) override;
  void Update(bool recompute) override;
  void Print() override {}
  bool AdjustZoom(float factor) override;
  bool AdjustNumberOfUnits(short across, short down) override;

  // The circles the overlay draws for the current frame (from the control window's repeats when
  // the image has none, from the current simulation's specimen when it has no specimen).
  std::vector<TOverlayCircle> OverLayAtoms();

  // ---- Live control ----------------------------------------------------------------------------
  // Makes the private simulation (a copy of the current one) when there is none, prepares it for
  // this image and shows the live control window. False, with the private simulation dropped,
  // when it could not be prepared (said).
  bool ActivateLiveControlWindow();
  // 'lvmc' opens live control; it is offered for exit waves and images, selected in a window
  // of objects or alone in a window of their own.
  bool UpdateCommandStatus(platform::FourCharCode command) override;
  std::optional<bool> OwnWindowCommandEnabled(platform::FourCharCode command) const override;
  bool HandleCommand(platform::FourCharCode command) override;
  // Prepares the private simulation given (taken over) for this image; false (said) on failure.
  bool AttachLiveSimulation(std::unique_ptr<TSimulation> simulation);
  void UpdateWithNewMicroscopeParameters();
  void UpdateWithNewTiltParameters(const TVector& tilt);
  void UpdateWithNewThickness(float thickness);
  TSimulation* LiveSimulation() const { return mSimulation.get(); }

  short mUnitsAcross = 1;
  short mUnitsDown = 1;
  float mZoom = 1.0f;
  TSpecimen* mAtomSpecimen = nullptr;  // not owned; null: the current simulation's specimen
  TSimulationMicroscope* mMicroscope = nullptr;  // the private simulation's
  platform::Rect mFrameRect;
  bool mOverlayAtoms = false;
  // Cell of the overlay when no specimen is reached: the atoms and the Cartesian edges [Å].
  std::vector<TOverlayAtom> mOverlayCell;
  TVector mOverlayA, mOverlayB, mOverlayC;

private:
  void CommonSetUp();
  // Live control for a click: the window for an image that has its private simulation, else a
  // new private simulation first.
  void OpenLiveControlFromClick();
  // The private simulation's mImage back into the image (calibration, repeats, zoom, shear).
  void TakeLiveResult(const platform::Rect& keptRect);
  std::unique_ptr<TSimulation> mSimulation;
};

// The display type of a live update from the title's words (see the three updates).
DisplayObjectType LiveExitWaveType(const std::string& title, bool* found);
DisplayObjectType LiveImageWaveType(const std::string& title, bool byLensTitle);
