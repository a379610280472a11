#pragma once
// The CBED parameter dialog ("Parameters" / "CBED") on a crystal and a CBEDRecord: zone axis
// (items 1-3), foil normal (4-6), Laue-circle centre (7-9) or the two tilt angles (60, 61),
// thickness (10), largest g (12), samples per disc radius (13), voltage (31), beam limit (32) and
// the half-width of the pattern view (28, stepped by 26 and 27). The pane (20) shows the
// crystal's kinematical spot pattern with three red marks set by the mouse: the arrow of the
// pattern's x axis, the convergent disc centred in the pane and the rectangle of the CBED image, a
// selection moved from inside and resized by its handles (with 24 resized about its centre and
// snapped to reflections). 23 makes the disc radius follow the pattern, 25 counts discs cut by
// the image border.
//
// The zone axis, the view half-width and the Laue-circle centre go into the record while they are
// typed; everything else at OK. Cancel takes nothing back.

#include <cstdint>
#include <memory>

#include "app/ui/TNibDialog.h"
#include "multislice/CBEDTilt.h"
#include "numeric/TVector.h"
#include "platform/Geometry.h"

class TCrystal;
class TRecipLattice;
class TSelection;
struct CBEDRecord;

class TCBEDParameterDialog : public TNibDialog {
public:
  TCBEDParameterDialog(TCrystal* crystal, CBEDRecord* record);
  ~TCBEDParameterDialog() override;

  // Cancel leaves the record as the dialog opened with it, whatever the typing showed.
  short DoModal() override;

  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  void Draw() override;
  bool DoDialogCommand(std::uint32_t cmd) override;
  // Refuses samples per disc radius and beam limits below 1, a largest g or thickness of 0 or
  // less and a voltage of 10 kV or less (said); the control of the first refused value.
  short VerifyInput() override;
  void CollectDialogInput() override;
  // The pane shows a pattern, not an image: the image area's selection keeps to the pane, in
  // pane pixels, and no edge of it is taken for an image's edge.
  void GetImageSize(int& width, int& height) const override;

  // The tilt of the incident beam as the Laue-circle centre [reciprocal-lattice components] or as
  // two angles [degrees] about the pattern's reference reflection and the one normal to it.
  void CalculateTiltAngles(const TVector& laueCentre, float& angle1, float& angle2) const;
  void CalculateTiltDirection(float angle1, float angle2, TVector& laueCentre) const;

  // What the pane shows, for the window's users and tests.
  TRecipLattice& Pattern() const { return *mPattern; }
  platform::Rect PatternPane() const { return mPane; }
  platform::Rect ImageRect() const;
  platform::Point ArrowTip() const { return mArrowTip; }
  int DiscPixels() const { return mDiscPixels; }

private:
  platform::Point PaneCentre() const;
  // The pattern's scale from the view half-width, and the disc's size in pixels from it.
  void Rescale();
  // The disc radius half the shortest in-zone reflection, when the fixed radius is on.
  void SnapDisc();
  void SizeDisc();
  void SnapImageRect();
  // The image area becomes the rectangle: a selection on this window, bounded by the pane, with
  // its handles, selected.
  void PlaceImageRect(const platform::Rect& rect);
  void ShowLaueCentre(const TVector& laueCentre);
  // The two tilt angles of the Laue-circle centre, into 60 and 61.
  void ShowTiltAngles(const TVector& laueCentre);
  // The Laue-circle centre from the angles in 60 and 61, into the fields, record and pattern.
  void TakeTiltAngles();
  void DrawPane();
  void DragArrow(platform::TPlatformWindow& window);
  void DragDisc(platform::TPlatformWindow& window);
  void DragImageRect(platform::Point start);

  CBEDRecord* mRecord;
  std::unique_ptr<CBEDRecord> mOpened;
  TCrystal* mCrystal;
  std::unique_ptr<TRecipLattice> mPattern;
  platform::Rect mPane;
  std::unique_ptr<TSelection> mImageArea;
  platform::Point mArrowTip;
  int mDiscPixels = 0;
  bool mSnapRect = true;
  bool mFixedDiscRadius = false;
  bool mPartialDiscs = true;
};

// Runs the dialog on the crystal and the record; true when accepted.
bool RunCBEDParameterDialog(TCrystal& crystal, CBEDRecord& record);
// Connects the 'cbed' command to this dialog and to the Option key; called once at start-up.
void InstallCBEDParameterDialog();
