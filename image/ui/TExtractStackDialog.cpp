#include "image/ui/TExtractStackDialog.h"

#include "image/ui/DialogFields.h"

TExtractStackDialog::TExtractStackDialog(TExtractStackRecord* record)
    : TNibDialog("Processing2", "ExtractStack"), mRecord(record) {
  SetDialogItemText(1, mRecord->name);
  SetFieldInteger(*this, 3, mRecord->left);
  SetFieldInteger(*this, 4, mRecord->top);
  SetFieldInteger(*this, 5, mRecord->right);
  SetFieldInteger(*this, 6, mRecord->bottom);
  SetFieldInteger(*this, 7, mRecord->first);
  SetFieldInteger(*this, 8, mRecord->last);
}

void TExtractStackDialog::CollectDialogInput() {
  mRecord->name = GetDialogItemText(1).value_or(mRecord->name);
  mRecord->left = FieldInteger(*this, 3);
  mRecord->top = FieldInteger(*this, 4);
  mRecord->right = FieldInteger(*this, 5);
  mRecord->bottom = FieldInteger(*this, 6);
  mRecord->first = FieldInteger(*this, 7);
  mRecord->last = FieldInteger(*this, 8);
}
