#pragma once
// The focal-series output options ("Processing2" / "MALOptions"): the image size (radio buttons
// 11, 1, 2 for 256, 512, 1024), the sampling in nm per pixel (3), whether the parameter file is
// written (check box 5, which makes the byte-order pop-up 8 active), the parameter file's name
// (6, "<series>.mal") and the number of a single image file (7; inactive with label 4 when
// several images are written). The byte-order pop-up is 1 for PC, 2 for Mac order. OK stores the
// values in the record.

#include "app/ui/TNibDialog.h"
#include "document/MalOptionsRecord.h"

class TMalOptionsDialog : public TNibDialog {
public:
  explicit TMalOptionsDialog(MalOptionsRecord* record);
  bool DoDialogCommand(std::uint32_t cmd) override;
  void CollectDialogInput() override;

private:
  MalOptionsRecord* mRecord;
};

// Runs the dialog on the record; false after Cancel (the record unchanged).
bool GetMalOptions(MalOptionsRecord& record);
