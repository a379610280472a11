#pragma once
// The builder's file dialogs: the save and structure-open panels, the save question before
// unsaved changes are replaced, the sub-slice count (dialog 147), the default file parameters
// (dialog 168) and the perspective (dialog 200); and their installation as the state's hooks.

#include <filesystem>
#include <optional>
#include <string>

#include "builder/StructureWriting.h"

namespace qrvs::builder {

class TBuilderState;

// The save panel with prompt and proposed name, starting in the name's folder when it is a path
// (else in the folder a panel last used); nothing on Cancel.
std::optional<std::filesystem::path> ChooseSaveFile(std::string_view prompt, std::string_view proposed);
// The open panel listing folders and structure files, titled with the command that opens it
// ("Open Crystal A"); nothing on Cancel, and for a name typed without a kind the program reads,
// which the user is told of.
std::optional<std::filesystem::path> ChooseOpenStructureFile(const TBuilderState& state, std::string_view command);
// "Save changes to <name>?" with Save, Don't Save and Cancel.
TSaveAnswer AskSaveChanges(std::string_view name);

// Dialog 147, then the slices: the count typed in item 4.
TWriteResult SubSliceCellDialog(TBuilderState& state);
// Dialog 168: items 3–11 and 24 from the preferences, radii set 1 (item 25) or 2 (item 26);
// on OK the values and the chosen set are taken and the preferences saved. Cancel changes
// nothing. False when the dialog was cancelled or could not be shown.
bool SetDefaultFileParameters(TBuilderState& state);
// Dialog 200: item 7 the check box, item 4 the amount ("%.2f").
bool SetPerspective(TBuilderState& state);

void InstallBuilderFileHooks(TBuilderState& state);

}  // namespace qrvs::builder
