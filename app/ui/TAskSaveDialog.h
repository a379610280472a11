#pragma once
// The question whether to save a file before it is closed or replaced: the layout "AskSave" of
// "main" with the file's name in control 5 and the buttons Save ('save'), Don't Save ('dg03')
// and Cancel ('not!').

#include <filesystem>
#include <string>

#include "app/ui/SaveAnswer.h"
#include "app/ui/TNibDialog.h"

class TAskSaveDialog : public TNibDialog {
public:
  TAskSaveDialog();
  // 'dg03', the do-not-save button, ends the dialog with the third answer.
  bool DoDialogCommand(std::uint32_t cmd) override;
};

// Asks about the named file.
SaveAnswer AskSaveResult(const std::string& name);
// The same for a file, by its name.
SaveAnswer AskSaveFile(const std::filesystem::path& file);
