#pragma once
// The maxima view ("Back Propagated Flux Maxima"): a maxima model drawn with OpenGL in an
// orthographic view about the centre of its cell, every slice of every column a short coloured
// cylinder one section thick, the cell a cyan frame, and the model's carbon atoms as small
// spheres in the same space. Arrow keys turn it (Option: about z), the wheel (1.1 per notch of
// 48) and a vertical right-button drag (1 % per pixel) zoom it within [0.2, 8]; a right click without a drag opens the
// context menu ("Reconstruction" / "BigBangView"): save the maxima as a structure file, open
// the crystal in a crystal window, a picture of the view, the model and crystal layers, and the
// background. The window owns the model and the crystal.

#include "glview/TOpenGLWindow.h"

#include <array>
#include <filesystem>
#include <memory>
#include <string>

class TBigBangObject;
class TGLCrystal;

class TBigBangWindow : public TOpenGLWindow {
public:
  static constexpr double kMinZoom = 0.2, kMaxZoom = 8;
  enum MenuItem { kSaveItem = 1, kCrystalItem = 2, kPictureItem = 5, kModelLayerItem = 7, kCrystalLayerItem = 8,
                  kFirstBackgroundItem = 10 };

  explicit TBigBangWindow(std::unique_ptr<TBigBangObject> model);
  ~TBigBangWindow() override;

  void InitializeOpenGL(int width, int height) override;
  void DrawScene() override;
  void DoKeyDown(const platform::TKeyEvent& key) override;
  void DoWheelEvent(platform::Point where, long delta) override;
  bool DoMouseRightClick(const platform::TMouseEvent& event) override;
  bool HandleCommand(std::uint32_t cmd) override;
  bool UpdateCommandStatus(std::uint32_t cmd) override;
  std::string PictureTitle() const override { return "Back Propagated Flux Maxima"; }
  // The picture of the view on the clipboard.
  void OnCommandCopy() override;
  void OnCommandSave() override { SaveModel(); }
  void OnCommandSaveAs() override { SaveModel(); }

  // Acts on a context-menu item as if chosen.
  void ChooseMenuItem(int item);
  // Asks for a file ("Save Peaks as Structure File:", "Peaks.at") and writes the maxima; false
  // when cancelled or not written (said).
  bool SaveModel();
  // A crystal window on the model's carbon atoms ("Reconstructed Structure").
  TWindow* DisplayCrystal();
  // Sets the zoom, held within [0.2, 8].
  void ZoomTo(double zoom);

  TBigBangObject& Model() { return *mModel; }
  double Zoom() const { return mZoom; }
  int Background() const { return mBackground; }
  bool ModelLayer() const { return mModelLayer; }

private:
  void Rotate(double degrees, double x, double y, double z);
  void DrawModel() const;
  void DrawOutline() const;
  void DrawAtoms() const;

  std::unique_ptr<TBigBangObject> mModel;
  std::array<double, 16> mModelView{};
  double mViewHalfSize = 6;
  double mZoom = 1;
  int mBackground = 1;
  bool mModelLayer = true;
  bool mCrystalLayer = true;
};

// Opens the maxima view on the model (the window owns it from then on).
TBigBangWindow* DisplayMaximaModel(std::unique_ptr<TBigBangObject> model);
