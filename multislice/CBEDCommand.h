#pragma once
// The 'cbed' command: the CBED parameter dialog on the document's crystal and gCBEDRecord, then
// the Bloch-wave pattern, or the multislice pattern when the record asks for it or Option is held.
// The pattern is shown in an image window of its own.
//
// The dialog and the key state are reached through hooks that the window code installs at
// start-up; until then the dialog is cancelled and no key is held.

#include <functional>

class TCrystal;
struct CBEDRecord;

struct TCBEDCommandHooks {
  // Runs the dialog on the crystal and the record; true when accepted.
  std::function<bool(TCrystal&, CBEDRecord&)> runParameterDialog;
  // Whether the Option key is held now.
  std::function<bool()> optionKeyDown;
  // How many worker threads a run may use (0: one per core).
  int maxThreads = 0;
};
TCBEDCommandHooks InstallCBEDCommandHooks(TCBEDCommandHooks hooks);
const TCBEDCommandHooks& CBEDCommandHooks();
