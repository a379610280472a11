// The member-call family: argument fetching, errors, listings, and the members of complex
// numbers and files.
#include "script/ScriptMembers.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "image/TImageStack.h"
#include "numeric/Rounding.h"
#include "script/ScriptErrors.h"
#include "script/ScriptRun.h"
#include "script/TScriptInterpreter.h"
#include "platform/FilePaths.h"
#include "platform/FileReplace.h"
#include "platform/FormatText.h"
#include "platform/WholeFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <system_error>

namespace qrvs::script {

namespace {

constexpr std::size_t kMaxMemberArguments = 10;

}  // namespace

// The walk stops at the row whose name is null, so a table without that last row would be read
// past its end. A row is formatted into 512 characters; longer text is cut, its line end included,
// so help texts must stay short.
void ReportMemberTable(const char* header, const TMemberRow* rows) {
  Report(header);
  for (const TMemberRow* row = rows; row->name != nullptr; ++row) {
    char line[512];
    std::snprintf(line, sizeof line, "\t%s\t\t%s\n", row->name, row->help);
    Report(line);
  }
}

// ---- The call -----------------------------------------------------------------------------------

TMemberCall::TMemberCall(TScriptInterpreter& interpreter, const TScriptNode& node, TVariable& object,
                         TVariable& result)
    : mInterpreter(interpreter), mNode(node), mObject(object), mResult(result) {}

// Evaluates the arguments from left to right into variables that the call owns. mArgs then has one
// entry for each kid of the node, so one index serves both lists.
void TMemberCall::FetchArguments() {
  if (mNode.kids.size() > kMaxMemberArguments) {
    // The position is set to the call before throwing, so the stop points there. Message 12 is
    // "parentheses expected".
    mInterpreter.mPos = mNode.pos;
    SyntaxError(12);
  }
  for (const auto& kid : mNode.kids) {
    auto v = std::make_unique<TVariable>();
    mInterpreter.Evaluate(*kid, *v);
    mArgs.push_back(std::move(v));
  }
  // Evaluating the arguments may have moved the position into them; errors raised by the member
  // itself belong to the call.
  mInterpreter.mPos = mNode.pos;
}

// Derives the call form quoted in error messages from the row's help: "void close() - closes the
// file" first loses everything from the dash on, then the result type, and "close()" is left.
// Without a row the text is empty.
std::string TMemberCall::Signature() const {
  // "void rotate(number angle) - …": the part after the result type up to the dash.
  std::string help = mRow != nullptr ? mRow->help : "";
  while (!help.empty() && (help.front() == '\t' || help.front() == ' ')) help.erase(0, 1);
  if (const auto dash = help.find(" - "); dash != std::string::npos) help.resize(dash);
  // Only a space before the opening parenthesis ends a result type. A later one, as between
  // "number" and "angle", belongs to an argument and must stay.
  if (const auto space = help.find(' '); space != std::string::npos && space < help.find('('))
    help.erase(0, space + 1);
  return help;
}

// Sets the position to the call again, since code run in between may have moved it, and throws.
// Callers rely on this not returning: they go on to use the value they have just checked.
void TMemberCall::Fail(const std::string& message) {
  mInterpreter.mPos = mNode.pos;
  ScriptExecutionError(message);
}

void TMemberCall::CountError() { Fail("Wrong number of arguments to '" + Signature() + "'"); }

void TMemberCall::NotImplemented() {
  if (const auto& open = ScriptHooks().openLogWindow) open();
  // The conditional yields a std::string, since one of its sides is one; the temporary lives until
  // the end of the whole statement, so the pointer from c_str() stays valid while the text is
  // formatted.
  Report(platform::FormatText("The Function %s is not yet implemented for the class %s\n",
                              (mRow != nullptr ? mRow->name : mNode.text).c_str(), mClassName));
}

// Returns only when the count fits, so a dispatcher may read the arguments afterwards without
// checking their number again.
void TMemberCall::ExpectCount(std::size_t n, const char* message) {
  if (mArgs.size() == n) return;
  if (message != nullptr) Fail(message);
  CountError();
}

void TMemberCall::ExpectCountBetween(std::size_t lo, std::size_t hi, const char* message) {
  if (mArgs.size() >= lo && mArgs.size() <= hi) return;
  if (message != nullptr) Fail(message);
  CountError();
}

// The count is tested before the type, so a missing argument is told as a count error and mArgs is
// not read past its end. Messages count from 1: index 0 is "Argument 1".
float TMemberCall::Number(std::size_t i) {
  if (i >= mArgs.size()) CountError();
  if (mArgs[i]->mType != kNumber)
    Fail("Argument " + std::to_string(i + 1) + " of '" + Signature() + "' must be a number");
  return mArgs[i]->mNumber;
}

// Number lets infinities and NaN through, so they are refused here. The message reads mRow
// directly, so this may be called only once the row has been found.
float TMemberCall::Finite(std::size_t i) {
  const float x = Number(i);
  if (!std::isfinite(x)) Fail("Argument " + std::to_string(i + 1) + " of '" + mRow->name + "' is not finite");
  return x;
}

// Takes ownership of the image in both cases. Without show it passes to the result variable, and
// the name is not used.
void GiveOrShowMemberImage(TMemberCall& call, std::unique_ptr<TImage> image, bool show, const char* name) {
  if (!show) {
    // Read before the call below, because the order in which a call's arguments are evaluated is
    // not fixed and release() empties the pointer.
    const bool complex = image->mData->mIsComplex;
    call.mResult.SetImage(image.release(), complex ? kComplexImage : kImage);
    return;
  }
  image->SetName(name);
  try {
    image->Display(nullptr, nullptr);
  } catch (const std::exception& e) {
    // A failure to display becomes a script error at the call, and the unique_ptr frees the image
    // as the stack unwinds. A TScriptStop is no std::exception, so it passes this handler
    // unchanged.
    call.Fail(e.what());
  }
  // A window that opened owns the image; without one it goes with this call.
  if (image->GetWindow() != nullptr) (void)image.release();
}

namespace {

// The common step of Whole and Nearest: it brings a float into a range that any long can hold
// before the conversion.
float ClampedMemberNumber(TMemberCall& call, std::size_t i) {
  const float x = call.Number(i);
  // NaN has to be caught before the clamp: its comparisons are false, so clamp would hand it on,
  // and converting it to an integer is undefined.
  if (std::isnan(x)) call.Fail("Argument " + std::to_string(i + 1) + " is not a number");
  return std::clamp(x, -1e9f, 1e9f);
}

}  // namespace

// The cast drops the fraction: 2.7 gives 2 and -2.7 gives -2. An infinity arrives here as 1e9 with
// its sign.
long TMemberCall::Whole(std::size_t i) { return static_cast<long>(ClampedMemberNumber(*this, i)); }

long TMemberCall::Nearest(std::size_t i) { return numeric::near(ClampedMemberNumber(*this, i)); }

// Clamping before the cast keeps large values from wrapping: 40000 becomes 32767. The range is
// symmetric, so the result can be negated within a short.
short TMemberCall::Short(std::size_t i) { return static_cast<short>(std::clamp(Whole(i), -32767L, 32767L)); }

const std::string& TMemberCall::String(std::size_t i) {
  if (i >= mArgs.size()) CountError();
  if (mArgs[i]->mType != kString)
    Fail("Argument " + std::to_string(i + 1) + " of '" + Signature() + "' must be a string");
  return mArgs[i]->mText;
}

// Looks up the variable itself through the unevaluated node, because mArgs holds only an evaluated
// value and writing there would not reach the script. An expression such as x + 1 has no name and
// is refused.
TVariable& TMemberCall::Output(std::size_t i) {
  if (i >= mArgs.size()) CountError();
  const TScriptNode& kid = *mNode.kids[i];
  TVariable* v = kid.kind == NodeKind::kName ? mInterpreter.find_var(kid.name) : nullptr;
  if (v == nullptr)
    Fail("Argument " + std::to_string(i + 1) + " of '" + Signature() + "' must name a variable");
  return *v;
}

// A variable of another type releases its payload before its type changes; one that is already a
// number has nothing to release.
void StoreNumberOutput(TVariable& v, float value) {
  if (v.mType != kNumber) v.DeAllocate();
  v.SetNumber(value);
}

// The comparison is exact, so the name must already be in lower case. With two rows of one name,
// the first wins.
const TMemberRow* FindMemberRow(const TMemberRow* table, const std::string& name) {
  for (const TMemberRow* row = table; row->name != nullptr; ++row)
    if (name == row->name) return row;
  return nullptr;
}

// ---- Dispatch -----------------------------------------------------------------------------------

void call_memberfunction(TScriptInterpreter& interpreter, const TScriptNode& node, TVariable& object,
                         TVariable& result) {
  // The object's type selects the table, the dispatcher and the class name together; the three
  // must match, since codes are looked up in the one and acted on in the other. Real and complex
  // images share a table, as do real and complex volumes.
  const TMemberRow* table = nullptr;
  void (*dispatch)(TMemberCall&) = nullptr;
  const char* className = nullptr;
  switch (object.mType) {
    case kComplexNumber:
      table = gComplexNumberFunctions, dispatch = call_ComplexNumberMemberFunction;
      className = "complexnumber";
      break;
    case kImage:
    case kComplexImage:
      table = gImageMemberFunctions, dispatch = call_ImageMemberFunction, className = "Image";
      break;
    case kFile:
      table = gFileFunctions, dispatch = call_FileMemberFunction, className = "File";
      break;
    case kImage3D:
    case kComplexImage3D:
      table = gImage3DFunctions, dispatch = call_Image3DMemberFunction, className = "Image3D";
      break;
    case kImageStack:
      table = gImageStackFunctions, dispatch = call_ImageStackMemberFunction, className = "ImageStack";
      break;
    case kSimulation:
      table = gSimulationMemberFunctions, dispatch = call_SimulationMemberFunction, className = "Simulation";
      break;
    case kMicroscope:
      table = gMicroscopeMemberFunctions, dispatch = call_MicroscopeMemberFunction, className = "Microscope";
      break;
    // A type without members leaves the result as it was, and its arguments are not evaluated.
    default: return;
  }
  TMemberCall call(interpreter, node, object, result);
  call.mClassName = className;
  // Arguments are evaluated before the member is looked up.
  call.FetchArguments();
  // Cleared after the arguments have been evaluated and before the member runs, so a member that
  // sets no result leaves an empty one.
  result.DeAllocate();
  const std::string& name = node.text;
  call.mRow = FindMemberRow(table, name);
  if (call.mRow == nullptr) {
    // The interpreter's return value is released on this path too, since Fail throws and the
    // release at the end is not reached.
    interpreter.ret_value().DeAllocate();
    call.Fail(name + " is not a member function of class " + className);
  }
  dispatch(call);
  // A stack shown in its window shows what the member made of it.
  if (object.mType == kImageStack && object.mStack != nullptr && StackShown(*object.mStack)) object.mStack->Display();
  interpreter.ret_value().DeAllocate();
}

void ReportComplexNumberMemberFunctions() {
  ReportMemberTable("Available Complex Number Member Functions:\n", gComplexNumberFunctions);
}
void ReportFileMemberFunctions() {
  ReportMemberTable("Available File Member Functions:\n\n", gFileFunctions);
}
void ReportImageMemberFunctions() {
  ReportMemberTable("Available Image Member Functions:\n\n", gImageMemberFunctions);
}

bool ReportMemberFunctionsOf(const std::string& lowerTopic) {
  if (lowerTopic == "image") ReportImageMemberFunctions();
  else if (lowerTopic == "complexnumber" || lowerTopic == "complex") ReportComplexNumberMemberFunctions();
  else if (lowerTopic == "file") ReportFileMemberFunctions();
  else if (lowerTopic == "image3d") ReportImage3DMemberFunctions();
  else if (lowerTopic == "imagestack") ReportImageStackMemberFunctions();
  else if (lowerTopic == "microscope") ReportMicroscopeMemberFunctions();
  else if (lowerTopic == "simulation") ReportSimulationMemberFunctions();
  else return false;
  return true;
}

// ---- Complex numbers ----------------------------------------------------------------------------

const TMemberRow gComplexNumberFunctions[] = {
    {"angle", MemberCode("angl"), "number angle() - the argument atan2(y, x) in degrees"},
    {"phase", MemberCode("phas"), "number phase() - the argument atan2(y, x) in radians"},
    {"modulus", MemberCode("modu"), "number modulus() - sqrt(x*x + y*y)"},
    {"modsq", MemberCode("mdsq"), "number modsq() - x*x + y*y"},
    {"conjugate", MemberCode("conj"), "complexnumber conjugate() - (x, -y); the variable is unchanged"},
    {"real", MemberCode("real"), "number real([number x]) - the real part, or sets it"},
    {"x", MemberCode("real"), "number x([number x]) - the real part, or sets it"},
    {"imag", MemberCode("imag"), "number imag([number y]) - the imaginary part, or sets it"},
    {"y", MemberCode("imag"), "number y([number y]) - the imaginary part, or sets it"},
    {"set", MemberCode("valu"), "void set(number x, number y) - sets real and imaginary parts"},
    {nullptr, 0, nullptr},
};

// Works on the variable's own number through a reference, so the setters change the script's
// variable, while the other members write only to the result.
void call_ComplexNumberMemberFunction(TMemberCall& call) {
  Cmplx& z = call.mObject.mComplex;
  TVariable& out = call.mResult;
  switch (call.mRow->code) {
    case MemberCode("angl"):
      // The quadrant is kept: (0, 1) gives 90 and (-1, 0) gives 180. Dividing in double precision
      // puts off the rounding to float until the end.
      out.SetNumber(static_cast<float>(std::atan2(z.im, z.re) * 180.0 / std::numbers::pi));
      return;
    case MemberCode("phas"): out.SetNumber(std::atan2(z.im, z.re)); return;
    case MemberCode("modu"): out.SetNumber(std::sqrt(z.re * z.re + z.im * z.im)); return;
    case MemberCode("mdsq"): out.SetNumber(z.re * z.re + z.im * z.im); return;
    case MemberCode("conj"): out.SetComplex(Cmplx{z.re, -z.im}); return;
    case MemberCode("real"):
    case MemberCode("imag"): {
      // The rows x and y carry the codes of real and imag, so the four names run through this one
      // case. Without an argument the part is read; with one it is set and the result stays empty.
      const bool real = call.mRow->code == MemberCode("real");
      if (call.Count() == 0) {
        out.SetNumber(real ? z.re : z.im);
        return;
      }
      call.ExpectCount(1);
      (real ? z.re : z.im) = call.Number(0);
      return;
    }
    case MemberCode("valu"):
      call.ExpectCount(2, "wrong number of arguments to complexnumber.set(x,y)");
      z.re = call.Number(0);
      z.im = call.Number(1);
      return;
    default: call.NotImplemented(); return;
  }
}

// ---- Files --------------------------------------------------------------------------------------

const TMemberRow gFileFunctions[] = {
    {"create", MemberCode("cret"), "void create([string filename]) - creates the text file without opening it"},
    {"createxyzfile", MemberCode("cxyz"),
     "void createxyzfile([string filename]) - creates a file ending .xyz and opens it for writing"},
    {"open", MemberCode("OPEN"), "void open() - opens the file for writing"},
    {"write", MemberCode("WRIT"), "void write(string text) - writes the text as it is (no line end added)"},
    {"close", MemberCode("CLOS"), "void close() - closes the file"},
    {"addatom", MemberCode("adda"),
     "void addatom(string atom) - String: Name X Y Z Red Green Blue, X,Y,Z in Angstrom, R,G,B 0-1"},
    {"displayxyzfile", MemberCode("dxyz"), "void displayxyzfile() - shows the file as a structure"},
    {nullptr, 0, nullptr},
};

// A name without a slash is placed in a folder but not checked here; a name with one must lead
// into an existing folder. For "/a.txt" the slash is at 0 and the folder is the root.
std::filesystem::path ResolveMemberFilePath(const std::string& name) {
  namespace fs = std::filesystem;
  const auto slash = name.rfind('/');
  if (slash == std::string::npos) {
    fs::path folder = ScriptFileFolder();
    if (folder.empty()) folder = ScriptWorkingFolder();
    return folder.empty() ? fs::path(name) : folder / name;
  }
  const fs::path path = platform::ResolvePath(name, ScriptWorkingFolder());
  std::error_code ec;
  const fs::path folder = slash == 0 ? fs::path("/") : path.parent_path();
  // A name that ends in a slash names no file and is refused as well. The error code overload
  // makes a failed look at the folder count as "not a directory" instead of throwing.
  if (!fs::is_directory(folder, ec) || slash + 1 == name.size())
    ScriptExecutionError("Failed to set path to the file");
  return path;
}

namespace {

// Does nothing when the stream is already open, so repeated writes go on in the same stream. An
// empty path means that no create member has named the file yet.
void OpenScriptFileForWriting(TMemberCall& call, TScriptFile& file) {
  if (file.mStream != nullptr) return;
  if (file.mPath.empty())
    call.Fail("The File " + call.mObject.mName + " has not been created");
  std::string why;
  file.mStream = platform::OpenRegularFileForWriting(file.mPath, false, &why);
  if (file.mStream == nullptr) call.Fail("The file " + file.mPath.string() + " could not be opened: it " + why);
}

// Both create members come here. The path is settled first, so a wrong argument or folder stops
// the script while the old path and stream are still in place.
void CreateScriptFile(TMemberCall& call, TScriptFile& file, bool xyz) {
  if (call.Count() > 1) call.Fail("Argument to Create is either none or a filename");
  if (call.Count() == 0) {
    // The file panel of the framework is not reachable from a batch run: name the file after
    // the variable beside the script.
    file.mPath = ResolveMemberFilePath(call.mObject.mName + (xyz ? ".xyz" : ".txt"));
  } else {
    if (call.Arg(0).mType != kString)
      call.Fail(xyz ? "Argument to CreateXYZFile must be a string" : "Argument to Create must be a string");
    std::string name = call.Arg(0).mText;
    if (xyz && name.find("xyz") == std::string::npos) name += ".xyz";
    file.mPath = ResolveMemberFilePath(name);
  }
  // The stream of the earlier file must be closed before the new one is opened; otherwise its
  // handle would be lost when mStream is set again.
  if (file.mStream != nullptr) {
    std::fclose(file.mStream);
    file.mStream = nullptr;
  }
  std::string why;
  std::FILE* f = platform::OpenRegularFileForWriting(file.mPath, true, &why);
  if (f == nullptr) call.Fail("The file " + file.mPath.string() + " could not be created: it " + why);
  // With xyz the stream stays open and belongs to the file variable, ready for writing; a plain
  // create closes it at once, and the next open or write opens it again.
  if (xyz) file.mStream = f;
  else std::fclose(f);
}

}  // namespace

void call_FileMemberFunction(TMemberCall& call) {
  TScriptFile& file = *call.mObject.mFile;
  switch (call.mRow->code) {
    case MemberCode("cret"): CreateScriptFile(call, file, false); return;
    case MemberCode("cxyz"): CreateScriptFile(call, file, true); return;
    case MemberCode("OPEN"):
      // Writing starts at the beginning of the file, as after create.
      OpenScriptFileForWriting(call, file);
      return;
    case MemberCode("WRIT"): {
      if (call.Count() != 1 || call.Arg(0).mType != kString) call.Fail("Argument to Write must be a string");
      // A write opens the file when needed, so a script may write straight after create. The
      // argument is checked first, so a wrong one opens nothing.
      OpenScriptFileForWriting(call, file);
      const std::string& text = call.Arg(0).mText;
      if (const int error = platform::WriteInPlace(file.mStream, text); error != 0)
        call.Fail("Could not write to the file " + file.mPath.string() + ": " + platform::FileErrorReason(error));
      return;
    }
    case MemberCode("CLOS"):
      // Closing a file that was never created is an error, while closing one that is already
      // closed does nothing. The stream is then set to null so that it cannot be closed twice and
      // a later write opens it again.
      if (file.mPath.empty()) call.Fail("The File " + call.mObject.mName + " has not been created");
      if (file.mStream != nullptr) std::fclose(file.mStream);
      file.mStream = nullptr;
      return;
    default: call.NotImplemented(); return;
  }
}

}  // namespace qrvs::script
