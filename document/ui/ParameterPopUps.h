#pragma once
// The pop-ups the parameter dialogs share, each opened at the top-left corner of its box: the
// absorption ("None" at once, or its dialog), the microscope of the user's list (its name at
// once, its values into the fields 59, 61, 63, 65 and 125 that OK verifies) and the phase
// plate's state (a change clears the image bits). Each leaves the box's title up to date.

#include "platform/Geometry.h"

class TNibDialog;
class TQuorvalisDataObject;

// The title of the absorption box for the specimen's type.
const char* AbsorptionBoxTitle(int type);
void ChooseAbsorptionFromPopUp(TQuorvalisDataObject& document, TNibDialog& dialog, platform::Point where);
void ChooseUserMicroscopeFromPopUp(TQuorvalisDataObject& document, TNibDialog& dialog, platform::Point where);
void ChoosePhasePlateStateFromPopUp(TQuorvalisDataObject& document, TNibDialog& dialog, platform::Point where);
// Where the pop-up of box `id` of the dialog opens: its top-left corner on the screen.
platform::Point PopUpPointOfBox(const TNibDialog& dialog, int id);
