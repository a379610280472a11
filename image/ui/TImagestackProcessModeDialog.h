#pragma once
// The question put when an image command is given for an image of a stack that stays on disk:
// apply it to the image on the screen only, or to every image of the stack (into a new file).

#include "app/ui/TNibDialog.h"

class TImagestackProcessModeDialog : public TNibDialog {
public:
  // Control 3 preset to 2 (the whole stack) when wholeStack, else 1 (the current image).
  explicit TImagestackProcessModeDialog(bool wholeStack);
  // 1: the current image only; 2: every image of the stack.
  short processStackMode() const;
};

// Asks the question with wholeStack as the preset. True when the user accepted; wholeStack then
// holds the choice. False, wholeStack unchanged, when the user cancelled.
bool continueProcessImageStack(bool& wholeStack);
