#pragma once
// Edits the size, pixel kind and content of a new image.

#include "app/ui/TNibDialog.h"
#include "image/NewImage.h"

class TCreateNewImageDialog : public TNibDialog {
public:
  explicit TCreateNewImageDialog(CreateNewImageRec* record);
  // Typing a content's parameter chooses that content.
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  void CollectDialogInput() override;

private:
  CreateNewImageRec* mRecord;
};

// The menu command: runs the dialog on gCreateNewImageRec and shows the new image.
void CreateNewImage();
