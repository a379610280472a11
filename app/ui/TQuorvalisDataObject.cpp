/*
 * Holds a document's path and window and refuses to save: Save reports the file name and returns
 * false, and SaveAs goes through the same virtual Save.
 */
#include "app/ui/TQuorvalisDataObject.h"

#include "app/UserMessages.h"

int LAYERED = 0;

TQuorvalisDataObject::TQuorvalisDataObject(const std::filesystem::path& file,
                                           TDisplayWindow* window)
    : mFileSpec(file), mWindow(window) {}

TQuorvalisDataObject::~TQuorvalisDataObject() = default;

bool TQuorvalisDataObject::Save() {
  PutMessage("Structure files cannot be written by this version: " + mFileSpec.filename().string() +
             " was not saved");
  return false;
}

bool TQuorvalisDataObject::SaveAs() { return Save(); }
