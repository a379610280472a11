/*
 * Script built-ins that talk to the user and to the program's windows, bound by name to their
 * handlers in the table at the end. A handler usually fetches its arguments, checks their count,
 * does its work and answers through the call's result. Images pass between script variables and
 * windows by pointer, so a variable's mBound, mTemporary and mHasValue marks have to change
 * together with mImage, or an image could be freed twice or used after its window is gone.
 * Arguments that cannot be used stop the script by an exception, while a cancelled dialog is an
 * ordinary answer of 0.
 */
#include "script/ui/WindowBuiltins.h"

#include "script/ui/AnnotationBuiltins.h"
#include "script/ui/DisplayBuiltins.h"
#include "script/ui/FileBuiltins.h"
#include "script/ui/GraphBuiltins.h"
#include "script/ui/MovieBuiltins.h"
#include "script/ui/LatticeBuiltins.h"
#include "script/ui/PeakBuiltins.h"
#include "script/ui/PeakFitBuiltins.h"
#include "script/ui/TomographyBuiltins.h"

#include "app/UserMessages.h"
#include "app/ui/Prompts.h"
#include "app/ui/TLogWindow.h"
#include "app/ui/TWindow.h"
#include "graph/TGraphWindow.h"
#include "image/TImage.h"
#include "imagewindow/ImageLookups.h"
#include "imagewindow/TImageWindow.h"
#include "numeric/TArray.h"
#include "platform/ui/Events.h"
#include "script/BuiltinTable.h"
#include "script/ScriptErrors.h"
#include "script/ScriptHistogram.h"
#include "script/TBuiltinCall.h"
#include "script/TScriptInterpreter.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace qrvs::script_ui {
namespace {

using script::AlertAndThrow;
using script::ScriptExecutionError;
using script::TBuiltinCall;
using script::ThrowScriptText;
using script::TVariable;

// ---- Dialogs and keys -----------------------------------------------------------------------

bool call_ErrorDialog(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to ErrorDialog(number)");
  // The number is cut to its low 16 bits and read as signed, so 40000 is shown as -25536.
  const auto code = static_cast<std::int16_t>(static_cast<std::int32_t>(call.Whole(0)));
  PutMessage("Error: " + std::to_string(code));
  return call.ReturnNothing();
}

bool call_okdialog(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to okdialog");
  // Only a string is shown as it stands; an argument of another type is replaced by an empty text
  // and not converted.
  PutMessage(call.Arg(0).mType == script::kString ? call.Arg(0).mText : std::string());
  return call.ReturnNothing();
}

bool call_okcanceldialog(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to OkCancelDialog(string)");
  return call.ReturnNumber(OkCancelDialog(call.Text(0)) ? 1.0f : 0.0f);
}

bool call_ContinueCancelDialog(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to ContinueCancelDialog(string)");
  return call.ReturnNumber(ContinueCancelDialog(call.Text(0)) ? 1.0f : 0.0f);
}

bool call_twobuttondialog(TBuiltinCall& call) {
  call.Fetch(3);
  call.ExpectCount(3, "Wrong number of arguments to TwoButtonDialog(string,string,string)");
  return call.ReturnNumber(TwoButtonDialog(call.Text(0), call.Text(1), call.Text(2)) ? 1.0f : 0.0f);
}

// getnumber(prompt, variable) or getnumber(prompt, default, variable): 1 and the variable set
// on OK, 0 and the variable unchanged on Cancel.
bool call_getnumber(TBuiltinCall& call) {
  // Fetch names the largest number of arguments the call takes; the smallest is checked by the
  // line after it.
  call.Fetch(3);
  call.ExpectCountBetween(2, 3, "Wrong number of arguments to getnumber");
  // The variable is the last argument in both forms: index 1 of two, index 2 of three.
  TVariable* target = call.Variable(call.Count() - 1);
  // The proposed number: the second argument, which with two arguments is the variable itself.
  float value = call.Number(1);
  // GetNumber edits value in place, and leaving here on Cancel is what keeps the script's variable
  // as it was.
  if (GetNumber(call.Text(0), value) == 0) return call.ReturnNumber(0);
  if (target != nullptr) script::StoreNumber(*target, value);
  return call.ReturnNumber(1);
}

// Shared body of the four key built-ins: it takes no arguments and asks the given platform
// function at the moment of the call, so a script can poll it in a loop.
bool KeyState(TBuiltinCall& call, bool (*down)()) {
  call.Fetch(0);
  return call.ReturnNumber(down() ? 1.0f : 0.0f);
}

// Command is Ctrl on this platform.
bool call_CommandDown(TBuiltinCall& call) { return KeyState(call, platform::CommandKeyDown); }
bool call_OptionDown(TBuiltinCall& call) { return KeyState(call, platform::OptionKeyDown); }
bool call_ShiftDown(TBuiltinCall& call) { return KeyState(call, platform::ShiftKeyDown); }
bool call_SpaceDown(TBuiltinCall& call) { return KeyState(call, platform::SpaceKeyDown); }

// The character of the lowest key held down now (its low byte as a signed number), or 0.
bool call_GetKey(TBuiltinCall& call) {
  call.Fetch(0);
  // The mask drops the higher bytes and the cast gives the sign: code 0x141 answers 65, code 0xE9
  // answers -23.
  return call.ReturnNumber(static_cast<float>(static_cast<signed char>(platform::LowestKeyHeld() & 0xFF)));
}

// ---- Finding and closing images ----------------------------------------------------------------

// The variable refers to the window's image from now on without owning it, as ":=" binds.
void BindToWindowImage(TVariable& variable, TImage* image) {
  // The old value is released first, while the type and marks still describe it; released after
  // the lines below, it would be judged by the marks of the new image.
  variable.DeAllocate();
  variable.mImage = nullptr;
  // The type has to follow the data, because other built-ins tell real and complex images apart by
  // mType alone, as graphxy does for its second argument.
  variable.mType = image->mData->mIsComplex ? script::kComplexImage : script::kImage;
  variable.mImage = image;
  variable.mHasValue = true;
  // CloseShown reads this mark and does not delete a bound image itself.
  variable.mBound = true;
}

// A window's own image as the call's value: releasing the value never frees it.
bool ReturnWindowImage(TBuiltinCall& call, TImage* image) {
  // The two marks are set after SetImage, so that they hold whatever SetImage leaves in them.
  call.Result().SetImage(image, script::kImage);
  call.Result().mTemporary = false;
  call.Result().mBound = true;
  return true;
}

// An image window goes before a graph window; the graph's image is taken only when there is no
// front image window or it holds no image. The result is null when neither gives one, and callers
// must test for that.
TImage* FrontImage() {
  if (gCurrentFrontImageWindow != nullptr && gCurrentFrontImageWindow->Image() != nullptr)
    return gCurrentFrontImageWindow->Image();
  if (gCurrentFrontGraphWindow != nullptr) return gCurrentFrontGraphWindow->Image();
  return nullptr;
}

bool call_getfrontimage(TBuiltinCall& call) {
  call.Fetch(1);
  TImage* front = FrontImage();
  if (call.Count() == 0) {
    // With no variable to leave untouched there is no way to answer "none", so a missing front
    // image stops the script here, while the form with a variable answers 0.
    if (front == nullptr) ThrowScriptText("No (or undefined) front image window");
    return ReturnWindowImage(call, front);
  }
  TVariable* v = call.Variable(0);
  if (v == nullptr) ThrowScriptText("Invalid argument to GetFrontImage(Image)");
  if (!v->IsImageType()) ThrowScriptText("Invalid argument to GetFrontImage(Image or Image3D or ImageStack)");
  if (front == nullptr) return call.ReturnNumber(0);
  // The variable receives a new TImage built from the front one and owns it, unlike the form
  // without arguments, which hands out the window's own image.
  script::StoreImage(*v, std::make_unique<TImage>(front, nullptr));
  return call.ReturnNumber(1);
}

// getnamedimage(name) / getnumberedimage(number), or the same with a variable first, which is
// then bound to the image.
bool FindShown(TBuiltinCall& call, bool byName) {
  call.Fetch(2);
  call.ExpectCountBetween(1, 2, byName ? "Wrong number of arguments to getnamedimage(image,string) or getnamedimage(string)'"
                                       : "Wrong number of arguments to getnumberedimage(image,number) or getnumberedimage(number)'");
  // The name or number is the last argument: index 0 alone, index 1 after a variable.
  const std::size_t key = call.Count() - 1;
  // A number is looked up through the window's tag, so 3 searches for "A3"; the same text then
  // serves the error message.
  const std::string what = byName ? call.Text(key) : "A" + std::to_string(call.Near(key));
  TImage* image = byName ? FindImageWithWindowName(what) : FindImageWithWindowTag(what);
  if (image == nullptr) {
    // Only the name form with a variable answers 0, which lets a script test for the image. The
    // other forms stop in AlertAndThrow, and the lines below rely on it not returning.
    if (byName && call.Count() == 2) return call.ReturnNumber(0);
    AlertAndThrow("The image '" + what + "' does not exist");
  }
  if (call.Count() == 1) return ReturnWindowImage(call, image);
  TVariable* v = call.Variable(0);
  if (v == nullptr || !v->IsImageType()) ThrowScriptText("The first argument must be an image variable");
  BindToWindowImage(*v, image);
  return call.ReturnNumber(1);
}

bool call_getnamedimage(TBuiltinCall& call) { return FindShown(call, true); }
bool call_getnumberedimage(TBuiltinCall& call) { return FindShown(call, false); }

bool call_doesimageexist(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to DoesImageExist(String)");
  return call.ReturnNumber(FindImageWithWindowName(call.Text(0)) != nullptr ? 1.0f : 0.0f);
}

// Closes the window that shows the variable's image (which deletes both); an image without
// window is deleted when asked. The variable no longer holds it.
void CloseShown(TVariable& v, bool deleteUnshown) {
  // The image is used at once, so callers must have checked that v.mImage is not null; both do.
  TImage* image = v.mImage;
  TWindow* window = dynamic_cast<TWindow*>(image->GetWindow());
  if (window == nullptr && image->GetWindow() != nullptr) return;  // a window of another kind keeps it
  if (window == nullptr && !deleteUnshown) return;
  // The variable lets go before the window closes, because closing deletes the image and the
  // variable would be left pointing at freed memory.
  v.mImage = nullptr;
  v.mHasValue = false;
  if (window != nullptr) {
    v.mBound = false;
    window->HandleCommand(platform::FourChar("clos"));
  } else if (!v.mBound) {
    // Reached only for an image without a window that the variable owns; a bound image belongs to
    // another holder and is merely dropped.
    delete image;
  }
}

bool call_closeimage(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to CloseImage(Image)");
  TVariable* v = call.Variable(0);
  if (v == nullptr || !v->IsImageType())
    ScriptExecutionError(platform::FormatText("Argument %s to CloseImage is not an image", call.Arg(0).mName.c_str()));
  // With false, an image that has no window is left alone and the variable keeps it; deleteimage
  // passes true and frees it.
  if (v->mImage != nullptr) CloseShown(*v, false);
  return call.ReturnNothing();
}

bool call_deleteimage(TBuiltinCall& call) {
  call.Fetch(2);
  call.ExpectCountBetween(1, 2, "Wrong number of arguments to DeleteImage(Image [,number askToSave = 0 (false)])");
  TVariable* v = call.Variable(0);
  if (v == nullptr || !v->IsImageType())
    ScriptExecutionError(platform::FormatText("Argument %s to DeleteImage is not an image", call.Arg(0).mName.c_str()));
  if (v->mImage == nullptr) return call.ReturnNothing();
  // Set before CloseShown, since the window may be closed and the image gone afterwards. Exactly 1
  // as the second argument marks the image as modified; any other number, or no second argument,
  // clears the mark.
  v->mImage->mModified = call.Count() == 2 && call.Number(1) == 1;
  CloseShown(*v, true);
  return call.ReturnNothing();
}

// ---- Showing images ------------------------------------------------------------------------------

// The image to show: the variable's own (its window then owns it and the variable refers to it),
// or the call's value.
bool ShowImage(TBuiltinCall& call, const char* what, const platform::Point* at) {
  // Common part of showimage and displayat. A null point leaves the place of the window to
  // Display.
  TVariable& v = call.Target(0);
  if (!v.IsImageType())
    ScriptExecutionError(platform::FormatText("Argument %s to %s is not an image", v.mName.c_str(), what));
  if (v.mImage == nullptr) AlertAndThrow(platform::FormatText("The Image %s does not exist", v.mName.c_str()));
  TImage* image = v.mImage;
  // An unnamed image takes the variable's name before it is displayed, so that the name is already
  // there when the window is made.
  if (image->mName.empty()) image->SetName(v.mName);
  try {
    if (at != nullptr) image->DisplayAt(static_cast<short>(at->h), static_cast<short>(at->v), nullptr, nullptr);
    else image->Display(nullptr, nullptr);
  } catch (const std::exception& e) {
    // A standard exception from the display code becomes a script error with the same text, so the
    // script stops in the usual way.
    ThrowScriptText(e.what());
  }
  // Shown, the image is the window's: the variable keeps referring to it.
  if (image->GetWindow() != nullptr) {
    v.mBound = false;
    v.mTemporary = false;
  }
  return call.ReturnNothing();
}

bool call_showimage(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to ShowImage(Image)");
  return ShowImage(call, "ShowImage", nullptr);
}

bool call_DisplayAt(TBuiltinCall& call) {
  call.Fetch(3);
  call.ExpectCount(3, "Wrong number of arguments to DisplayAt(image,number,number)");
  // Kept within 32000 either way because ShowImage narrows the position to short: 100000 becomes
  // 32000, where the bare cast would give -31072.
  const platform::Point at{static_cast<int>(std::clamp(call.Near(2), -32000L, 32000L)),
                           static_cast<int>(std::clamp(call.Near(1), -32000L, 32000L))};
  return ShowImage(call, "DisplayAt", &at);
}

bool call_UpdateImage(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to UpdateImage(Image)");
  TVariable& v = call.Target(0);
  if (!v.IsImageType())
    ScriptExecutionError(platform::FormatText("Argument %s to UpdateImage is not an image", v.mName.c_str()));
  if (v.mImage == nullptr) AlertAndThrow(platform::FormatText("The Image %s does not exist", v.mName.c_str()));
  // Only announces the change to the rest of the program; the pixels are not touched here.
  script::ImageChanged(*v.mImage);
  return call.ReturnNothing();
}

// ---- Graphs, histograms and the log ---------------------------------------------------------------

// The image an image argument of graphxy holds, looked up through the variable it names; a
// variable without one stops the script with "The Image %s does not exist".
const TImage& GraphImage(TBuiltinCall& call, std::size_t i) {
  // The variable named by the argument is preferred; an argument that names none, such as the
  // value of an expression, is read from the call itself. The reference stays good only as long as
  // that holder keeps its image.
  const TVariable* named = call.Variable(i);
  const TVariable& v = named != nullptr ? *named : call.Arg(i);
  if (v.mImage == nullptr) ScriptExecutionError(platform::FormatText("The Image %s does not exist", v.mName.c_str()));
  return *v.mImage;
}

// graph(xy [, ...]): the imaginary parts of a complex image against its real parts (a real image
// against itself), titled with the image's name; graph(x, y [, xunit [, yunit [, title]]]): y
// against x, titled with y's name, else "untitled".
bool call_graphxy(TBuiltinCall& call) {
  call.Fetch(5);
  if (call.Count() == 0)
    ThrowScriptText(
        "Wrong number of arguments to GraphXY(Image,Image [,string xunit] [,string xunit] [,string windowname])");
  if (!call.Arg(0).IsImageType()) ScriptExecutionError("First argument to GraphXY is not an image");
  std::string xUnit, yUnit, title = "untitled";
  if (call.Count() == 1) {
    const TImage& xy = GraphImage(call, 0);
    title = xy.mName;
    // Two copies are taken because RealPart and ImaginaryPart work in place; the script's image
    // keeps its complex values.
    TArray x(*xy.mData), y(*xy.mData);
    x.RealPart(false);
    y.ImaginaryPart(false);
    // The arrays x and y end with this block, so the window must not depend on these pointers
    // after the return.
    auto* window = new TGraphWindow(title, &x, &y, xUnit.c_str(), yUnit.c_str());
    window->DoUpdate(false);
    return call.ReturnNothing();
  }
  // Stricter than the test of the first argument: here the type must be exactly kImage, so a
  // complex image is refused.
  if (call.Arg(1).mType != script::kImage) ScriptExecutionError("Second argument to GraphXY is not an image");
  const TImage& x = GraphImage(call, 0);
  const TImage& y = GraphImage(call, 1);
  if (static_cast<std::int16_t>(x.mData->mWidth) != static_cast<std::int16_t>(y.mData->mWidth))
    ThrowScriptText("Images have different width");
  if (call.Count() > 2) xUnit = call.Text(2);
  if (call.Count() > 3) yUnit = call.Text(3);
  // The title is chosen in rising order of preference: "untitled", then the name of y, then the
  // fifth argument, each replacing the one before.
  if (!y.mName.empty()) title = y.mName;
  if (call.Count() > 4) title = call.Text(4);
  auto* window = new TGraphWindow(title, &x, &y, xUnit.c_str(), yUnit.c_str());
  window->DoUpdate(false);
  return call.ReturnNothing();
}

bool call_histogram(TBuiltinCall& call) {
  // ScriptHistogram reads the call's arguments and does the counting; this handler only plots the
  // counts against the bin centres.
  script::TScriptHistogram h = script::ScriptHistogram(call);
  // One real element per bin, so the x array has the length of the centres and pairs with the
  // counts by index.
  TArray x(static_cast<long>(h.centres.size()), kRealArray, h.centres.data());
  auto* window = new TGraphWindow(h.title, &x, h.counts->mData.get(), "", "");
  window->Select();
  window->DoUpdate(false);
  return call.ReturnNothing();
}

bool call_ClearLogWindow(TBuiltinCall& call) {
  call.Fetch(1);
  // No argument and 0 both pass false; any other number passes true.
  ClearLogWindow(call.Count() == 1 && call.Number(0) != 0);
  return call.ReturnNothing();
}

}  // namespace

// Called once the table of built-ins exists, since handlers are attached to its rows by name.
void InstallWindowBuiltins() {
  struct TBinding {
    const char* name;
    script::BuiltinHandler handler;
  };
  // Names are spelled in lower case. Several share a handler: delete with deleteimage, display and
  // show with showimage, graph with graphxy, so a change to one of these handlers reaches all its
  // names.
  static constexpr TBinding kBindings[] = {
      {"errordialog", call_ErrorDialog}, {"okdialog", call_okdialog}, {"okcanceldialog", call_okcanceldialog},
      {"continuecanceldialog", call_ContinueCancelDialog}, {"twobuttondialog", call_twobuttondialog},
      {"getnumber", call_getnumber}, {"commanddown", call_CommandDown}, {"optiondown", call_OptionDown},
      {"shiftdown", call_ShiftDown}, {"spacedown", call_SpaceDown}, {"getkey", call_GetKey},
      {"getfrontimage", call_getfrontimage}, {"getnamedimage", call_getnamedimage},
      {"getnumberedimage", call_getnumberedimage}, {"doesimageexist", call_doesimageexist},
      {"closeimage", call_closeimage}, {"delete", call_deleteimage}, {"deleteimage", call_deleteimage},
      {"display", call_showimage}, {"show", call_showimage}, {"showimage", call_showimage},
      {"displayat", call_DisplayAt}, {"updateimage", call_UpdateImage}, {"graph", call_graphxy},
      {"graphxy", call_graphxy}, {"histogram", call_histogram}, {"clearlogwindow", call_ClearLogWindow},
  };
  for (const TBinding& b : kBindings) script::InstallBuiltinHandler(b.name, b.handler);
  InstallDisplayBuiltins();
  InstallGraphBuiltins();
  InstallAnnotationBuiltins();
  InstallMovieBuiltins();
  InstallFileBuiltins();
  InstallPeakBuiltins();
  InstallPeakFitBuiltins();
  InstallTomographyBuiltins();
  InstallLatticeBuiltins();
  // Reported last, when the handlers of this table and of the other groups have been installed.
  script::SetWindowBuiltinsInstalled();
}

}  // namespace qrvs::script_ui
