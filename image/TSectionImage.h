#pragma once
// The view of one z-section of a volume: an image of type 'sect' whose pixel array borrows the
// voxels of the volume's current section (TArray::mBorrowed), so nothing is copied and writing
// its pixels writes the volume. Its pixel array never frees or replaces those voxels; an image
// operation that needs a block of another size or type leaves the volume as it was and works on
// a copy.
//
// The arrow keys step through the sections, wrapping at both ends; the right button opens the
// "Image3D" menu (items 3 and 4 toggle the peak display, 5 lists the peaks, 8 deletes them); the
// volume's peaks are drawn over the section as red crosses at the image's magnification.
//
// Ownership: see TImage3D.h. While a window shows the view, the view owns the volume.

#include "image/TImage.h"

#include <memory>
#include <vector>

class TImage3D;

class TSectionImage : public TImage {
public:
  static constexpr platform::FourCharCode kSectionType = platform::FourChar("sect");

  // An image of the volume's calibration; the volume then points it at its voxels.
  TSectionImage(TImage3D* volume, long width, long height, ImageDataType type, float gamma);
  ~TSectionImage() override;

  TImage3D* Volume() const { return mVolume; }

  // "Image3D Section <n>: \n<name>\nWidth=<w>\nHeight=<h>\nDepth=<d>", n counted from 1.
  std::string GetObjectInfoText() const override;
  // Copies the text into the existing info record; creates none.
  void SetInfo(std::string_view text) override;
  // A plain image (not a section) holding a copy of the shown pixels.
  TImage* Copy() const override;

  void Draw(platform::TPort& port, bool redraw) override;
  void Draw(platform::TPort& port, const platform::Rect& destination, bool keepAspect) override;
  void Draw(platform::TPort& port, const platform::Rect& source, const platform::Rect& destination,
            bool keepAspect) override;
  // Shows the current section in the window (or brings the window that shows it forward). A new
  // window is opened only through TImage3D::Display, which hands it the volume.
  void Display(TObjectWindow* window, const platform::Rect* rect) override;
  bool DoKeyDown(const platform::TKeyEvent& key) override;
  bool DoMouseRightClick(const platform::Point& where, ToolType tool) override;

  // The centres of the peak crosses for the image drawn onto the destination rectangle: voxel
  // centres scaled with the picture; none unless the volume shows its peaks (those of the current
  // section only when it says so, by their rounded z).
  std::vector<platform::Point> PeakMarks(const platform::Rect& destination) const;
  // Draws the crosses in red.
  void DrawPeaks(platform::TPort& port, const platform::Rect& destination) const;
  // Runs item `item` of the "Image3D" menu; true when it did something.
  bool DoImage3DMenuItem(int item);

private:
  friend class TImage3D;

  // Points the pixels at the volume's current section and takes its sizes, element type, cell
  // angle and calibration; re-renders an existing picture.
  void ShowVolumeSection();
  void TakeVolumeCalibration();

  TImage3D* mVolume;                        // null once the volume is gone
  std::unique_ptr<TImage3D> mOwnedVolume;   // while a window shows this view
};
