#pragma once
// A look through the series a record describes before it is aligned or stacked: one image at a
// time, fitted and centred in its pane (3), as the image or its Fourier transform (radio
// buttons 16 and 17), with its name (22) and the record's focus value for it (20). Previous and
// next are buttons 18 and 19. It changes nothing in the record.

#include "app/ui/TNibDialog.h"

#include <memory>
#include <string>

class TImage;
struct TIERecord;

class TImageSeriesInspectionWindow : public TNibDialog {
public:
  explicit TImageSeriesInspectionWindow(TIERecord* record);
  ~TImageSeriesInspectionWindow() override;
  bool DoDialogCommand(std::uint32_t cmd) override;
  void Draw() override;

  // The name of image k: the file's name, or for a multi-image file "<base><extension> #<n>"
  // with n counted from 1.
  std::string ImageLabel(int k) const;
  int CurrentImage() const { return mCurrentImage; }
  const TImage* ShownSeriesImage() const { return mImage.get(); }
  bool ShowsRealSpace() const { return mShowRealSpace; }

private:
  // Image k read (from the stack or its file); null, said, when it cannot be.
  std::unique_ptr<TImage> ReadImage(int k);
  void Step(int by);
  void ShowFields();

  TIERecord* mRecord;
  std::unique_ptr<TImage> mImage;      // the series image shown
  std::unique_ptr<TImage> mTransform;  // its Fourier transform while that is shown
  int mCurrentImage = 0;
  bool mShowRealSpace = true;
};
