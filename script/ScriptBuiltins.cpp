// The built-in functions of this build: log output, script control, the progress window and
// new images. Every handler reads its own arguments and leaves its value in ret_value.
#include "app/UserMessages.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "numeric/Rounding.h"
#include "script/ScriptRun.h"
#include "script/TScriptInterpreter.h"
#include "script/ScriptMembers.h"
#include "script/ScriptErrors.h"
#include "script/TScriptSimulation.h"
#include "document/TQuorvalisDataObject.h"
#include "multislice/TSimulation.h"

#include <filesystem>
#include <strings.h>
#include <system_error>

#include <cmath>
#include <cstdio>

namespace qrvs::script {
namespace {

// A value as print shows it: the text of a string, a number or complex number as EncodeNumber
// writes it.
std::string PrintText(const TVariable& v) {
  // The assignment does the conversion: the target is a string before v goes into it, so its mText
  // can be read whichever accepted type v had.
  TVariable text(kString);
  text = v;
  std::string s = text.mText;
  // A written "\n" becomes a line break, up to the first backslash that is not one.
  std::size_t at = 0;
  // A written "a\nb" becomes a, space, line break, b. Two characters replace two, so the length
  // stays the same and adding 2 to the position steps past the new pair. A lone backslash at the
  // end stops the loop before s[at + 1] is read.
  while ((at = s.find('\\', at)) != std::string::npos) {
    if (at + 1 >= s.size() || s[at + 1] != 'n') break;
    s.replace(at, 2, " \n");
    at += 2;
  }
  return s;
}

// Shared by print and result, which differ only in the line feed. A wrong argument count raises
// the usage text, while a value of another type, such as an image, writes nothing and raises no
// error. The false return goes with leaving no value in Result.
bool WriteToLog(TBuiltinCall& call, bool lineFeed, const char* usage) {
  auto args = call.GetFunctionParameters(1);
  if (args.size() != 1) ThrowScriptText(usage);
  const TVariable& v = *args[0];
  if (v.mType != kString && v.mType != kNumber && v.mType != kComplexNumber) return false;
  Report(PrintText(v) + (lineFeed ? "\n" : ""));
  return false;
}

bool call_print(TBuiltinCall& call) {
  return WriteToLog(call, true, "Wrong number of arguments to Print(string)");
}

bool call_result(TBuiltinCall& call) {
  return WriteToLog(call, false, "Wrong number of arguments to Result(string)");
}

bool call_openLogWindow(TBuiltinCall& call) {
  call.GetFunctionParameters(0);
  const auto& open = ScriptSinks().openLogWindow;
  // The sink may be unset, so it is tested before the call; a missing sink gives the script 0,
  // just as a failed open does.
  call.Result().SetNumber(open && open() ? 1.0f : 0.0f);
  return true;
}

bool call_exit(TBuiltinCall& call) {
  call.GetFunctionParameters(1);
  // The result is emptied before ExitScript, because control does not come back here: the function
  // has no return statement after that call.
  call.Result().DeAllocate();
  ExitScript();
}

bool call_throw(TBuiltinCall& call) {
  auto args = call.GetFunctionParameters(1);
  if (args.empty()) ThrowScriptText("Error");
  const TVariable& v = *args[0];
  // A string is cut to its first 255 characters before it becomes the error text.
  if (v.mType == kString && !v.mText.empty()) ThrowScriptText(v.mText.substr(0, 255));
  if (v.mType == kNumber) {
    char text[64];
    // The bound keeps the value within a 32-bit long before it is rounded and printed with %ld.
    // 3e9 is reported as "Code: 0", and so is NaN, since any comparison with it is false.
    const float code = std::fabs(v.mNumber) < 2e9f ? v.mNumber : 0.0f;  // NaN too
    std::snprintf(text, sizeof text, "Code: %ld", numeric::near(code));
    ScriptExecutionError(text);
  }
  return false;
}

bool call_OpenAndSetProgressWindow(TBuiltinCall& call) {
  auto args = call.GetFunctionParameters(3);
  if (args.size() != 3)
    ThrowScriptText("Wrong number of arguments to OpenAndSetProgressWindow(string,string,string)");
  // Strings are passed on exactly as written, so a written "\n" reaches the window untouched.
  // PrintText would have replaced it, and is used only to turn other types into text.
  const auto line = [&](std::size_t i) { return args[i]->mType == kString ? args[i]->mText : PrintText(*args[i]); };
  // The arguments are evaluated and counted even when no sink is set; only the display is skipped.
  if (const auto& sink = ScriptSinks().openAndSetProgressWindow) sink(line(0), line(1), line(2));
  return false;
}

bool call_CloseProgressWindow(TBuiltinCall& call) {
  call.GetFunctionParameters(0);
  if (const auto& sink = ScriptSinks().closeProgressWindow) sink();
  return false;
}

// Turns a script number into a pixel count by dropping the fraction: 128.9 gives 128. NaN,
// infinities, negatives and values above 1e9 raise the error. 0.5 becomes 0 and passes here, so
// the callers must still refuse a zero size. The upper limit also keeps the later casts to int in
// range.
long ImageDimension(const TVariable& v) {
  const float x = v.mNumber;
  if (!std::isfinite(x) || x < 0 || x > 1e9f) ThrowScriptText("The dimensions must be numbers");
  return static_cast<long>(std::trunc(x));
}

// Common path for new two-dimensional images, holding the size check. The caller receives
// ownership of the raw pointer and has to hand it to a variable.
TImage* NewScriptImage(long width, long height, bool complex) {
  // The product is taken in double because 100000 x 100000 is 1e10, more than a 32-bit long can
  // hold. The check comes before the allocation, so an oversized request ends as a script error.
  const double pixels = static_cast<double>(width) * static_cast<double>(height);
  if (width <= 0 || height <= 0 || pixels > MaxScriptImagePixels())
    ScriptExecutionError("The image size " + std::to_string(width) + " x " + std::to_string(height) +
                         " is not possible");
  // The unique_ptr keeps ownership until release, so the image is freed if MakeImageComplex
  // throws.
  auto image = std::make_unique<TImage>(width, height, nullptr, 90.0f,
                                        complex ? ImageDataType::kComplex32 : ImageDataType::kFloat32);
  if (complex) MakeImageComplex(*image);
  return image.release();
}

bool CreateImage(TBuiltinCall& call, bool complex, const char* usage) {
  auto args = call.GetFunctionParameters(3);
  // Index of the width argument. With three arguments the first is the title, so for ("a", 64, 32)
  // it becomes 1 and the size is read from args[1] and args[2]; with two it stays 0.
  std::size_t first = 0;
  if (args.size() == 3) {
    first = 1;
  } else if (args.size() != 2) {
    ThrowScriptText(usage);
  }
  if (args[first]->mType != kNumber || args[first + 1]->mType != kNumber)
    ThrowScriptText("The dimensions must be numbers");
  TImage* image = NewScriptImage(ImageDimension(*args[first]), ImageDimension(*args[first + 1]), complex);
  // A title that is not a string is ignored without an error, and the image keeps the name it was
  // created with.
  if (first == 1 && args[0]->mType == kString) image->SetName(args[0]->mText);
  // The type given here must agree with the pixel format chosen in NewScriptImage, so both follow
  // the same flag.
  call.Result().SetImage(image, complex ? kComplexImage : kImage);
  return true;
}

bool call_createimage(TBuiltinCall& call) {
  return CreateImage(call, false, "Wrong number of arguments to createimage");
}

bool call_createcompleximage(TBuiltinCall& call) {
  return CreateImage(call, true, "Wrong number of arguments to createcompleximage");
}

bool call_RealImage(TBuiltinCall& call) {
  auto args = call.GetFunctionParameters(4);
  if (args.size() != 4) ThrowScriptText("Wrong number of arguments to RealImage(string,number,number,number)");
  // The second argument is the number of bytes per pixel. It takes no part in creating the image
  // and is only accepted when it equals 4.
  if (args[1]->mType != kNumber || args[1]->mNumber != 4.0f)
    ThrowScriptText("Quorvalis only supports real images of 4 bytes");
  if (args[2]->mType != kNumber || args[3]->mType != kNumber) ThrowScriptText("The dimensions must be numbers");
  TImage* image = NewScriptImage(ImageDimension(*args[2]), ImageDimension(*args[3]), false);
  if (args[0]->mType == kString) image->SetName(args[0]->mText);
  call.Result().SetImage(image, kImage);
  return true;
}

// exprsize(width, height, expression): the expression is evaluated only once the size is set,
// so the position names in it (irow, icol, iradius …) have that size.
bool call_exprsize(TBuiltinCall& call) {
  call.Result().DeAllocate();
  // The arguments are evaluated one at a time instead of through GetFunctionParameters, because
  // the third must wait until the first two have set the shape.
  const std::size_t n = call.ArgumentCount();
  if (n > 3) SyntaxError(12);
  if (n < 2) {
    // With too few arguments, those present are still evaluated, so their side effects happen, and
    // the call then yields 0.
    for (std::size_t i = 0; i < n; ++i) {
      TVariable ignored;
      call.Evaluate(i, ignored);
    }
    call.Result().SetNumber(0);
    return true;
  }
  TVariable width;
  call.Evaluate(0, width);
  TVariable height;
  call.Evaluate(1, height);
  const long w = ImageDimension(width);
  const long h = ImageDimension(height);
  TScriptInterpreter& interpreter = call.Interpreter();
  TVariable result;
  // Creating the image first means a refused size throws before the interpreter's shape is
  // touched. This image is also the whole result when no expression is given.
  result.SetImage(NewScriptImage(w, h, false), kImage);
  // The depth is 0 for a flat image; exprsize3 passes a depth of at least 1 here.
  interpreter.SetImageShape(static_cast<int>(w), static_cast<int>(h), 0);
  if (n == 3) {
    TVariable value;
    call.Evaluate(2, value);
    // The value is assigned into a variable that already holds an image of the requested size, so
    // TVariable's assignment rules decide how the two combine.
    result = value;
  }
  // The expression has run since Result was first emptied, so it is emptied again before
  // assign_var fills it.
  call.Result().DeAllocate();
  assign_var(&call.Result(), result);
  return true;
}

// exprsize3(width, height, depth, expression): a volume of that size; the expression, evaluated
// once the size is set, gives its voxels (its position names are volumes of that size).
bool call_exprsize3(TBuiltinCall& call) {
  call.Result().DeAllocate();
  const std::size_t n = call.ArgumentCount();
  if (n > 4) SyntaxError(12);
  if (n < 3) {
    for (std::size_t i = 0; i < n; ++i) {
      TVariable ignored;
      call.Evaluate(i, ignored);
    }
    // Unlike exprsize, which gives 0 for too few arguments, this returns no value.
    return false;
  }
  TVariable width, height, depth;
  call.Evaluate(0, width);
  call.Evaluate(1, height);
  call.Evaluate(2, depth);
  const long w = ImageDimension(width);
  const long h = ImageDimension(height);
  const long d = ImageDimension(depth);
  TScriptInterpreter& interpreter = call.Interpreter();
  TVariable result;
  // Three factors overflow sooner than two: 2000 x 2000 x 2000 is already 8e9. The limit is the
  // one used for flat images, applied to the voxel count before anything is allocated.
  const double voxels = static_cast<double>(w) * static_cast<double>(h) * static_cast<double>(d);
  if (w <= 0 || h <= 0 || d <= 0 || voxels > MaxScriptImagePixels())
    ScriptExecutionError("The 3D image size " + std::to_string(w) + " x " + std::to_string(h) + " x " +
                         std::to_string(d) + " is not possible");
  auto volume = std::make_unique<TImage3D>(w, h, d);
  volume->mName = "untitled";
  // Ownership of the volume passes from the unique_ptr to the variable here.
  result.SetVolume(volume.release(), kImage3D);
  interpreter.SetImageShape(static_cast<int>(w), static_cast<int>(h), static_cast<int>(d));
  if (n == 4) {
    TVariable value;
    call.Evaluate(3, value);
    result = value;
  }
  call.Result().DeAllocate();
  assign_var(&call.Result(), result);
  return true;
}

// int(x): truncation toward zero of a number, or of every pixel of an image.
bool call_trunc(TBuiltinCall& call) {
  auto args = call.GetFunctionParameters(1);
  if (args.size() != 1) ThrowScriptText("Wrong number of arguments to trunc(number)");
  // Taken by reference because the image is released from this argument further down.
  TVariable& v = *args[0];
  if (v.mType == kNumber) {
    call.Result().SetNumber(std::trunc(v.mNumber));
    return true;
  }
  if (v.IsImageType() && v.mImage != nullptr) {
    // The pixels are changed in place and the same image then moves to the result, so no second
    // one is allocated here. ImageChanged is called after the pixels are final and before the
    // image is handed over.
    v.mImage->trunc();
    ImageChanged(*v.mImage);
    call.Result().SetImage(v.ReleaseImage(), v.mType);
    return true;
  }
  return false;
}

// ---- The simulation document ------------------------------------------------------------------

// A new simulation value copied from the open document's simulation; no value without one.
bool CurrentSimulationResult(TBuiltinCall& call) {
  // Having no simulation is not an error. Both callers empty Result beforehand, so the false
  // return leaves no old value behind.
  if (gCurrentSimulation == nullptr) return false;
  call.Result().SetSimulation(std::make_unique<TScriptSimulation>(*gCurrentSimulation));
  return true;
}

bool call_getcurrentsimulation(TBuiltinCall& call) {
  call.Result().DeAllocate();
  call.GetFunctionParameters(0);
  return CurrentSimulationResult(call);
}

// Runs an application command as the menu does; the number is 1 when it was handled.
bool HandleApplicationCommand(TBuiltinCall& call, std::uint32_t command) {
  call.Result().DeAllocate();
  call.GetFunctionParameters(0);
  const auto& sink = ScriptSinks().handleApplicationCommand;
  // A missing sink counts as a command that was not handled and gives 0.
  call.Result().SetNumber(sink && sink(command) ? 1.0f : 0.0f);
  return true;
}

// These three handlers differ only in the code passed on, so the sink must recognise the same
// codes.
bool call_calculatepotential(TBuiltinCall& call) { return HandleApplicationCommand(call, MemberCode("clpp")); }
bool call_calculateexitwave(TBuiltinCall& call) { return HandleApplicationCommand(call, MemberCode("clxw")); }
bool call_calculateimage(TBuiltinCall& call) { return HandleApplicationCommand(call, MemberCode("clim")); }

// The file a script names: a path (relative to the working folder) whose folder and file must
// exist, or a bare name looked up in the working folder.
std::filesystem::path ScriptFileOfName(const std::string& name, bool& hasFolder) {
  namespace fs = std::filesystem;
  // With an error_code the filesystem calls do not throw on a system error; a failed lookup counts
  // as not found and ends in one of the script errors below.
  std::error_code ec;
  hasFolder = name.find('/') != std::string::npos;
  const fs::path working = ScriptWorkingFolder().empty() ? fs::current_path(ec) : ScriptWorkingFolder();
  if (hasFolder) {
    fs::path path(name);
    // With working folder /w, "data/a.at" becomes /w/data/a.at, while an absolute path is used
    // unchanged.
    if (path.is_relative()) path = working / path;
    // The test on the last character is needed because the parent of "data/" is the folder itself,
    // which exists. Calling back() needs a non-empty name, which the slash found above ensures.
    if (!fs::is_directory(path.parent_path(), ec) || name.back() == '/') ThrowScriptText("Failed to set path to the file");
    if (!fs::exists(path, ec)) ThrowScriptText("File does not exist");
    return path;
  }
  const fs::path path = working / name;
  if (!fs::exists(path, ec)) {
    // The message names the file and the folder searched, cut to 255 characters; the script error
    // raised after it is only "I/O Error".
    std::string text = name + " was not found in " + working.string();
    if (text.size() > 255) text.resize(255);
    PutMessage(text);
    ThrowScriptText("I/O Error");
  }
  return path;
}

bool call_opensimulation(TBuiltinCall& call) {
  call.Result().DeAllocate();
  auto args = call.GetFunctionParameters(6);
  const auto& open = ScriptSinks().openSimulationFile;
  if (args.empty()) {
    // A null pointer tells the sink that the script named no file.
    if (open) open(nullptr);
  } else if (args.size() == 1) {
    if (args[0]->mType != kString || args[0]->mText.empty())
      ThrowScriptText("opensimulation must be called with nothing or a filename");
    bool hasFolder = false;
    const std::filesystem::path file = ScriptFileOfName(args[0]->mText.substr(0, 255), hasFolder);
    const std::string name = file.filename().string();
    const auto dot = name.rfind('.');
    // The extension runs from the last dot, so "x.tar.at" gives ".at". Without a dot it is empty
    // and the file is refused.
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    // Only the leading characters are compared, ignoring case: ".AT" passes, and so does a longer
    // extension that begins with ".at" or ".lay".
    const bool structure = strncasecmp(extension.c_str(), ".at", 3) == 0 || strncasecmp(extension.c_str(), ".lay", 4) == 0;
    if (!structure) ThrowScriptText("Quorvalis only open structure files with extension '.at' and '.lay");
    // Later bare names are looked up beside the opened file.
    if (open && open(&file) && hasFolder) SetScriptWorkingFolder(file.parent_path());
  }
  // Read after the open call, so the copy reflects whatever gCurrentSimulation points to by then.
  return CurrentSimulationResult(call);
}

bool call_help(TBuiltinCall& call) {
  auto args = call.GetFunctionParameters(1);
  // An argument that is not a string is treated like no argument, which shows the syntax text.
  const bool hasTopic = !args.empty() && args[0]->mType == kString;
  call.Interpreter().DoScriptHelp(hasTopic ? args[0]->mText : std::string(), hasTopic);
  return false;
}

}  // namespace

const std::vector<TBuiltinFunction>& BuiltinFunctions() {
  // Built once on the first call and kept, so references to it stay valid. Names must be in lower
  // case, because DoScriptHelp lowers the topic before an exact comparison. Several names may
  // share one handler, as int and trunc do. Help lists follow the order of the rows.
  static const std::vector<TBuiltinFunction> kTable{
      {"calculateexitwave", call_calculateexitwave,
       "CalculateExitWave() Tells the Application to execute the 'Calculate Exit Wavefunction' command"},
      {"calculateimage", call_calculateimage,
       "CalculateImage() Tells the Application to execute the 'Calculate Image' command"},
      {"calculatepotential", call_calculatepotential,
       "CalculatePotential()  Tells the Application to execute the 'Calculate Potential' command"},
      {"closeprogresswindow", call_CloseProgressWindow, "void CloseProgressWindow()"},
      {"createcompleximage", call_createcompleximage,
       "Image CreateComplexImage(string name,number width,number height)\nImage CreateComplexImage(number width,number height)"},
      {"createfloatimage", call_createimage,
       "Image CreateFloatImage(string title,number width,number height)\nImage CreateFloatImage(number width,number height)"},
      {"createimage", call_createimage,
       "Image CreateImage(string title,number width,number height)\nImage CreateImage(number width,number height)"},
      {"createnewimage", call_createimage, "Image CreateNewImage(...)\n\tSee CreateImage"},
      {"createrealimage", call_createimage, "Image CreateRealImage()\nEquivalent to CreateImage"},
      {"exit", call_exit, "Exit()"},
      {"exprsize", call_exprsize, "ExprSize()"},
      {"exprsize3", call_exprsize3, "ExprSize3()"},
      {"getcurrentsimulation", call_getcurrentsimulation, "GetCurrentSimulation()"},
      {"getsimulation", call_getcurrentsimulation, "GetCurrentSimulation()"},
      {"help", call_help, "Help()"},
      {"int", call_trunc, "int()"},
      {"newimage", call_createimage,
       "Image NewImage(string title,number width,number height)\nImage NewImage(number width,number height)"},
      {"openandsetprogresswindow", call_OpenAndSetProgressWindow, "OpenAndSetProgressWindow()"},
      {"openlogwindow", call_openLogWindow, "void OpenLogWindow()\nOpen the log window"},
      {"opensimulation", call_opensimulation, "OpenSimulation()"},
      {"openresultswindow", call_openLogWindow, "void OpenResultsWindow()\nOpen the log window"},
      {"print", call_print,
       "void Print(string...)\n\tWrites a string to the log window. Nunbers are converted to strings\n\tExample Print(\"Value of x = \"+x)\n\tEach Print statement gets a linefeed"},
      {"realimage", call_RealImage,
       "Image RealImage(string title,number bytes (only 4 supported) number width,number height)\nImage RealImage(number width,number height)"},
      {"result", call_result,
       "void Result(string...)\n\tEquivalent to Print, but without an automatic linefeed: See Print"},
      {"throw", call_throw, "Throw()"},
      {"throwstring", call_throw, "ThrowString()"},
      {"trunc", call_trunc, "trunc()"},
  };
  return kTable;
}

// Tries the sources in turn: member functions, an exact name or a prefix in the table, then the
// word "library". Each success returns early, so the final message appears only when nothing
// matched.
void TScriptInterpreter::DoScriptHelp(const std::string& rawTopic, bool hasTopic) {
  if (const auto& open = ScriptSinks().openLogWindow) open();
  if (!hasTopic) {
    Report("Syntax: help function\n");
    Report("\tUse of wild card is allowed as in  help func* or help * \n");
    return;
  }
  std::string topic;
  // The cast to unsigned char is required: std::tolower is undefined for negative values, which a
  // plain char may hold for non-ASCII text.
  for (char c : rawTopic) topic += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::size_t star = topic.find('*');
  const bool prefix = star != std::string::npos;
  // Everything from the first star on is dropped, so "Create*Image" searches for names starting
  // with "create", whatever their ending.
  if (prefix) topic.resize(star);
  if (!prefix && ReportMemberFunctionsOf(topic)) return;
  const auto& table = BuiltinFunctions();
  if (!prefix) {
    for (const auto& row : table) {
      if (row.name == topic) {
        Report(std::string(row.help) + "\n");
        return;
      }
    }
  } else if (topic.empty()) {
    Report("------  Available function Names ---------\n");
    for (const auto& row : table) Report("\t" + std::string(row.name) + "\n");
    return;
  } else {
    // Holds the latest match and is read only when the count is exactly 1. "trunc*" therefore
    // prints the name and its help, while "exprsize*" prints just two names.
    const TBuiltinFunction* only = nullptr;
    int matches = 0;
    for (const auto& row : table) {
      if (row.name.substr(0, topic.size()) == topic) {
        Report(std::string(row.name) + "\n");
        only = &row;
        ++matches;
      }
    }
    if (matches == 1) Report(std::string(only->help) + "\n");
    if (matches > 0) return;
  }
  // Reached only when the table had no match, so a built-in with this name would take precedence
  // over the listing.
  if (topic == "library") {
    Report("Available Library Functions:\n");
    for (const auto& row : table) Report("\t" + std::string(row.name) + "\n");
    return;
  }
  Report("No matching Function Names\n");
}

}  // namespace qrvs::script
