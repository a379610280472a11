// Dialogs and the keyboard: their handlers live with the windows (script/ui).
#include "script/BuiltinTable.h"
#include "script/TBuiltinCall.h"

namespace qrvs::script {
namespace {


// ---- Rows whose handlers the window layer binds ---------------------------------------------------

constexpr BuiltinHandler call_CommandDown = nullptr;
constexpr BuiltinHandler call_ContinueCancelDialog = nullptr;
constexpr BuiltinHandler call_ErrorDialog = nullptr;
constexpr BuiltinHandler call_GetKey = nullptr;
constexpr BuiltinHandler call_getnumber = nullptr;
constexpr BuiltinHandler call_GetTwoImages = nullptr;
constexpr BuiltinHandler call_GetTwoImagesWithPrompt = nullptr;
constexpr BuiltinHandler call_okcanceldialog = nullptr;
constexpr BuiltinHandler call_okdialog = nullptr;
constexpr BuiltinHandler call_OptionDown = nullptr;
constexpr BuiltinHandler call_ShiftDown = nullptr;
constexpr BuiltinHandler call_SpaceDown = nullptr;
constexpr BuiltinHandler call_twobuttondialog = nullptr;

const TBuiltinFunction kDialogRows[] = {
    {"commanddown", call_CommandDown,
     "number CommandDown()\n\tReturns 1 (true) if the Command Key is down\n\tReturn 0 (false) otherwise", true},
    {"continuecanceldialog", call_ContinueCancelDialog,
     "number ContinueCancelDialog(string prompt) Puts up a Dialog asking whether to continue or not. Returns 1 if Continue/Yes is clicked", true},
    {"errordialog", call_ErrorDialog,
     "ErrorDialog()", true},
    {"getkey", call_GetKey,
     "number GetKey()\n\tReturns the numeric value of any key that is pressed", true},
    {"getnumber", call_getnumber,
     "GetNumber()", true},
    {"gettwoimages", call_GetTwoImages,
     "gettwoimages()", true},
    {"gettwoimageswithprompt", call_GetTwoImagesWithPrompt,
     "GetTwoImagesWithPrompt()", true},
    {"okcanceldialog", call_okcanceldialog,
     "OkCancelDialog()", true},
    {"okdialog", call_okdialog,
     "OkDialog()", true},
    {"optiondown", call_OptionDown,
     "number OptionDown()\n\tReturns 1 (true) if the Option Key is down\n\tReturn 0 (false) otherwise", true},
    {"shiftdown", call_ShiftDown,
     "number ShiftDown()\n\tReturns 1 (true) if the Shift Key is down\n\tReturn 0 (false) otherwise", true},
    {"spacedown", call_SpaceDown,
     "number SpaceDown()\n\tReturns 1 (true) if the Space Bar is down\n\tReturn 0 (false) otherwise", true},
    {"twobuttondialog", call_twobuttondialog,
     "TwoButtonDialog()", true},
};

}  // namespace

std::span<const TBuiltinFunction> DialogBuiltins() { return kDialogRows; }

}  // namespace qrvs::script
