#pragma once
// One script run: the variables, call frames and result slot of the running script, and the
// evaluation of its syntax tree. Name lookup is dynamic: the locals of the current call first,
// then those of its callers, innermost first, then the globals.

#include "script/BuiltinTable.h"
#include "script/ScriptErrors.h"
#include "script/TBuiltinCall.h"
#include "script/TScriptProgram.h"
#include "script/TVariable.h"
#include "app/StopRequests.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qrvs::script {

inline constexpr std::size_t kMaxLocalVariables = 2000;
inline constexpr std::size_t kMaxActiveCalls = 1000;
inline constexpr std::size_t kMaxGlobalVariables = 1000;
inline constexpr std::size_t kMaxCallArguments = 30;

class TScriptInterpreter {
public:
  explicit TScriptInterpreter(std::string_view text);
  ~TScriptInterpreter();

  // Runs the script; the stops and thrown texts reach the caller.
  void Run();

  // ---- variables (also used by built-ins) --------------------------------------------------
  TVariable* find_var(std::string_view lowerName);
  // find_var for the name of a node, remembered in the node until a variable is made or freed.
  TVariable* LookUp(const TScriptNode& node) {
    if (node.cachedEpoch == mBindingEpoch) [[likely]] return static_cast<TVariable*>(node.cachedVariable);
    return LookUpAgain(node);
  }
  TVariable& local_push(std::unique_ptr<TVariable> v);
  // Every variable of the run that holds `old` holds `now` from here on: for a window that
  // replaced the image it shows (and deleted the old one) while variables named it by that image.
  void RebindImage(const TImage* old, TImage* now);
  TVariable& ret_value() { return mReturnValue; }
  void Evaluate(const TScriptNode& node, TVariable& result);
  void SetImageShape(int width, int height, int depth);
  void DoScriptHelp(const std::string& topic, bool hasTopic);
  // Where errors are reported when the failing operation names no place.
  std::size_t mPos = 0;

  // Storage of built-in calls' arguments, kept from one call to the next (a loop calls a
  // built-in millions of times): the lists of a call, and argument values left empty.
  struct TArgumentLists {
    std::vector<std::unique_ptr<TVariable>> owned;
    std::vector<TVariable*> args;
    std::vector<bool> plain;
  };
  TArgumentLists TakeArgumentLists();
  void KeepArgumentLists(TArgumentLists lists);
  // A new empty value (a default TVariable) for an argument.
  std::unique_ptr<TVariable> TakeArgumentValue();
  // Frees what the value holds and keeps it for another argument.
  void KeepArgumentValue(std::unique_ptr<TVariable> value);

  int mImageWidth = 0;
  int mImageHeight = 0;
  int mImageDepth = 0;
  bool mVariableIsComplex = false;

private:
  std::string mText;
  TScriptProgram mProgram;
  std::vector<std::unique_ptr<TVariable>> mLocals;
  std::vector<const void*> mLocalOrigins;  // the declaration that made each local
  std::vector<std::size_t> mFrames;
  std::vector<std::unique_ptr<TVariable>> mGlobals;
  // Changes whenever a variable is made or freed, so remembered lookups are found again.
  std::uint64_t mBindingEpoch = 1;
  TVariable mReturnValue;
  std::vector<TArgumentLists> mKeptArgumentLists;
  std::vector<std::unique_ptr<TVariable>> mKeptArgumentValues;
  bool mReturning = false;
  // The run's stop: the script ends at the next statement once it is asked.
  std::stop_token mStop = CurrentStop();
  std::int64_t mLastPoll = 0;  // [ms] of platform::CoarseMilliseconds, when events were last served
  const char* mStackBase = nullptr;
  std::size_t mStackLimit = 0;

  void CheckStack(bool inCall);
  [[gnu::noinline]] TVariable* LookUpAgain(const TScriptNode& node);
  // One operand of a flat form (a literal, or a name holding a number); false otherwise.
  bool NumericOperand(const TNumericStep& step, float& out) {
    if (step.code == TNumericStep::kLiteral) {
      out = step.value;
      return true;
    }
    const TVariable* v = LookUp(*step.variable);
    if (v == nullptr || v->mType != kNumber) return false;
    out = v->mNumber;
    return true;
  }
  void Poll();
  // Moves the value a call left in mReturnValue into result. The slot is left empty and of no
  // type: a type left there would convert the next call's value to it.
  void TakeReturnValue(TVariable& result);

  // The value of a subtree made only of numbers, number variables and arithmetic on them,
  // without scratch values; false (having changed nothing) for anything else.
  bool TryNumber(const TScriptNode& node, float& out);
  [[gnu::noinline]] bool TryNumberTree(const TScriptNode& node, float& out);
  // The row of the built-in table that a call node names, or −1.
  int BuiltinRow(const TScriptNode& node);
  bool RunNumeric(const std::vector<TNumericStep>& steps, float& out);
  // The arithmetic operator of a flat form on two numbers (a remainder reports at its place).
  float NumberArithmetic(const TNumericStep& step, float a, float b);
  [[gnu::noinline]] bool RunNumericStack(const std::vector<TNumericStep>& steps, float& out);

  // statements
  void Execute(const TScriptNode& node);
  // True when the statement ran as a plain number statement (nanoseconds, no events).
  [[gnu::noinline]] bool EvaluateAndDrop(const TScriptNode& node);
  [[gnu::noinline]] bool EvaluateCondition(const TScriptNode& node);
  // The slow halves of the two above: through a value of any kind.
  [[gnu::noinline]] void EvaluateIntoScratch(const TScriptNode& node);
  [[gnu::noinline]] bool EvaluateValueCondition(const TScriptNode& node);
  [[gnu::noinline]] void ExecuteReturn(const TScriptNode& node);
  [[gnu::noinline]] void EvaluateBinary(const TScriptNode& node, TVariable& result);
  [[gnu::noinline]] void EvaluateComparison(const TScriptNode& node, TVariable& result);
  [[gnu::noinline]] void EvaluateSelection(const TScriptNode& node, TVariable& result);
  [[gnu::noinline]] void ExecuteFor(const TScriptNode& node);
  [[gnu::noinline]] void ExecuteLoop(const TScriptNode& node);
  [[gnu::noinline]] void ExecuteTry(const TScriptNode& node);
  // True for a thrown break or continue, which the loop then acts on; break sets stop.
  static bool LoopSignal(const TScriptThrown& thrown, bool& stop);
  [[gnu::noinline]] void Declare(const TScriptNode& node, bool global);
  [[gnu::noinline]] void CallFunction(const TScriptFunction& f, const TScriptNode& call, TVariable& result);

  // expressions
  [[gnu::noinline]] void EvaluateName(const TScriptNode& node, TVariable& result);
  [[gnu::noinline]] void EvaluateElement(const TScriptNode& node, TVariable& result);
  [[gnu::noinline]] void EvaluateCall(const TScriptNode& node, TVariable& result);
  [[gnu::noinline]] void EvaluateMember(const TScriptNode& node, TVariable& result);
  [[gnu::noinline]] void EvaluateAssign(const TScriptNode& node, TVariable& result);
  [[gnu::noinline]] void EvaluateElementAssign(const TScriptNode& node, TVariable& result);
  [[gnu::noinline]] void EvaluateBind(const TScriptNode& node, TVariable& result);
  [[gnu::noinline]] void EvaluatePower(const TScriptNode& node, TVariable& result);
  [[gnu::noinline]] void EvaluateUnary(const TScriptNode& node, TVariable& result);
  [[gnu::noinline]] void Select(const TVariable& condition, TVariable& a, TVariable& b, TVariable& result, bool tert);
  void SetTargetShape(const TVariable& v);
  void SelectVoxels(const TVariable& condition, TVariable& a, TVariable& b, TVariable& result, bool tert);
  // Volumes and stacks (ScriptVolumeElements.cpp): ":=" sharing of an image, volume or stack
  // (false when value holds none); element reads of volumes and stacks; element assignment of
  // volumes (indices and right side already evaluated).
  bool BindShared(TVariable& target, TVariable& value);
  void ReadVolumeElement(const TScriptNode& node, TVariable& v, const std::vector<long>& index,
                         TVariable& result);
  void AssignVolumeElement(const TScriptNode& node, const std::vector<long>& index, TVariable& v,
                           TVariable& result);
  // The variable for an assignment to an unknown name: a window's image, or a new window-tag
  // variable (a, a0, a12 …); null otherwise.
  TVariable* BindWindowTag(const std::string& name, bool forAssignment);
  bool CoordinateName(const std::string& name, TVariable& result);
  void MakeCoordinateValue(const std::string& name, TVariable& v);
  [[noreturn]] void StopAt(const TScriptNode& node, const std::string& message);
};

}  // namespace qrvs::script
