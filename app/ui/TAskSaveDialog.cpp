/*
 * Asks the save question in a modal dialog and turns its numeric result into a SaveAnswer.
 */
#include "app/ui/TAskSaveDialog.h"

#include <memory>

#include "platform/ui/Port.h"
#include "platform/Str255.h"

TAskSaveDialog::TAskSaveDialog() : TNibDialog("main", "AskSave") {}

bool TAskSaveDialog::DoDialogCommand(std::uint32_t cmd) {
  if (cmd != platform::FourChar("dg03")) return false;
  mDone = true;
  // AskSaveResult maps this number to kDontSave, so the two must change together.
  mResult = 2;
  return true;
}

SaveAnswer AskSaveResult(const std::string& name) {
  platform::TPortSaver port(platform::CurrentPort());
  auto dialog = std::make_unique<TAskSaveDialog>();
  dialog->SetDialogItemText(5, platform::CutToStr255(name));
  const short result = dialog->DoModal();
  dialog.reset();
  switch (result) {
    case 1: return SaveAnswer::kSave;
    case 2: return SaveAnswer::kDontSave;
    // Any result other than 1 and 2 counts as cancel.
    default: return SaveAnswer::kCancel;
  }
}

SaveAnswer AskSaveFile(const std::filesystem::path& file) {
  return AskSaveResult(file.filename().string());
}
