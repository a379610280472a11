/*
 * Gives scripts built-in functions that create, query, change and delete annotations on an image
 * shown in a window. A typical handler fetches and counts its arguments, gets the image through
 * AnnotatedImage or NamedImage, finds the annotation by id, changes it and redraws the window with
 * DoUpdate. An undisplayed image or an unknown id usually gives 0 or nothing instead of stopping
 * the script. The text style setters write one shared style, which call_CreateTextAnnotation uses
 * for the texts it makes later. InstallAnnotationBuiltins ties the script names to the handlers.
 */
#include "script/ui/AnnotationBuiltins.h"

#include "app/TDisplayObjectList.h"
#include "app/UserMessages.h"
#include "image/TImage.h"
#include "imagewindow/TAnnotation.h"
#include "imagewindow/TImageWindow.h"
#include "script/BuiltinTable.h"
#include "script/ScriptErrors.h"
#include "script/TBuiltinCall.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace qrvs::script_ui {
namespace {

using script::ScriptExecutionError;
using script::TBuiltinCall;
using script::ThrowScriptText;
using script::TVariable;

// How a built-in refuses a first argument that is no image.
enum class Refusal { kThrown, kStop };

// The image of the first argument (a plain variable's own image, else the value).
TImage& AnnotatedImage(TBuiltinCall& call, const std::string& who, Refusal refusal) {
  TVariable& v = call.Target(0);
  if (!v.IsImageType()) {
    const std::string text = "First argument to " + who + " is not an image";
    if (refusal == Refusal::kThrown) ThrowScriptText(text);
    ScriptExecutionError(text);
  }
  if (v.mImage == nullptr) ScriptExecutionError(platform::FormatText("The Image %s does not exist", v.mName.c_str()));
  return *v.mImage;
}

// The style text annotations are created in from now on, as the setters below leave it.
TAnnotationTextStyle& NewTextStyle() {
  // One style serves the whole program: it is built on first use and keeps each setting until a
  // setter changes it.
  static TAnnotationTextStyle style;
  return style;
}

// Null both for an image without a window and for a window of another class, so callers need a
// single test.
TImageWindow* ImageWindowOf(const TImage& image) { return dynamic_cast<TImageWindow*>(image.GetWindow()); }

// Null stands for an image without an image window, an unknown id and an object that is not a
// TAnnotation. A result that is not null therefore proves that ImageWindowOf gives a window too,
// and callers use that window without a test.
TAnnotation* AnnotationOf(const TImage& image, long id) {
  TImageWindow* window = ImageWindowOf(image);
  return window != nullptr ? dynamic_cast<TAnnotation*>(window->GetAnnotationWithID(id)) : nullptr;
}

// Prints the numbers in the caller's order: x before y for lines, top before left for boxes and
// ovals. Four 64-bit values need at most 85 characters.
std::string Corners(long a, long b, long c, long d) {
  char text[128];
  std::snprintf(text, sizeof text, "[%ld,%ld,%ld,%ld]", a, b, c, d);
  return text;
}

// A colour from three fractions, each component the nearest of fraction × 65535 within 0 … 65535.
platform::RGBColor ColourOf(const TBuiltinCall& call, std::size_t first) {
  auto component = [&](std::size_t i) {
    // 0.5 gives 32767.5, which rounds to 32768; 1.5 is held at 65535. NaN and infinity become 0
    // before the clamp, because converting NaN to an integer is undefined.
    const float f = call.Number(i);
    const double v = std::isfinite(f) ? std::round(double(f) * 65535.0) : 0.0;
    return static_cast<std::uint16_t>(std::clamp(v, 0.0, 65535.0));
  };
  return platform::RGBColor{component(first), component(first + 1), component(first + 2)};
}

constexpr platform::RGBColor kRed{65535, 0, 0};

// Shared end of the creating built-ins: the annotation joins the window, the window is redrawn,
// and the script gets the id that it passes to later calls.
bool Attach(TBuiltinCall& call, TImageWindow& window, TAnnotation* annotation) {
  AttachAnnotation(window, annotation);
  window.DoUpdate();
  return call.ReturnNumber(static_cast<float>(annotation->id));
}

// ---- Creation ----------------------------------------------------------------------------------

enum class LineKind { kLine, kArrow, kDoubleArrow };

// Checks run in the order count, type, window, position. An undisplayed image thus returns nothing
// before the coordinates are looked at, and bad coordinates stop the script only when there is a
// window.
bool CreateLine(TBuiltinCall& call, const std::string& who, const std::string& countText, LineKind kind) {
  call.Fetch(5);
  call.ExpectCount(5, countText);
  TImage& image = AnnotatedImage(call, who, Refusal::kStop);
  TImageWindow* window = ImageWindowOf(image);
  if (window == nullptr) return call.ReturnNothing();
  const long x1 = call.Near(1), y1 = call.Near(2), x2 = call.Near(3), y2 = call.Near(4);
  auto inX = [&](long x) { return x >= 0 && x < image.mWidth; };
  auto inY = [&](long y) { return y >= 0 && y < image.mHeight; };
  if (!inX(x1) || !inY(y1) || !inX(x2) || !inY(y2))
    ScriptExecutionError("Annotation " + Corners(x1, y1, x2, y2) + " is not within the image");
  const platform::RGBColor green = platform::kGreen;
  TAnnotation* line = nullptr;
  switch (kind) {
    case LineKind::kLine: line = new TAnnotationLine(int(x1), int(y1), int(x2), int(y2), &green); break;
    case LineKind::kArrow: line = new TAnnotationArrow(int(x1), int(y1), int(x2), int(y2), &green); break;
    case LineKind::kDoubleArrow: line = new TAnnotationDoubleArrow(int(x1), int(y1), int(x2), int(y2), &green); break;
  }
  return Attach(call, *window, line);
}

const char* const kOvalCountText = "Wrong number of arguments to CreateOvalAnnotation(image,number,number,number,number)";

bool call_CreateLineAnnotation(TBuiltinCall& call) {
  return CreateLine(call, "CreateLineAnnotation", kOvalCountText, LineKind::kLine);
}
bool call_CreateArrowAnnotation(TBuiltinCall& call) {
  return CreateLine(call, "CreateArrowAnnotation",
                    "Wrong number of arguments to CreateArrowAnnotation(image,number,number,number,number)", LineKind::kArrow);
}
bool call_CreateDoubleArrowAnnotation(TBuiltinCall& call) {
  return CreateLine(call, "CreateDoubleArrowAnnotation", kOvalCountText, LineKind::kDoubleArrow);
}

// Boxes may reach the image's size; ovals stay inside it.
bool CreateBoxOrOval(TBuiltinCall& call, bool box) {
  call.Fetch(5);
  call.ExpectCount(5, kOvalCountText);
  TImage& image = AnnotatedImage(call, box ? "CreateBoxAnnotation" : "CreateOvalAnnotation", Refusal::kStop);
  TImageWindow* window = ImageWindowOf(image);
  if (window == nullptr) return call.ReturnNothing();
  // The order is top, left, bottom, right, so y comes first, the reverse of CreateLine's x, y
  // pairs.
  const long top = call.Near(1), left = call.Near(2), bottom = call.Near(3), right = call.Near(4);
  // For an image 256 wide, a box may have its right edge at 256 while an oval must stop at 255.
  const long w = box ? image.mWidth + 1 : image.mWidth, h = box ? image.mHeight + 1 : image.mHeight;
  auto inX = [&](long x) { return x >= 0 && x < w; };
  auto inY = [&](long y) { return y >= 0 && y < h; };
  if (!inY(top) || !inX(left) || !inY(bottom) || !inX(right))
    ScriptExecutionError("Annotation " + Corners(top, left, bottom, right) + (box ? " is not within the image" : " is not within image"));
  const platform::RGBColor green = platform::kGreen;
  // The two constructors take the edges in different orders: left, top, right, bottom for the box
  // and top, left, bottom, right for the oval. The cast gives both branches one pointer type,
  // which the conditional operator requires.
  TAnnotation* shape = box ? static_cast<TAnnotation*>(new TAnnotationRect(int(left), int(top), int(right), int(bottom), &green))
                           : new TAnnotationOval(int(top), int(left), int(bottom), int(right), &green);
  return Attach(call, *window, shape);
}

bool call_CreateBoxAnnotation(TBuiltinCall& call) { return CreateBoxOrOval(call, true); }
bool call_CreateOvalAnnotation(TBuiltinCall& call) { return CreateBoxOrOval(call, false); }

bool call_CreateFilledCircleAnnotation(TBuiltinCall& call) {
  call.Fetch(7);
  if (call.Count() < 4)
    ThrowScriptText("Wrong number of arguments to CreateFilledCircleAnnotation(image,x,y,rad [red=1.0,green=0.0,blue=0.0])");
  TImage& image = AnnotatedImage(call, "CreateFilledCircleAnnotationq", Refusal::kStop);
  TImageWindow* window = ImageWindowOf(image);
  if (window == nullptr) return call.ReturnNothing();
  // With r = 5 in an image 100 wide, x = 94 reaches column 99 and is accepted, while x = 95 would
  // reach 100 and returns nothing, with no error. A radius of 0 passes.
  const long x = call.Near(1), y = call.Near(2), r = call.Near(3);
  // A circle that leaves the image is not made.
  if (r < 0 || x - r < 0 || x + r >= image.mWidth || y - r < 0 || y + r >= image.mHeight) return call.ReturnNothing();
  // The colour counts only when complete: with five or six arguments the extra ones are ignored
  // and the circle is red.
  const platform::RGBColor colour = call.Count() == 7 ? ColourOf(call, 4) : kRed;
  return Attach(call, *window, new TFilledAnnotationCircle(int(x), int(y), int(r), &colour));
}

bool call_CreateTextAnnotation(TBuiltinCall& call) {
  call.Fetch(7);
  if (call.Count() < 4)
    ThrowScriptText("Wrong number of arguments to CreateTextAnnotation(image,string,x,y [,red=1.0,green=0.0,blue=0.0])");
  TImage& image = AnnotatedImage(call, "CreateTextAnnotation", Refusal::kStop);
  // This test stands before the window test, so a second argument that is no string stops the
  // script even for an image that is not displayed.
  if (call.Arg(1).mType != script::kString) ScriptExecutionError("The Second Argument is not of type Text");
  const std::string text = call.Text(1).substr(0, 255);
  TImageWindow* window = ImageWindowOf(image);
  if (window == nullptr) return call.ReturnNothing();
  const long x = call.Near(2), y = call.Near(3);
  if (x < 0 || x >= image.mWidth || y < 0 || y >= image.mHeight)
    ScriptExecutionError("Annotation [" + std::to_string(x) + "," + std::to_string(y) + "] is not within the image");
  const platform::RGBColor colour = call.Count() == 7 ? ColourOf(call, 4) : kRed;
  return Attach(call, *window, new TAnnotationText(int(x), int(y), text, &colour, NewTextStyle()));
}

// ---- Queries ------------------------------------------------------------------------------------

bool call_AnnotationType(TBuiltinCall& call) {
  call.Fetch(2);
  call.ExpectCount(2, "Wrong number of arguments to AnnotationType(image,number)");
  const TImage& image = AnnotatedImage(call, "AnnotationType", Refusal::kStop);
  const TAnnotation* a = AnnotationOf(image, call.Whole(1));
  return call.ReturnNumber(a != nullptr ? static_cast<float>(static_cast<std::int32_t>(a->kind)) : 0.0f);
}

bool call_CountAnnotations(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to CountAnnotations(image)");
  const TImage& image = AnnotatedImage(call, "CountAnnotations", Refusal::kStop);
  const TImageWindow* window = ImageWindowOf(image);
  return call.ReturnNumber(window != nullptr ? static_cast<float>(window->GetNumberOfAnnotations()) : 0.0f);
}

bool call_GetNthAnnotationID(TBuiltinCall& call) {
  call.Fetch(2);
  call.ExpectCount(2, "Wrong number of arguments to GetNthAnnotationID(image,number)");
  const TImage& image = AnnotatedImage(call, "GetNthAnnotationID", Refusal::kThrown);
  const TImageWindow* window = ImageWindowOf(image);
  // Together with call_CountAnnotations this lets a script walk through the annotations. 0 comes
  // back when the image has no window or the position holds no TAnnotation.
  const auto* a = window != nullptr ? dynamic_cast<const TAnnotation*>(window->GetNthAnnotation(call.Whole(1))) : nullptr;
  return call.ReturnNumber(a != nullptr ? static_cast<float>(a->id) : 0.0f);
}

// The variable a built-in looks up by name.
TImage& NamedImage(TBuiltinCall& call, const std::string& who) {
  // Unlike AnnotatedImage, this accepts only a variable: for anything else the pointer is null and
  // the script is told that the argument is not an image.
  TVariable* v = call.Variable(0);
  if (v == nullptr || !v->IsImageType()) ThrowScriptText("First argument to " + who + " is not an image");
  if (v->mImage == nullptr) ScriptExecutionError(platform::FormatText("The Image %s does not exist", v->mName.c_str()));
  return *v->mImage;
}

bool call_ValidAnnotation(TBuiltinCall& call) {
  call.Fetch(6);
  call.ExpectCount(2, "Wrong number of arguments to ValidAnnotation(image,number)");
  const TImage& image = NamedImage(call, "ValidAnnotation");
  // Lets a script test an id first, since calls such as call_MoveAnnotation pass over an unknown
  // one without a message.
  return call.ReturnNumber(AnnotationOf(image, call.Whole(1)) != nullptr ? 1.0f : 0.0f);
}

bool call_IsAnnotationSelected(TBuiltinCall& call) {
  call.Fetch(2);
  call.ExpectCount(2, "Wrong number of arguments to IsAnnotationSelected(image,number)");
  const TImage& image = AnnotatedImage(call, "IsAnnotationSelected", Refusal::kThrown);
  const TAnnotation* a = AnnotationOf(image, call.Whole(1));
  return call.ReturnNumber(a != nullptr && a->IsSelected() ? 1.0f : 0.0f);
}

bool call_GetAnnotationRect(TBuiltinCall& call) {
  call.Fetch(6);
  if (call.Count() != 6) ScriptExecutionError("Wrong number of arguments to GetAnnotationRect(image,number,number,number,number,number)");
  const TImage& image = AnnotatedImage(call, "GetAnnotationRect", Refusal::kStop);
  TVariable* out[4];
  // All four targets are resolved before the lookup, so an argument that is no variable throws
  // before any of them is written.
  for (std::size_t i = 0; i < 4; ++i) {
    out[i] = call.Variable(i + 2);
    if (out[i] == nullptr) ThrowScriptText("GetAnnotationRect: the third to sixth arguments must be variables");
  }
  const TAnnotation* a = AnnotationOf(image, call.Whole(1));
  // For an unknown id the four variables keep their old values.
  if (a == nullptr) return call.ReturnNothing();
  const platform::Rect r = a->GetObjectRect();
  script::StoreNumber(*out[0], float(r.top));
  script::StoreNumber(*out[1], float(r.left));
  script::StoreNumber(*out[2], float(r.bottom));
  script::StoreNumber(*out[3], float(r.right));
  return call.ReturnNothing();
}

// ---- Changes ----------------------------------------------------------------------------------------

platform::Rect RectOf(const TBuiltinCall& call, std::size_t first) {
  // Clamping keeps each edge within the range of a signed 16-bit number: 40000 becomes 32767. The
  // L suffixes give std::clamp three longs, as it needs one common type.
  auto at = [&](std::size_t i) { return static_cast<std::int32_t>(std::clamp(call.Whole(i), -32767L, 32767L)); };
  return platform::Rect{at(first), at(first + 1), at(first + 2), at(first + 3)};
}

bool call_SetAnnotationRect(TBuiltinCall& call) {
  call.Fetch(6);
  call.ExpectCount(6, "Wrong number of arguments to GetAnnotationRect(image,number,number,number,number,number)");
  TImage& image = NamedImage(call, "SetAnnotationRect");
  TImageWindow* window = ImageWindowOf(image);
  // An undisplayed image stops the script here, whereas call_MoveAnnotation returns nothing. The
  // test comes before the lookup because AnnotationOf gives the same null for a missing window and
  // an unknown id.
  if (window == nullptr)
    ScriptExecutionError(
        platform::FormatText("SetAnnotation: The Image %s is not displayed", call.Arg(0).mName.c_str()));
  TAnnotation* a = AnnotationOf(image, call.Whole(1));
  if (a == nullptr) return call.ReturnNothing();
  a->SetObjectRect(RectOf(call, 2));
  window->DoUpdate();
  return call.ReturnNothing();
}

bool call_MoveAnnotation(TBuiltinCall& call) {
  call.Fetch(6);
  call.ExpectCount(6, "Wrong number of arguments to MoveAnnotation(image,number,number,number,number)");
  TImage& image = AnnotatedImage(call, "MoveAnnotation", Refusal::kStop);
  TImageWindow* window = ImageWindowOf(image);
  if (window == nullptr) return call.ReturnNothing();
  const platform::Rect r = RectOf(call, 2);
  auto inX = [&](long x) { return x >= 0 && x < image.mWidth; };
  auto inY = [&](long y) { return y >= 0 && y < image.mHeight; };
  // The range test precedes the id lookup, so a rectangle outside the image stops the script even
  // if the id is unknown. The message prints the clamped edges: a bottom of 40000 shows as 32767.
  if (!inY(r.top) || !inX(r.left) || !inY(r.bottom) || !inX(r.right))
    ScriptExecutionError("Annotation " + Corners(r.top, r.left, r.bottom, r.right) + " is not within image");
  TAnnotation* a = AnnotationOf(image, call.Whole(1));
  if (a == nullptr) return call.ReturnNothing();
  // The qualified name calls the TObject version directly, even if a subclass overrides it. This
  // form takes left before top, unlike the order in which the message above prints the edges.
  a->TObject::SetObjectRect(r.left, r.top, r.right, r.bottom);
  window->DoUpdate();
  return call.ReturnNothing();
}

bool call_OffsetAnnotation(TBuiltinCall& call) {
  call.Fetch(4);
  call.ExpectCount(4, "Wrong number of arguments to OffsetAnnotation(image,number,number,number)");
  TImage& image = AnnotatedImage(call, "OffsetAnnotation", Refusal::kThrown);
  TAnnotation* a = AnnotationOf(image, call.Whole(1));
  if (a == nullptr) return call.ReturnNothing();
  a->Shift(static_cast<std::int16_t>(call.Whole(2)), static_cast<std::int16_t>(call.Whole(3)));
  ImageWindowOf(image)->DoUpdate();
  return call.ReturnNothing();
}

// Serves both built-ins. Besides the texts, they differ in how a first argument that is no image
// is refused: selecting uses kThrown, deselecting kStop.
bool Select(TBuiltinCall& call, bool select) {
  call.Fetch(2);
  call.ExpectCount(2, select ? "Wrong number of arguments to SelectAnnotation(image,number)"
                             : "Wrong number of arguments to DeselectAnnotation(image,number)");
  TImage& image = AnnotatedImage(call, select ? "SelectAnnotation" : "DeselectAnnotation",
                                 select ? Refusal::kThrown : Refusal::kStop);
  TAnnotation* a = AnnotationOf(image, call.Whole(1));
  if (a == nullptr) return call.ReturnNothing();
  a->Select(select);
  ImageWindowOf(image)->DoUpdate();
  return call.ReturnNothing();
}

bool call_SelectAnnotation(TBuiltinCall& call) { return Select(call, true); }
bool call_DeselectAnnotation(TBuiltinCall& call) { return Select(call, false); }

bool call_DeleteAnnotation(TBuiltinCall& call) {
  call.Fetch(2);
  call.ExpectCount(2, "Wrong number of arguments to DeleteAnnotation(image,number)");
  TImage& image = AnnotatedImage(call, "DeleteAnnotation", Refusal::kStop);
  TAnnotation* a = AnnotationOf(image, call.Whole(1));
  if (a == nullptr) return call.ReturnNothing();
  TImageWindow* window = ImageWindowOf(image);
  // The annotation leaves the window's list before the redraw, so that it is no longer drawn, and
  // a is not used after this.
  window->DisplayObjects().RemoveObject(a);
  window->DoUpdate();
  return call.ReturnNothing();
}

// setannotationbackground(image, id, on): a white box behind the text annotation with the id, or
// none when on is 0. Other annotations and unknown ids are left alone.
bool call_SetAnnotationBackground(TBuiltinCall& call) {
  call.Fetch(3);
  call.ExpectCount(3, "Wrong number of arguments to SetAnnotationBackground(image,number,number)");
  TImage& image = AnnotatedImage(call, "SetAnnotationBackground", Refusal::kStop);
  // dynamic_cast passes a null on, so an unknown id, an undisplayed image and an annotation of
  // another kind all end in the same early return.
  auto* text = dynamic_cast<TAnnotationText*>(AnnotationOf(image, call.Whole(1)));
  if (text == nullptr) return call.ReturnNothing();
  // The number is not truncated, so 0.5 switches the box on just as 1 does.
  text->style.background = call.Number(2) != 0;
  ImageWindowOf(image)->DoUpdate();
  return call.ReturnNothing();
}

// The four setters of the text style take at most one argument; none restores the default.
bool call_SetAnnotationSize(TBuiltinCall& call) {
  // 1000 is held at 512, and a negative number becomes 0, which selects the window's size.
  call.Fetch(1);
  // Pixels, 1 to 512; 0 or none: the window's size.
  NewTextStyle().size = call.Count() == 0 ? 0 : int(std::clamp(call.Whole(0), 0L, 512L));
  return call.ReturnNothing();
}

bool call_SetAnnotationJustification(TBuiltinCall& call) {
  call.Fetch(1);
  // 0 left, 1 centred, 2 right of the anchor.
  NewTextStyle().justification = call.Count() == 0 ? 0 : int(std::clamp(call.Whole(0), 0L, 2L));
  return call.ReturnNothing();
}

bool call_SetAnnotationFont(TBuiltinCall& call) {
  call.Fetch(1);
  // A font family by name; anything else (or none): the window's font.
  NewTextStyle().font = call.Count() == 1 && call.Arg(0).mType == script::kString ? call.Text(0).substr(0, 255) : "";
  return call.ReturnNothing();
}

bool call_SetAnnotationFace(TBuiltinCall& call) {
  // 3 asks for bold and italic together. The clamp comes before the cast to 8 bits, where 256
  // would otherwise wrap to 0, plain.
  call.Fetch(1);
  // The sum of 1 bold, 2 italic, 4 underline; 0 or none: plain.
  NewTextStyle().face = call.Count() == 0 ? 0 : std::uint8_t(std::clamp(call.Whole(0), 0L, 255L));
  return call.ReturnNothing();
}

}  // namespace

void InstallAnnotationBuiltins() {
  struct TBinding {
    const char* name;
    script::BuiltinHandler handler;
  };
  // A new built-in needs a handler above and a row here; the script names are written in lower
  // case.
  static constexpr TBinding kBindings[] = {
      {"createlineannotation", call_CreateLineAnnotation}, {"createarrowannotation", call_CreateArrowAnnotation},
      {"createdoublearrowannotation", call_CreateDoubleArrowAnnotation}, {"createboxannotation", call_CreateBoxAnnotation},
      {"createovalannotation", call_CreateOvalAnnotation}, {"createfilledcircleannotation", call_CreateFilledCircleAnnotation},
      {"createtextannotation", call_CreateTextAnnotation}, {"annotationtype", call_AnnotationType},
      {"countannotations", call_CountAnnotations}, {"getnthannotationid", call_GetNthAnnotationID},
      {"validannotation", call_ValidAnnotation}, {"isannotationselected", call_IsAnnotationSelected},
      {"getannotationrect", call_GetAnnotationRect}, {"setannotationrect", call_SetAnnotationRect},
      {"moveannotation", call_MoveAnnotation}, {"offsetannotation", call_OffsetAnnotation},
      {"selectannotation", call_SelectAnnotation}, {"deselectannotation", call_DeselectAnnotation},
      {"deleteannotation", call_DeleteAnnotation}, {"setannotationbackground", call_SetAnnotationBackground},
      {"setannotationsize", call_SetAnnotationSize}, {"setannotationjustification", call_SetAnnotationJustification},
      {"setannotationfont", call_SetAnnotationFont}, {"setannotationface", call_SetAnnotationFace},
  };
  for (const TBinding& b : kBindings) script::InstallBuiltinHandler(b.name, b.handler);
}

}  // namespace qrvs::script_ui
