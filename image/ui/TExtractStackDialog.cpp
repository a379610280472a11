/*
 * Shows the caller's record in text fields, sets the range each number must lie in, and copies the
 * fields back in CollectDialogInput. The dialog holds only a pointer, so the record must outlive
 * it.
 */
#include "image/ui/TExtractStackDialog.h"

#include "image/ui/DialogFields.h"

#include <algorithm>
#include <string>

TExtractStackDialog::TExtractStackDialog(TExtractStackRecord* record)
    : TNibDialog("Processing2", "ExtractStack"), mRecord(record) {
  SetDialogItemText(1, mRecord->name);
  SetFieldInteger(*this, 3, mRecord->left);
  SetFieldInteger(*this, 4, mRecord->top);
  SetFieldInteger(*this, 5, mRecord->right);
  SetFieldInteger(*this, 6, mRecord->bottom);
  SetFieldInteger(*this, 7, mRecord->first);
  SetFieldInteger(*this, 8, mRecord->last);
  // The box within the largest image the arrays keep, the images among those of the stack (the
  // record comes with the last one).
  for (int item : {3, 4, 5, 6})
    RequireWholeNumber(item, 0, 65536, "The box must be given in whole pixels from 0 to 65536");
  // A record that arrives with last 11 allows image numbers 0 to 11. A negative last is raised to
  // 0, which keeps the range from ending below its start.
  const long last = std::max(0L, mRecord->last);
  for (int item : {7, 8})
    RequireWholeNumber(item, 0, last, "The images must be numbered from 0 to " + std::to_string(last));
}

void TExtractStackDialog::CollectDialogInput() {
  // A name that cannot be read from the field leaves the old one in place.
  mRecord->name = GetDialogItemText(1).value_or(mRecord->name);
  mRecord->left = FieldInteger(*this, 3);
  mRecord->top = FieldInteger(*this, 4);
  mRecord->right = FieldInteger(*this, 5);
  mRecord->bottom = FieldInteger(*this, 6);
  mRecord->first = FieldInteger(*this, 7);
  mRecord->last = FieldInteger(*this, 8);
}
