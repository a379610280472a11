#pragma once
// The images of an aligned series, one at a time: next and previous, an endless loop with a
// delay in ticks, a movie, the series saved beside its files in their own format
// ("<base>aligned_<number><extension>"), and a raw export in a chosen element type and byte order.
// The window keeps its own copy of the series' record and owns its images.

#include "app/ui/TWindow.h"
#include "reconstruction/TIERecord.h"

#include <memory>
#include <string>
#include <vector>

class TImage;

class TAlignedImagesWindow : public TWindow {
public:
  // At least one image; shown at once.
  TAlignedImagesWindow(const TIERecord& record, std::vector<std::unique_ptr<TImage>> images);
  ~TAlignedImagesWindow() override;

  bool HandleCommand(std::uint32_t cmd) override;
  bool UpdateCommandStatus(std::uint32_t cmd) override;
  void Draw() override;

  // The label of image k: base name, number (first + k × increment) and extension.
  std::string ImageLabel(int k) const;
  // The file image k is saved as beside the series ("<base>aligned_<number><extension>").
  std::string AlignedFileName(int k) const;
  // Writes every image beside the series files; false, said, at the first that fails.
  bool SaveAlignedSeries();
  // Writes every image as raw values of the type to "<base><number>.raw"; false at the first
  // that fails.
  bool ExportSeries(const std::filesystem::path& base, ImageDataType type, bool swap);
  // The movie at the path, each frame lasting the delay [ticks] (10 units of 1/600 s per tick).
  bool SaveMovie(const std::filesystem::path& path);

  int CurrentImage() const { return mCurrentImage; }

private:
  void Step(int by);
  void PlayLoop();
  void ShowLabel();
  // The delay typed into item 7 becomes the frame delay; false (said why) when it holds no whole
  // number of ticks in range.
  bool TakeDelayField();

  std::vector<std::unique_ptr<TImage>> mImages;
  TIERecord mSeriesRecord;
  int mCurrentImage = 0;
  int mFrameDelay = 10;  // [ticks]
  bool mIsPlaying = false;
  bool mStopRequested = false;
  bool mCloseRequested = false;
};

// Opens the window (the host's aligned-images call).
void ShowAlignedImages(const TIERecord& record, std::vector<std::unique_ptr<TImage>> images);
