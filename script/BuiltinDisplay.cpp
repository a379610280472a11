// Showing images, window geometry, selections, display settings and tables: their handlers
// live with the windows (script/ui).
#include "script/BuiltinTable.h"
#include "script/TBuiltinCall.h"

namespace qrvs::script {
namespace {


// ---- Rows whose handlers the window layer binds ---------------------------------------------------

constexpr BuiltinHandler call_createimagefromdisplay = nullptr;
constexpr BuiltinHandler call_CreateTableFromImage = nullptr;
constexpr BuiltinHandler call_DeleteTable = nullptr;
constexpr BuiltinHandler call_showimage = nullptr;
constexpr BuiltinHandler call_DisplayAt = nullptr;
constexpr BuiltinHandler call_displayonlogscale = nullptr;
constexpr BuiltinHandler call_expandselection = nullptr;
constexpr BuiltinHandler call_GetFrontTable = nullptr;
constexpr BuiltinHandler call_getmagnification = nullptr;
constexpr BuiltinHandler call_getselection = nullptr;
constexpr BuiltinHandler call_GetSurveyMode = nullptr;
constexpr BuiltinHandler call_getwindowposition = nullptr;
constexpr BuiltinHandler call_getwindowsize = nullptr;
constexpr BuiltinHandler call_SetDisplayType = nullptr;
constexpr BuiltinHandler call_setlimits = nullptr;
constexpr BuiltinHandler call_setmagnification = nullptr;
constexpr BuiltinHandler call_setpalette = nullptr;
constexpr BuiltinHandler call_setselection = nullptr;
constexpr BuiltinHandler call_SetSurveyMode = nullptr;
constexpr BuiltinHandler call_setwindowposition = nullptr;
constexpr BuiltinHandler call_setwindowsize = nullptr;
constexpr BuiltinHandler call_UpdateImage = nullptr;

const TBuiltinFunction kDisplayRows[] = {
    {"createimagefromdisplay", call_createimagefromdisplay,
     "CreateImageFromDisplay()  - Not yet implemented", true},
    {"createtablefromimage", call_CreateTableFromImage,
     "void CreateTableFromImage(Image theImage)\n\tCreate a table from an image", true},
    {"deletetable", call_DeleteTable,
     "void DeleteTable(image)", true},
    {"display", call_showimage,
     "void Display(Image theImage)\n\tDisplay an image. Equivalent to ShowImage()", true},
    {"displayastable", call_CreateTableFromImage,
     "void DisplayAsTable(Image theImage)\n\tCreate a table from an image", true},
    {"displayat", call_DisplayAt,
     "void DisplayAt(Image theImage,number x,number y)\n\tDisplay an image at a given screen position", true},
    {"displayonlogscale", call_displayonlogscale,
     "DisplayOnLogScale()", true},
    {"expandselection", call_expandselection,
     "ExpandSelection()", true},
    {"getfronttable", call_GetFrontTable,
     "image GetFrontTable()", true},
    {"getmagnification", call_getmagnification,
     "GetMagnification()", true},
    {"getselection", call_getselection,
     "GetSelection(image img, number top, number left, number bottom, number right)", true},
    {"getsurveymode", call_GetSurveyMode,
     "number GetSurveyMode(image theImage)", true},
    {"getsurveytechnique", call_GetSurveyMode,
     "number GetSurveyTechnique(image theImage)", true},
    {"getwindowposition", call_getwindowposition,
     "GetWindowPosition()", true},
    {"getwindowsize", call_getwindowsize,
     "GetWindowSize()", true},
    {"getzoom", call_getmagnification,
     "GetZoom()", true},
    {"setdisplaytype", call_SetDisplayType,
     "void SetDisplayType(Image theImage, number type)\n\tSet the display type of an image", true},
    {"setlimits", call_setlimits,
     "void SetLimits(Image , number low, number high)\n\tSets the lowest (black) and highest(white) displayed pixel values for the given image", true},
    {"setmagnification", call_setmagnification,
     "SetMagnification(image img,number magnification)", true},
    {"setpalette", call_setpalette,
     "SetPalette(image img, number palette)\n\t0 - grayscale (normal)\n\t1 - BlackBody\n\t2 - Rainbow", true},
    {"setselection", call_setselection,
     "SetSelection(image img,number top,number left, number bottom, number right\n\tSets a selection given by the coordinates)", true},
    {"setsurveymode", call_SetSurveyMode,
     "void SetSurveyMode(image theImage,number = mode (0=crosshair, 1=whole image))", true},
    {"setsurveytechnique", call_SetSurveyMode,
     "void SetSurveyTechnique(image theImage, number = mode (0=crosshair, 1=whole image))", true},
    {"setwindowposition", call_setwindowposition,
     "SetWindowPosition()", true},
    {"setwindowsize", call_setwindowsize,
     "SetWindowSize()", true},
    {"setzoom", call_setmagnification,
     "SetZoom()", true},
    {"show", call_showimage,
     "void Show(Image theImage)\n\tEquivalent to ShowImage(Image theImage)", true},
    {"showimage", call_showimage,
     "void ShowImage(Image theImage)\n\tShow an existing image", true},
    {"updateimage", call_UpdateImage,
     "void UpdateImage(Image theImage)\n\tUpdate an image whise data has been modified", true},
};

}  // namespace

std::span<const TBuiltinFunction> DisplayBuiltins() { return kDisplayRows; }

}  // namespace qrvs::script
