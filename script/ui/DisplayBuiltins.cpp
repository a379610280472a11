/*
 * Lets scripts set and query how images are shown: table windows, window geometry, selections,
 * display settings and the choice of two shown images. Handlers fetch their arguments first, check
 * the count where they take any, and then get at the image, in many cases through ImageOf, which
 * stops the script when there is none. Display settings go into the TImage, so they can be given
 * before it has a window; Redraw brings a shown image up to date.
 */
#include "script/ui/DisplayBuiltins.h"

#include "app/UserMessages.h"
#include "app/ui/CTable.h"
#include "app/ui/TSelection.h"
#include "app/ui/TTable.h"
#include "app/ui/TWindow.h"
#include "image/TImage.h"
#include "image/TPalette.h"
#include "image/ui/TChooseTwoImagesDialog.h"
#include "imagewindow/TImageWindow.h"
#include "script/BuiltinTable.h"
#include "script/ScriptErrors.h"
#include "script/TBuiltinCall.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace qrvs::script_ui {
namespace {

using script::AlertAndThrow;
using script::ScriptExecutionError;
using script::TBuiltinCall;
using script::ThrowScriptText;
using script::TVariable;

// The image of the first argument by the argument-name rule: an image or complex image that
// holds one, else the script stops with "Argument %s to <what> is not an image" or "The Image %s
// does not exist".
TImage& ImageOf(TBuiltinCall& call, const std::string& what) {
  TVariable& v = call.Target(0);
  if (!v.IsImageType())
    ScriptExecutionError(platform::FormatText("Argument %s to %s is not an image", v.mName.c_str(), what.c_str()));
  if (v.mImage == nullptr) ScriptExecutionError(platform::FormatText("The Image %s does not exist", v.mName.c_str()));
  return *v.mImage;
}

// Null both for an image without a window and for a window that is no TWindow, as dynamic_cast
// passes null through. Callers treat the two alike, as not shown.
TWindow* WindowOf(const TImage& image) { return dynamic_cast<TWindow*>(image.GetWindow()); }

// A shown image renders again (adopting its array's size) and its window is drawn again.
void Redraw(TImage& image) {
  TWindow* window = WindowOf(image);
  if (window == nullptr) return;
  image.Update(true);
  window->DoUpdate();
}

// ---- Tables ------------------------------------------------------------------------------------

bool call_CreateTableFromImage(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCountBetween(1, 1, "Wrong number of arguments to CreateTableFromImage()(image)");
  TVariable& v = call.Target(0);
  if (!v.IsImageType())
    ScriptExecutionError(platform::FormatText("Argument %s to CreateTableFromImage is not an image", v.mName.c_str()));
  if (v.mImage == nullptr) AlertAndThrow(platform::FormatText("The Image %s does not exist", v.mName.c_str()));
  new TTable(*v.mImage, 60, 16);  // the window owns itself and its copy of the image
  return call.ReturnNothing();
}

bool call_GetFrontTable(TBuiltinCall& call) {
  call.Fetch(0);
  auto* table = dynamic_cast<TTable*>(gCurrentFrontTableWindow);
  if (table == nullptr || table->Image() == nullptr) ThrowScriptText("No (or undefined) front table window");
  call.Result().SetImage(table->Image(), table->Image()->mData->mIsComplex ? script::kComplexImage : script::kImage);
  // The table window keeps its image, so the result is marked as bound, as BindTo marks a variable
  // that does not own its image, and as not temporary.
  call.Result().mTemporary = false;
  call.Result().mBound = true;
  return true;
}

// Closes the table window that shows the variable's image. An image shown in no table is left
// alone without an error, and so is a variable that holds no image.
bool call_DeleteTable(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to DeleteTable(Image)");
  TVariable* v = call.Variable(0);
  if (v == nullptr || !v->IsImageType())
    ScriptExecutionError(platform::FormatText("Argument %s to DeleteTable is not an image", call.Arg(0).mName.c_str()));
  if (v->mImage == nullptr) return call.ReturnNothing();
  auto* table = dynamic_cast<TTable*>(v->mImage->GetWindow());
  if (table != nullptr) {
    // The variable lets go of the image before the close command goes out, so it is not left
    // pointing at an image whose window is closing. The table was looked up beforehand because the
    // way to it through v->mImage ends here.
    v->mImage = nullptr;
    v->mHasValue = false;
    v->mBound = false;
    table->HandleCommand(platform::FourChar("clos"));
  }
  return call.ReturnNothing();
}

// Nothing is made from a window's picture: refused rather than silently ignored.
bool call_createimagefromdisplay(TBuiltinCall& call) {
  call.Fetch(0);
  ThrowScriptText("The function createimagefromdisplay is not implemented");
}

// ---- Window geometry ----------------------------------------------------------------------------

bool SetGeometry(TBuiltinCall& call, const std::string& what, bool size) {
  call.Fetch(3);
  call.ExpectCount(3, "Wrong number of arguments to '" + what + "(image,number,number)'");
  TImage& image = ImageOf(call, what);
  TWindow* window = WindowOf(image);
  if (window == nullptr) return call.ReturnNothing();
  // Sizes are held to 1 to 32000, positions to -32000 to 32000, since a window may lie left of or
  // above the origin. A size of 0 by 40000 becomes 1 by 32000.
  if (size) window->SetWindowSize(std::clamp(call.Near(1), 1L, 32000L), std::clamp(call.Near(2), 1L, 32000L));
  else window->SetWindowPosition(std::clamp(call.Near(1), -32000L, 32000L), std::clamp(call.Near(2), -32000L, 32000L));
  return call.ReturnNothing();
}

// Writes two numbers back through the second and third arguments, which therefore must be
// variables and not expressions. If the image is not shown, both keep their values and no error is
// raised.
bool GetGeometry(TBuiltinCall& call, const std::string& what, bool size) {
  call.Fetch(3);
  std::string lower = what;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  call.ExpectCount(3, "Wrong number of arguments to '" + lower + "(image,number,number)'");
  TImage& image = ImageOf(call, what);
  TWindow* window = WindowOf(image);
  if (window == nullptr) return call.ReturnNothing();
  TVariable* first = call.Variable(1);
  TVariable* second = call.Variable(2);
  if (first == nullptr || second == nullptr) ThrowScriptText(what + ": the second and third arguments must be variables");
  long a = 0, b = 0;
  if (size) window->GetWindowSize(&a, &b);
  else window->GetWindowPosition(&a, &b);
  script::StoreNumber(*first, static_cast<float>(a));
  script::StoreNumber(*second, static_cast<float>(b));
  return call.ReturnNothing();
}

bool call_setwindowsize(TBuiltinCall& call) { return SetGeometry(call, "SetWindowSize", true); }
bool call_setwindowposition(TBuiltinCall& call) { return SetGeometry(call, "SetWindowPosition", false); }
bool call_getwindowsize(TBuiltinCall& call) { return GetGeometry(call, "GetWindowSize", true); }
bool call_getwindowposition(TBuiltinCall& call) { return GetGeometry(call, "GetWindowPosition", false); }

// ---- Selections -----------------------------------------------------------------------------------

// The window's selection becomes the rectangle (image pixels), and the window is drawn again.
void SelectRect(TWindow& window, const platform::Rect& r) {
  // The window takes ownership of the new selection through the unique_ptr; the selection itself
  // gets only a plain pointer to its window.
  window.SetSelection(std::make_unique<TSelection>(r, &window));
  window.DoUpdate();
}

// An image without a window stops the script here, while expandselection and the geometry handlers
// then do nothing.
bool call_setselection(TBuiltinCall& call) {
  call.Fetch(5);
  call.ExpectCount(5, "Wrong number of arguments to 'setselection(image,number,number,number,number)'");
  TImage& image = ImageOf(call, "SetSelection");
  script::RefuseOneRow(image, "SetSelection");
  TWindow* window = WindowOf(image);
  if (window == nullptr)
    ScriptExecutionError(
        platform::FormatText("SetSelection: The Image %s is not displayed", call.Target(0).mName.c_str()));
  platform::Rect r;
  // The arguments run top, left, bottom, right. The first two are held at 0 or more, the last two
  // at the image's size: with an image 100 wide and 80 high, -5, 10, 200, 50 gives top 0, left 10,
  // bottom 80, right 50.
  r.top = static_cast<std::int32_t>(std::max(0L, call.Near(1)));
  r.left = static_cast<std::int32_t>(std::max(0L, call.Near(2)));
  r.bottom = static_cast<std::int32_t>(std::min(call.Near(3), image.mHeight));
  r.right = static_cast<std::int32_t>(std::min(call.Near(4), image.mWidth));
  SelectRect(*window, r);
  return call.ReturnNothing();
}

// Returns 1 with the selection's rectangle, or 0 with the whole image when nothing is selected or
// the image has no window. An image 100 wide and 80 high without a selection yields 0, 0, 80, 100
// and returns 0, so a script can use the four numbers without testing the result.
bool call_getselection(TBuiltinCall& call) {
  call.Fetch(5);
  call.ExpectCount(5, "Wrong number of arguments to 'getselection(image,number,number,number,number)'");
  TImage& image = ImageOf(call, "GetSelection");
  script::RefuseOneRow(image, "GetSelection");
  TVariable* out[4];
  // All four targets are checked before the first is written, so a bad argument leaves no variable
  // changed.
  for (std::size_t i = 0; i < 4; ++i) {
    out[i] = call.Variable(i + 1);
    if (out[i] == nullptr) ThrowScriptText("GetSelection: the second to fifth arguments must be variables");
  }
  platform::Rect r{0, 0, static_cast<std::int32_t>(image.mHeight), static_cast<std::int32_t>(image.mWidth)};
  TWindow* window = WindowOf(image);
  const bool found = window != nullptr && window->Selection() != nullptr;
  if (found) r = window->Selection()->mSelectionRect;
  script::StoreNumber(*out[0], static_cast<float>(r.top));
  script::StoreNumber(*out[1], static_cast<float>(r.left));
  script::StoreNumber(*out[2], static_cast<float>(r.bottom));
  script::StoreNumber(*out[3], static_cast<float>(r.right));
  return call.ReturnNumber(found ? 1.0f : 0.0f);
}

// Sets a real selection that covers the image instead of removing the present one, so getselection
// returns 1 afterwards.
bool call_expandselection(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to 'expandselection(image)'");
  TImage& image = ImageOf(call, "ExpandSelection");
  if (TWindow* window = WindowOf(image))
    SelectRect(*window, platform::Rect{0, 0, static_cast<std::int32_t>(image.mHeight), static_cast<std::int32_t>(image.mWidth)});
  return call.ReturnNothing();
}

// ---- Display settings -------------------------------------------------------------------------------

bool call_SetDisplayType(TBuiltinCall& call) {
  call.Fetch(2);
  call.ExpectCount(2, "Wrong number of arguments to 'SetDisplayType(image,number)'");
  TImage& image = ImageOf(call, "SetDisplayType");
  // Negative numbers become 0, which is refused below, so -3 is reported as unknown display type
  // 0.
  long kind = std::max(0L, call.Whole(1));
  if (kind == 2) {
    Report("The mode RGB is currently unsupported\n");
    return call.ReturnNothing();
  }
  if (kind == 3) {
    Report("The mode Surface Plot is currently unsupported\n");
    return call.ReturnNothing();
  }
  // Only the kinds a window exists for: any other would leave the image unshowable.
  if (kind != 1 && kind != 4 && kind != 5 && kind != 6 && kind != 7)
    ThrowScriptText("SetDisplayType: unknown display type " + std::to_string(kind));
  // Complex data turns kind 4 into 7. This has to come before the comparison with the present
  // type: asking for 4 on a complex image already at 7 then changes nothing, and its window is not
  // closed and reopened.
  if (kind == 4 && image.mData->mIsComplex) kind = 7;
  const auto mode = static_cast<ImageDisplayMode>(kind);
  if (mode == image.mDisplayType) return call.ReturnNothing();
  image.SetDisplayType(mode);
  // The window is not switched in place: it is closed and the image displayed anew, so the new
  // type must already be set. An image without a window just keeps the type.
  if (image.GetWindow() != nullptr) {
    image.CloseWindow();
    try {
      image.Display(nullptr, nullptr);
    } catch (const std::exception& e) {
      ThrowScriptText(e.what());
    }
  }
  return call.ReturnNothing();
}

bool call_setlimits(TBuiltinCall& call) {
  call.Fetch(3);
  call.ExpectCount(3, "Wrong number of arguments to 'SetLimits(image,number,number)'");
  TImage& image = ImageOf(call, "SetLimits");
  image.SetBlackAndWhiteLimits(call.Number(1), call.Number(2));
  Redraw(image);
  return call.ReturnNothing();
}

bool call_setpalette(TBuiltinCall& call) {
  call.Fetch(2);
  call.ExpectCount(2, "Wrong number of arguments to 'SetPalette(image,number)'");
  TImage& image = ImageOf(call, "SetPalette");
  script::RefuseOneRow(image, "SetPalette");
  // Numbers other than 0, 1 and 2 change no palette and raise no error; a shown image is merely
  // drawn again.
  switch (call.Whole(1)) {
    case 0: SetGrayScalePalette(&image); break;
    case 1: SetBlackBodyPalette(&image); break;
    case 2: SetRainbowPalette(&image); break;
    default: break;
  }
  Redraw(image);
  return call.ReturnNothing();
}

bool call_displayonlogscale(TBuiltinCall& call) {
  call.Fetch(2);
  call.ExpectCount(2, "Wrong number of arguments to 'displayonlogscale(image,number)'");
  TImage& image = ImageOf(call, "DisplayOnLogScale");
  image.mLogDisplay = call.Near(1) != 0;
  Redraw(image);
  return call.ReturnNothing();
}

bool call_setmagnification(TBuiltinCall& call) {
  call.Fetch(2);
  call.ExpectCount(2, "Wrong number of arguments to 'setmagnification(image,number)'");
  TImage& image = ImageOf(call, "SetMagnification");
  script::RefuseOneRow(image, "SetMagnification");
  const float m = call.Number(1);
  // The form !(m > 0) refuses zero, negative numbers and also NaN, for which the comparison is
  // false; isfinite then catches positive infinity.
  if (!(m > 0) || !std::isfinite(m)) ThrowScriptText("SetMagnification: the magnification must be a positive number");
  image.mDisplayMagnification = m;
  if (auto* window = dynamic_cast<TImageWindow*>(image.GetWindow())) window->SetMagnification(m);
  Redraw(image);
  return call.ReturnNothing();
}

bool call_getmagnification(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to 'getmagnification(image)'");
  const TImage& image = ImageOf(call, "GetMagnification");
  return call.ReturnNumber(image.mDisplayMagnification);
}

bool call_SetSurveyMode(TBuiltinCall& call) {
  call.Fetch(2);
  call.ExpectCount(2, "Wrong number of arguments to SetSurveyMode(image. SurveyMode kCrossHair=0, kEntireImage = 1 ");
  TImage& image = ImageOf(call, "SetSurveyMode");
  const long mode = call.Near(1);
  // The check must precede the cast, because static_cast to an enum tests nothing and would let a
  // 2 through unnoticed.
  if (mode != 0 && mode != 1) ThrowScriptText("SetSurveyMode: the mode must be 0 (cross-hair) or 1 (whole image)");
  image.SetSurveyMode(static_cast<SurveyMode>(mode));
  Redraw(image);
  return call.ReturnNothing();
}

bool call_GetSurveyMode(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to GetSurveyMode(SurveyMode kCrossHair=0, kEntireImage = 1 ");
  TVariable& v = call.Target(0);
  if (!v.IsImageType())
    ScriptExecutionError(platform::FormatText("Argument %s to GetSurveyMode is not an image", v.mName.c_str()));
  if (v.mImage == nullptr) AlertAndThrow(platform::FormatText("%s is not an image", v.mName.c_str()));
  return call.ReturnNumber(static_cast<float>(v.mImage->mSurveyMode));
}

// ---- Choosing two images --------------------------------------------------------------------------

// The variable refers to the window's image from now on without owning it, as ":=" binds.
void BindTo(TVariable& variable, TImage* image) {
  // What the variable held is released first, while its type and flags still describe it. With the
  // fields set earlier, DeAllocate would act on the new image.
  variable.DeAllocate();
  variable.mType = image->mData->mIsComplex ? script::kComplexImage : script::kImage;
  variable.mImage = image;
  variable.mHasValue = true;
  variable.mBound = true;
}

// Lets the user choose two image windows and binds the last two arguments to their images. Returns
// 1 when both are chosen, and 0 when the dialog returns 0 or a choice has no image; the variables
// then keep what they held.
bool ChooseTwo(TBuiltinCall& call, bool withPrompts) {
  const std::size_t n = withPrompts ? 4 : 2;
  call.Fetch(n);
  call.ExpectCount(n, withPrompts ? "Wrong number of arguments to GetTwoImagesWithPrompt(string,string,image,image)"
                                  : "Wrong number of arguments to GetTwoImages(image,image)");
  // Counting back from n finds the image arguments in both forms: places 0 and 1 without prompts,
  // 2 and 3 after the two prompts.
  TVariable* first = call.Variable(n - 2);
  TVariable* second = call.Variable(n - 1);
  if (first == nullptr || second == nullptr || !first->IsImageType() || !second->IsImageType())
    ThrowScriptText("The image arguments must be image variables");
  std::string p1, p2;
  // Prompts count only as a pair: if either is not a string, the dialog gets null for both. The
  // strings live outside the block below because the dialog is handed pointers into them.
  const bool prompts = withPrompts && call.Arg(0).mType == script::kString && call.Arg(1).mType == script::kString;
  if (prompts) {
    p1 = call.Text(0);
    p2 = call.Text(1);
  }
  TChooseTwoImagesDialog dialog(prompts ? p1.c_str() : nullptr, prompts ? p2.c_str() : nullptr);
  if (dialog.DoModal() == 0) return call.ReturnNumber(0);
  TImageWindow *a = nullptr, *b = nullptr;
  dialog.GetImageChoices(&a, &b);
  if (a == nullptr || b == nullptr || a->Image() == nullptr || b->Image() == nullptr) return call.ReturnNumber(0);
  BindTo(*first, a->Image());
  BindTo(*second, b->Image());
  return call.ReturnNumber(1);
}

bool call_GetTwoImages(TBuiltinCall& call) { return ChooseTwo(call, false); }
bool call_GetTwoImagesWithPrompt(TBuiltinCall& call) { return ChooseTwo(call, true); }

}  // namespace

// Some handlers serve two names, such as setzoom and setmagnification, so a change to one of them
// reaches both.
void InstallDisplayBuiltins() {
  struct TBinding {
    const char* name;
    script::BuiltinHandler handler;
  };
  static constexpr TBinding kBindings[] = {
      {"createtablefromimage", call_CreateTableFromImage}, {"displayastable", call_CreateTableFromImage},
      {"getfronttable", call_GetFrontTable}, {"deletetable", call_DeleteTable},
      {"createimagefromdisplay", call_createimagefromdisplay},
      {"setwindowsize", call_setwindowsize}, {"setwindowposition", call_setwindowposition},
      {"getwindowsize", call_getwindowsize}, {"getwindowposition", call_getwindowposition},
      {"setselection", call_setselection}, {"getselection", call_getselection},
      {"expandselection", call_expandselection}, {"setdisplaytype", call_SetDisplayType},
      {"setlimits", call_setlimits}, {"setpalette", call_setpalette},
      {"displayonlogscale", call_displayonlogscale}, {"setmagnification", call_setmagnification},
      {"setzoom", call_setmagnification}, {"getmagnification", call_getmagnification},
      {"getzoom", call_getmagnification}, {"setsurveymode", call_SetSurveyMode},
      {"setsurveytechnique", call_SetSurveyMode}, {"getsurveymode", call_GetSurveyMode},
      {"getsurveytechnique", call_GetSurveyMode}, {"gettwoimages", call_GetTwoImages},
      {"gettwoimageswithprompt", call_GetTwoImagesWithPrompt},
  };
  for (const TBinding& b : kBindings) script::InstallBuiltinHandler(b.name, b.handler);
}

}  // namespace qrvs::script_ui
