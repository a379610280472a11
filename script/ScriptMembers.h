#pragma once
// Member calls of script values: im.fft(), z.modulus(), f.write("x"). Each type with members has
// a read-only table of rows (name, four-character code, help) and a dispatcher that finds the
// first row of the lower-cased name and runs the action of its code.

#include "script/TVariable.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qrvs::script {

class TScriptInterpreter;
struct TScriptNode;

struct TMemberRow {
  const char* name;  // lower case; null ends the table
  std::uint32_t code;
  const char* help;
};

constexpr std::uint32_t MemberCode(const char (&c)[5]) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(c[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(c[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(c[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(c[3]));
}

extern const TMemberRow gImageMemberFunctions[];
extern const TMemberRow gComplexNumberFunctions[];
extern const TMemberRow gFileFunctions[];
extern const TMemberRow gImage3DFunctions[];
extern const TMemberRow gImageStackFunctions[];
extern const TMemberRow gMicroscopeMemberFunctions[];
extern const TMemberRow gSimulationMemberFunctions[];

// One member call being run: the object, the evaluated arguments and the result.
class TMemberCall {
public:
  TMemberCall(TScriptInterpreter& interpreter, const TScriptNode& node, TVariable& object,
              TVariable& result);

  // Evaluates the arguments (at most 10).
  void FetchArguments();
  std::size_t Count() const { return mArgs.size(); }
  TVariable& Arg(std::size_t i) { return *mArgs.at(i); }
  bool IsNumber(std::size_t i) const { return i < mArgs.size() && mArgs[i]->mType == kNumber; }

  // Argument i as a number; a missing argument is the row's count error, another type its type
  // error.
  float Number(std::size_t i);
  // A number that must be finite ("Argument n of 'name' is not finite" otherwise).
  float Finite(std::size_t i);
  // Argument i as an integer: truncated toward zero, or rounded half away from zero; values
  // beyond +-1e9 are taken as +-1e9 (every size and count refuses them), NaN is a type error.
  long Whole(std::size_t i);
  long Nearest(std::size_t i);
  // Whole, within the range of the 16-bit radii and edges of masks and filters.
  short Short(std::size_t i);
  // Argument i as a string (the row's type error otherwise).
  const std::string& String(std::size_t i);
  // The variable that argument i names; an argument that is no plain variable name is an error.
  TVariable& Output(std::size_t i);
  // Exactly n arguments, or the count error (message, or the row's signature when null).
  void ExpectCount(std::size_t n, const char* message = nullptr);
  void ExpectCountBetween(std::size_t lo, std::size_t hi, const char* message = nullptr);

  [[noreturn]] void Fail(const std::string& message);
  [[noreturn]] void CountError();
  // A row whose action comes later: "The Function <name> is not yet implemented for the class
  // <class>" in the log window; the script goes on.
  void NotImplemented();

  const TMemberRow* mRow = nullptr;
  const char* mClassName = "";
  TScriptInterpreter& mInterpreter;
  const TScriptNode& mNode;
  TVariable& mObject;
  TVariable& mResult;

private:
  std::vector<std::unique_ptr<TVariable>> mArgs;
  std::string Signature() const;
};

// An image a member made: the call's result, or (show) named and shown in a new window, which
// owns it.
void GiveOrShowMemberImage(TMemberCall& call, std::unique_ptr<TImage> image, bool show, const char* name);

// A reciprocal-space image of the microscope's grid (centred, calibrated in 1/A): real values,
// or complex pairs.
std::unique_ptr<TImage> FrequencyImage(const TScriptMicroscope& m, const std::vector<float>& values, bool complex);

// An output argument's variable becomes the number (its old content released).
void StoreNumberOutput(TVariable& v, float value);

// Images changed by members: R redraws a shown image with the data's size and kind; V also
// marks the statistics not computed and resets the display limits, contrast and brightness.
void RedrawMemberImage(TImage& image);
// A wave calibrated in Å or nm gives its own sampling [Å per pixel] in place of the arguments'.
void WaveSamplingOfCalibration(const TImage& image, float& sx, float& sy);
void MemberValuesChanged(TImage& image);
// The forward transform in place (unnormalised; the image remembers whether it was real) and
// the inverse (normalised by 1/N; real unless keepComplex), with space, cell angle, calibration
// and display following.
void ForwardTransformMemberImage(TImage& image);
void InverseTransformMemberImage(TImage& image, bool keepComplex);

// The table's first row of the name; null when none.
const TMemberRow* FindMemberRow(const TMemberRow* table, const std::string& name);

// Runs a member call on object (the variable itself, so in-place members change it).
void call_memberfunction(TScriptInterpreter& interpreter, const TScriptNode& node, TVariable& object,
                         TVariable& result);

void call_ImageMemberFunction(TMemberCall& call);
void call_ComplexNumberMemberFunction(TMemberCall& call);
void call_FileMemberFunction(TMemberCall& call);
void call_Image3DMemberFunction(TMemberCall& call);
void call_ImageStackMemberFunction(TMemberCall& call);
void call_MicroscopeMemberFunction(TMemberCall& call);
void call_SimulationMemberFunction(TMemberCall& call);

// The listings of the tables in the log window; false for a topic that names no type.
void ReportImageMemberFunctions();
void ReportComplexNumberMemberFunctions();
void ReportFileMemberFunctions();
void ReportImage3DMemberFunctions();
void ReportImageStackMemberFunctions();
void ReportMicroscopeMemberFunctions();
void ReportSimulationMemberFunctions();
// The header, then "\t<name>\t\t<help>\n" per row.
void ReportMemberTable(const char* header, const TMemberRow* rows);
bool ReportMemberFunctionsOf(const std::string& lowerTopic);

// Where a file name of a member goes: a name without "/" beside the running script file (the
// working folder when the script has no file), a relative path against the working folder. The
// process directory never changes. Stops with "Failed to set path to the file" when the folder
// does not exist.
std::filesystem::path ResolveMemberFilePath(const std::string& name);

}  // namespace qrvs::script
