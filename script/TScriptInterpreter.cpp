/*
 * Runs a parsed script by walking its syntax tree. Run creates the predefined names and the
 * globals and then calls main; Execute handles statements, Evaluate handles expressions, and the
 * two call each other recursively. Expressions on plain numbers are tried first on bare floats by
 * TryNumber and RunNumeric, and whatever they refuse is evaluated again with TVariable values.
 * Variables live in mLocals and mGlobals, and mBindingEpoch has to rise when a binding is added,
 * replaced or removed, because nodes cache their lookups against it. mPos holds the source
 * position for errors, and the width, height and depth fields carry the assignment target's shape
 * to coordinate names.
 */
#include "script/TScriptInterpreter.h"
#include "script/ElementwiseProcedure.h"
#include "script/ScriptMembers.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "image/TStackImage.h"
#include "image/TImageStack.h"
#include "image/TSectionImage.h"
#include "numeric/Rounding.h"
#include "platform/TickClock.h"
#include "script/ScriptRun.h"
#include "platform/FormatText.h"

#include <numbers>
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace qrvs::script {
namespace {

// Room kept free below the deepest script recursion, for the handlers and libraries it calls.
constexpr std::size_t kStackReserve = 512 * 1024;

// The sizes are compared first, so the character comparison stays inside both views, which need no
// terminating zero.
bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Null marks a type without members; EvaluateMember then returns without calling anything.
const char* ClassNameOfType(tokens type) {
  switch (type) {
    case kComplexNumber: return "complexnumber";
    case kImage:
    case kComplexImage: return "Image";
    case kImage3D:
    case kComplexImage3D: return "Image3D";
    case kFile: return "File";
    case kImageStack: return "ImageStack";
    case kSimulation: return "Simulation";
    case kMicroscope: return "Microscope";
    default: return nullptr;
  }
}

// Each text takes exactly one %s, the variable's name. Every type that has a class name above has
// a text here, which EvaluateMember relies on when it formats the message, so a type added there
// needs a line here.
const char* MissingObjectMessage(tokens type) {
  switch (type) {
    case kComplexNumber:
    case kImage:
    case kComplexImage: return "The Image %s does not exist";
    case kImage3D:
    case kComplexImage3D: return "The 3D image %s does not exist";
    case kFile: return "The File %s does not exist";
    case kImageStack: return "The imagestack %s does not exist";
    case kSimulation: return "The simulation %s does not exist";
    case kMicroscope: return "The microscope %s does not exist";
    default: return nullptr;
  }
}

// These names stand for one value per pixel, in contrast to iwidth, iheight, idepth and ipoints,
// which are single numbers and are renewed separately in EvaluateName.
bool IsCoordinateImageName(const std::string& name) {
  return name == "irow" || name == "icol" || name == "icolumn" || name == "iradius" ||
         name == "itheta" || name == "iplane";
}

}  // namespace

// ---- the run --------------------------------------------------------------------------------

TScriptInterpreter::TScriptInterpreter(std::string_view text)
    : mText(text), mProgram(ParseScript(text)) {
  mLocals.reserve(kMaxLocalVariables);
  mLocalOrigins.reserve(kMaxLocalVariables);
  // CallFunction refuses a call beyond this count, so its push onto mFrames never has to allocate
  // and cannot throw before the guard that removes the frame exists.
  mFrames.reserve(kMaxActiveCalls);
  mLastPoll = platform::CoarseMilliseconds();
  // How far this thread's stack reaches below here. Frame addresses, not addresses of locals:
  // AddressSanitizer may keep locals on a heap "fake stack" far from the thread's stack.
  mStackBase = static_cast<const char*>(__builtin_frame_address(0));
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    void* address = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attributes, &address, &size) == 0) {
      const char* lowest = static_cast<const char*>(address);
      const std::size_t available = static_cast<std::size_t>(mStackBase - lowest);
      // The stack grows downwards, so the distance from the lowest address is what is left for
      // recursion. With 8 MB left the limit is 7.5 MB; with 400 KB left the reserve does not fit
      // and half, 200 KB, is used.
      mStackLimit = available > kStackReserve ? available - kStackReserve : available / 2;
    }
    pthread_attr_destroy(&attributes);
  }
  // Still zero when the bounds of the thread's stack could not be read; 1 MB is then taken as
  // usable.
  if (mStackLimit == 0) mStackLimit = 1024 * 1024;
}

TScriptInterpreter::~TScriptInterpreter() {
  // Locals first (newest first), then the globals they may refer to.
  while (!mLocals.empty()) mLocals.pop_back();
  mGlobals.clear();
}

// Measures how far the stack has grown since the constructor ran, so that endless recursion ends
// in a script error and not in a crash. Calls report syntax error 10, the same as for too many
// active calls; nested expressions and blocks get a text of their own. A new recursive evaluator
// should call this before it descends.
void TScriptInterpreter::CheckStack(bool inCall) {
  const char* here = static_cast<const char*>(__builtin_frame_address(0));
  const std::size_t used = static_cast<std::size_t>(mStackBase - here);
  if (used > mStackLimit) {
    if (inCall) SyntaxError(10);
    ScriptExecutionError("Expression or block nested too deeply");
  }
}

void TScriptInterpreter::Run() {
  mReturnValue.DeAllocate();
  static const struct {
    const char* name;
    float value;
  } kPredefined[] = {{"true", 1}, {"false", 0}, {"yes", 1}, {"no", 0}, {"pi", static_cast<float>(std::numbers::pi)}};
  for (const auto& p : kPredefined) {
    auto v = std::make_unique<TVariable>(p.name, kNumber);
    v->mNumber = p.value;
    mGlobals.push_back(std::move(v));
  }
  ++mBindingEpoch;
  for (const auto& g : mProgram.globals) {
    mPos = g->pos;
    // A parse error among the globals is a node like the others: it is raised when its turn comes,
    // after the declarations before it have run.
    if (g->kind == NodeKind::kError) {
      Execute(*g);
    } else {
      Declare(*g, true);
    }
  }
  const TScriptFunction* main = mProgram.FindFunction("main");
  if (main == nullptr) {
    // Without a main the error is placed at the last character; the empty text is handled apart
    // because size() - 1 would wrap around.
    mPos = mText.empty() ? 0 : mText.size() - 1;
    SyntaxError(8);
  }
  // main goes through the ordinary call path with a hand-made node that has no arguments, so a
  // main declared with parameters ends in syntax error 5 there.
  TScriptNode call;
  call.kind = NodeKind::kCall;
  call.name = "main";
  call.pos = main->pos;
  TVariable result;
  CallFunction(*main, call, result);
}

namespace {

bool SameName(const std::string& name, std::string_view lowerName) {
  return name.size() == lowerName.size() && std::memcmp(name.data(), lowerName.data(), name.size()) == 0;
}

}  // namespace

// Locals are searched newest first, so an inner variable hides an older one, and globals come
// last. The search runs through the whole local list and not just the current frame, so a function
// also finds the locals of its callers. The name has to be in lower case already, since the bytes
// are compared as they are.
TVariable* TScriptInterpreter::find_var(std::string_view lowerName) {
  for (std::size_t i = mLocals.size(); i-- > 0;) {
    TVariable* v = mLocals[i].get();
    if (v != nullptr && SameName(v->mName, lowerName)) {
      // A by-reference parameter links to the caller's variable, which may itself be a linked
      // parameter, so the chain is followed to its end. The hop count bounds the walk even if
      // links should form a ring.
      int hops = 0;
      while (v->mLink != nullptr && ++hops < 2000) v = v->mLink;
      return v;
    }
  }
  for (const auto& g : mGlobals) {
    if (SameName(g->mName, lowerName)) return g.get();
  }
  return nullptr;
}

// Stores the result, null included, together with the epoch at which it was found. The cached
// pointer is good only while the epoch stays the same; code that adds or destroys a variable
// without raising mBindingEpoch would leave nodes with a stale or dangling pointer.
TVariable* TScriptInterpreter::LookUpAgain(const TScriptNode& node) {
  TVariable* v = find_var(node.name);
  node.cachedVariable = v;
  node.cachedEpoch = mBindingEpoch;
  return v;
}

TVariable& TScriptInterpreter::local_push(std::unique_ptr<TVariable> v) {
  if (mLocals.size() >= kMaxLocalVariables) SyntaxError(17);
  ++mBindingEpoch;
  mLocals.push_back(std::move(v));
  // mLocalOrigins runs parallel to mLocals, so a push here needs a push there. Null means that no
  // declaration made the variable; Declare puts its own node in afterwards.
  mLocalOrigins.push_back(nullptr);
  return *mLocals.back();
}

// Exchanges the pointer in the locals, the globals and the return value, so that none of them
// keeps the old address. The old image is not freed and the type tags are not touched.
void TScriptInterpreter::RebindImage(const TImage* old, TImage* now) {
  const auto rebind = [&](TVariable* v) {
    if (v != nullptr && v->mImage == old) v->mImage = now;
  };
  for (const auto& v : mLocals) rebind(v.get());
  for (const auto& v : mGlobals) rebind(v.get());
  rebind(&mReturnValue);
}

void TScriptInterpreter::SetImageShape(int width, int height, int depth) {
  mImageWidth = width;
  mImageHeight = height;
  mImageDepth = depth;
}

void TScriptInterpreter::StopAt(const TScriptNode& node, const std::string& message) {
  mPos = node.pos;
  ScriptExecutionError(message);
}

void TScriptInterpreter::Poll() {
  // By the clock, not by a count of statements: one statement (an FFT of a large image) may take
  // seconds, and a stop must still be seen within a fraction of one. Reading the coarse clock
  // costs a few nanoseconds; serving events is done at most about 60 times a second.
  const std::int64_t now = platform::CoarseMilliseconds();
  if (now - mLastPoll >= 16) [[unlikely]] {
    mLastPoll = now;
    ProcessEvents();
  }
  // The stop request is tested on every call, also when the clock says that events are not due
  // yet.
  if (mStop.stop_requested()) [[unlikely]] StopIfAsked();
}

// ---- statements ---------------------------------------------------------------------------

void TScriptInterpreter::Execute(const TScriptNode& node) {
  // After a return statement the rest of the function is skipped by this test, up to the end of
  // the frame, where CallFunction's guard clears the flag.
  if (mReturning) return;
  mPos = node.pos;
  switch (node.kind) {
    case NodeKind::kBlock:
      CheckStack(false);
      for (const auto& kid : node.kids) {
        Execute(*kid);
        if (mReturning) return;
      }
      return;
    case NodeKind::kExpression:
      Poll();
      EvaluateAndDrop(*node.kids[0]);
      return;
    case NodeKind::kDeclaration:
      Poll();
      Declare(node, false);
      return;
    case NodeKind::kIf:
      Poll();
      if (EvaluateCondition(*node.kids[0]))
        Execute(*node.kids[1]);
      else if (node.kids.size() > 2)
        Execute(*node.kids[2]);
      return;
    case NodeKind::kFor:
      ExecuteFor(node);
      return;
    case NodeKind::kWhile:
    case NodeKind::kDo:
      ExecuteLoop(node);
      return;
    case NodeKind::kTry:
      ExecuteTry(node);
      return;
    case NodeKind::kReturn:
      Poll();
      ExecuteReturn(node);
      return;
    case NodeKind::kBreak:
      Poll();
      // Loop control is a thrown text that the nearest running loop recognises through LoopSignal.
      // One thrown inside a called function passes through the call, whose frame is cleaned up on
      // the way, and reaches the caller's loop.
      ThrowScriptText("break");
    case NodeKind::kContinue:
      Poll();
      ThrowScriptText("continue");
    case NodeKind::kEndStatement:
      ExitScript();
    case NodeKind::kHelp:
      Poll();
      DoScriptHelp(node.text, node.op != 0);
      return;
    case NodeKind::kError:
      // An op of zero or more is the number of a syntax error; a negative op means that the node's
      // text is the message.
      if (node.op >= 0) SyntaxError(node.op);
      ScriptExecutionError(node.text);
    case NodeKind::kEmpty:
      return;
    default:
      // Expression nodes used as statements end up here. Evaluate's own default calls Execute in
      // turn, so a new node kind must be listed in at least one of the two, or they would call
      // each other without end.
      EvaluateAndDrop(node);
      return;
  }
}

// The four plain operators follow float rules, so a division by zero gives an infinity or NaN and
// no script error. The remainder alone sets mPos, to its own operator, before it calls out.
inline float TScriptInterpreter::NumberArithmetic(const TNumericStep& step, float a, float b) {
  switch (step.op) {
    case '+': return a + b;
    case '-': return a - b;
    case '*': return a * b;
    case '/': return a / b;
    default:
      mPos = step.pos;
      return NumberRemainder(a, b);
  }
}

// False means that a variable is missing or holds no number, and the caller then evaluates the
// node in the general way. The tests against kVariable rely on the literal and variable codes
// being the lowest of the step codes, so new codes belong after them.
bool TScriptInterpreter::RunNumeric(const std::vector<TNumericStep>& steps, float& out) {
  // Two operands and one operator (i < n, s + 1), the commonest form, without the stack.
  if (steps.size() == 3 && steps[0].code <= TNumericStep::kVariable && steps[1].code <= TNumericStep::kVariable) {
    const TNumericStep& step = steps[2];
    float a = 0;
    float b = 0;
    if (step.code == TNumericStep::kCompare || step.code == TNumericStep::kBinary) {
      if (!NumericOperand(steps[0], a) || !NumericOperand(steps[1], b)) return false;
      out = step.code == TNumericStep::kCompare ? NumberRelation(step.op, a, b) : NumberArithmetic(step, a, b);
      return true;
    }
  }
  return RunNumericStack(steps, out);
}

// Works through the steps in postfix order. For a - b * 2 with a = 10 and b = 3 the stack holds
// 10, 3, 2, then 10, 6 after the product, and the difference leaves 4 in stack[0]. The depth is
// not tested here, so a step list must never need more than kMaxNumericStack entries.
bool TScriptInterpreter::RunNumericStack(const std::vector<TNumericStep>& steps, float& out) {
  float stack[kMaxNumericStack];
  std::size_t top = 0;
  for (const TNumericStep& step : steps) {
    switch (step.code) {
      case TNumericStep::kLiteral:
        stack[top++] = step.value;
        break;
      case TNumericStep::kVariable: {
        const TVariable* v = LookUp(*step.variable);
        // Giving up halfway does no harm: no step changes a script variable, so the general path
        // can start the expression from the beginning.
        if (v == nullptr || v->mType != kNumber) return false;
        stack[top++] = v->mNumber;
        break;
      }
      case TNumericStep::kNegate:
        stack[top - 1] = -stack[top - 1];
        break;
      case TNumericStep::kBinary: {
        // The right operand was pushed last and comes off first; the left one is overwritten in
        // place by the result.
        const float b = stack[--top];
        float& a = stack[top - 1];
        a = NumberArithmetic(step, a, b);
        break;
      }
      case TNumericStep::kCompare: {
        const float b = stack[--top];
        float& a = stack[top - 1];
        a = NumberRelation(step.op, a, b);
        break;
      }
    }
  }
  out = stack[0];
  return true;
}

// Returns false as soon as some part is not a plain number, and callers then evaluate the same
// node again from the start. What is accepted here must therefore have no side effect on the
// script: increments, assignments and calls of script functions are refused, or they would happen
// twice.
bool TScriptInterpreter::TryNumber(const TScriptNode& node, float& out) {
  if (!node.numeric.empty()) return RunNumeric(node.numeric, out);
  // An element-wise built-in of a number variable (abs(y)), once its row is known.
  if (node.kind == NodeKind::kCall && node.numberFunction != nullptr && node.builtin >= 0 && node.kids.size() == 1) {
    const TScriptNode& kid = *node.kids[0];
    if (kid.kind == NodeKind::kName && kid.op != 1 && kid.numeric.empty()) {
      const TVariable* v = LookUp(kid);
      if (v == nullptr || v->mType != kNumber) return false;
      out = node.numberFunction(v->mNumber, 0.0f);
      return true;
    }
  }
  return TryNumberTree(node, out);
}

bool TScriptInterpreter::TryNumberTree(const TScriptNode& node, float& out) {
  switch (node.kind) {
    case NodeKind::kNumberLiteral:
      out = node.number;
      return true;
    case NodeKind::kName: {
      // The value of a coordinate name depends on the shape of the target, so it is left to
      // EvaluateName.
      if (node.op == 1) return false;
      const TVariable* v = LookUp(node);
      if (v == nullptr || v->mType != kNumber) return false;
      out = v->mNumber;
      return true;
    }
    case NodeKind::kBinary: {
      float a = 0;
      float b = 0;
      if (!TryNumber(*node.kids[0], a) || !TryNumber(*node.kids[1], b)) return false;
      switch (node.op) {
        case '+': out = a + b; return true;
        case '-': out = a - b; return true;
        case '*': out = a * b; return true;
        case '/': out = a / b; return true;
        case '%':
          mPos = node.pos;
          out = NumberRemainder(a, b);
          return true;
        default: return false;
      }
    }
    case NodeKind::kCompare: {
      float a = 0;
      float b = 0;
      if (!TryNumber(*node.kids[0], a) || !TryNumber(*node.kids[1], b)) return false;
      // A comparison yields 1 or 0 as a float. If an operand is NaN, the result is 0 for every
      // operator but "not equal", which gives 1.
      switch (node.op) {
        case kOpLess: out = a < b; return true;
        case kOpLessEqual: out = a <= b; return true;
        case kOpGreater: out = a > b; return true;
        case kOpGreaterEqual: out = a >= b; return true;
        case kOpEqual: out = a == b; return true;
        case kOpNotEqual: out = a != b; return true;
        default: return false;
      }
    }
    case NodeKind::kUnary: {
      float a = 0;
      if (node.op != '-' || !TryNumber(*node.kids[0], a)) return false;
      out = -a;
      return true;
    }
    case NodeKind::kCall: {
      // An element-wise built-in of one number: the value its handler would set.
      float a = 0;
      // BuiltinRow has to be asked before numberFunction is read, because the first visit of a
      // call site fills that field there.
      if (node.kids.size() != 1 || BuiltinRow(node) < 0 || node.numberFunction == nullptr) return false;
      // A plain number variable as the argument (abs(y)) is read here, without a call.
      if (const TScriptNode& kid = *node.kids[0]; kid.kind == NodeKind::kName && kid.op != 1 && kid.numeric.empty()) {
        const TVariable* v = LookUp(kid);
        if (v == nullptr || v->mType != kNumber) return false;
        a = v->mNumber;
      } else if (!TryNumber(kid, a)) {
        return false;
      }
      out = node.numberFunction(a, 0.0f);
      return true;
    }
    default:
      return false;
  }
}

// A negative row means that the name is no built-in. EvaluateCall looks among the script's own
// functions only in that case, so a built-in hides a script function of the same name.
int TScriptInterpreter::BuiltinRow(const TScriptNode& node) {
  // The table of built-ins is fixed once the program runs: each call site looks its name up once.
  if (node.builtin == kBuiltinNotLookedUp) {
    node.builtin = internal_func(node.name);
    if (node.builtin >= 0) node.numberFunction = OneArgumentNumberFunction(std::size_t(node.builtin));
  }
  return node.builtin;
}

// Kept out of Execute and Evaluate, which recurse: their frames then hold no scratch values.
bool TScriptInterpreter::EvaluateAndDrop(const TScriptNode& node) {
  // Plain number statements (x = <numbers>, i++) need no scratch value.
  if (node.kind == NodeKind::kAssign && node.op == '=') {
    TVariable* v = LookUp(node);
    float x = 0;
    if (v != nullptr && v->mType == kNumber) {
      // The target shape of a number (SetTargetShape's row for it).
      mImageWidth = 1;
      mImageHeight = mImageDepth = 0;
      mVariableIsComplex = false;
      if (TryNumber(*node.kids[0], x)) {
        v->mNumber = x;
        // Releasing a value that holds nothing changes nothing: most statements skip the call.
        if (mReturnValue.HoldsPayload()) mReturnValue.DeAllocate();
        // True tells ExecuteFor that the statement took next to no time, which lets the loop read
        // the clock less often.
        return true;
      }
    }
  } else if (node.kind == NodeKind::kPostIncrement || node.kind == NodeKind::kPreIncrement) {
    if (TVariable* v = LookUp(node)) {
      v->Increment(node.op == kOpIncrement ? 1.0f : -1.0f);
      return true;
    }
  }
  EvaluateIntoScratch(node);
  return false;
}

void TScriptInterpreter::EvaluateIntoScratch(const TScriptNode& node) {
  TVariable scratch;
  Evaluate(node, scratch);
}

bool TScriptInterpreter::EvaluateCondition(const TScriptNode& node) {
  float x = 0;
  // Truncated toward zero and tested against 0: true from a magnitude of 1 on (infinities too),
  // never for NaN.
  if (!node.numeric.empty() ? RunNumeric(node.numeric, x) : TryNumber(node, x)) return std::fabs(x) >= 1.0f;
  return EvaluateValueCondition(node);
}

bool TScriptInterpreter::EvaluateValueCondition(const TScriptNode& node) {
  TVariable condition;
  Evaluate(node, condition);
  return condition.IsTrue();
}

void TScriptInterpreter::ExecuteReturn(const TScriptNode& node) {
  TVariable value;
  if (!node.kids.empty()) Evaluate(*node.kids[0], value);
  // The old return value is dropped only after the expression has been evaluated, since calls
  // inside the expression write the same slot.
  mReturnValue.DeAllocate();
  if (value.mTemporary) {
    assign_var(&mReturnValue, value);
  } else {
    mReturnValue = value;
  }
  // Set last, because Execute skips statements while the flag is up, and a function called in the
  // expression clears it again when its frame ends.
  mReturning = true;
}

void TScriptInterpreter::EvaluateBinary(const TScriptNode& node, TVariable& result) {
  CheckStack(false);
  // The whole subtree is tried as numbers first. If that fails, the operands are evaluated one by
  // one and each tries its own part again, so in a mixed expression the purely numeric parts still
  // take the short way.
  if (float x = 0; TryNumber(node, x)) {
    result.SetNumber(x);
    return;
  }
  // The left operand goes straight into result and the operators below work on it in place, which
  // spares a further copy of an image.
  Evaluate(*node.kids[0], result);
  TVariable right;
  Evaluate(*node.kids[1], right);
  mPos = node.pos;
  switch (node.op) {
    case '+': result += right; break;
    case '-': result -= right; break;
    case '*': result *= right; break;
    case '/': result /= right; break;
    case '%': result %= right; break;
    default: break;
  }
}

void TScriptInterpreter::EvaluateComparison(const TScriptNode& node, TVariable& result) {
  CheckStack(false);
  if (float x = 0; node.kind == NodeKind::kCompare && TryNumber(node, x)) {
    result.SetNumber(x);
    return;
  }
  // Both sides are evaluated before the operator is applied, for logic as well: there is no short
  // circuit, so a call or an increment on the right happens whatever the left side gives.
  TVariable left;
  Evaluate(*node.kids[0], left);
  TVariable right;
  Evaluate(*node.kids[1], right);
  mPos = node.pos;
  if (node.kind == NodeKind::kCompare)
    CompareValues(node.op, left, right, result);
  else
    LogicValues(node.op, left, right, result);
  // CallFunction links a by-reference parameter to the variable whose name the argument carries,
  // unless that name is "arg". Giving the result this name keeps a comparison from being linked to
  // a variable.
  static const std::string kUnnamed = "arg";
  result.mName = kUnnamed;
}

// Condition and both branches are evaluated before the choice, because an image condition may take
// elements from each branch. Side effects of the branch that is not chosen therefore happen too,
// even for a plain number condition.
void TScriptInterpreter::EvaluateSelection(const TScriptNode& node, TVariable& result) {
  CheckStack(false);
  TVariable condition;
  Evaluate(*node.kids[0], condition);
  TVariable a;
  Evaluate(*node.kids[1], a);
  TVariable b;
  Evaluate(*node.kids[2], b);
  mPos = node.pos;
  Select(condition, a, b, result, node.kind == NodeKind::kTert);
}

// True means that the thrown text belongs to the loop: "break" sets stop, while "continue" leaves
// it as the caller initialised it, false. On false the caller has to throw the exception on, or
// real errors would be swallowed by the loop.
bool TScriptInterpreter::LoopSignal(const TScriptThrown& thrown, bool& stop) {
  if (SameTextIgnoringCase(thrown.text, "break")) {
    stop = true;
    return true;
  }
  return SameTextIgnoringCase(thrown.text, "continue");
}

void TScriptInterpreter::ExecuteFor(const TScriptNode& node) {
  const TScriptNode& init = *node.kids[0];
  const TScriptNode& condition = *node.kids[1];
  const TScriptNode& increment = *node.kids[2];
  const TScriptNode& body = *node.kids[3];
  Poll();
  {
    TVariable scratch;
    if (init.kind == NodeKind::kDeclaration)
      Declare(init, false);
    else
      Evaluate(init, scratch);
  }
  const bool counting = increment.kind == NodeKind::kPostIncrement || increment.kind == NodeKind::kPreIncrement;
  // Read only when counting is true; for any other form of increment the value is not used.
  const float step = increment.op == kOpIncrement ? 1.0f : -1.0f;
  // An iteration whose condition, body and step were all plain number statements takes
  // nanoseconds: after one, the clock is read only every 16th time (a stop is still seen at once).
  bool quick = false;
  unsigned quickIterations = 0;
  while (true) {
    // While iterations stay quick the counter goes up and the clock is read at 16, 32, 48 and so
    // on. After an iteration that was not quick, Poll runs before the next one and the counter
    // stands still.
    if (quick && (++quickIterations & 15) != 0) {
      if (mStop.stop_requested()) [[unlikely]]
        StopIfAsked();
    } else {
      Poll();
    }
    quick = false;
    mPos = node.pos;
    // An empty condition, as in for (;;), never ends the loop and counts as a number condition, so
    // it does not stand in the way of quick iterations.
    bool numberCondition = condition.kind == NodeKind::kEmpty;
    if (condition.kind != NodeKind::kEmpty) {
      // A condition on numbers (i < n) is tested here, anything else through EvaluateCondition.
      if (float x = 0; !condition.numeric.empty() && RunNumeric(condition.numeric, x)) {
        // The comparison is negated so that NaN ends the loop. A value such as 0.5 ends it as
        // well, since it truncates to 0.
        if (!(std::fabs(x) >= 1.0f)) return;
        numberCondition = true;
      } else if (!EvaluateCondition(condition)) {
        return;
      }
    }
    bool stop = false, numberBody = false;
    try {
      // A body of one expression statement is run here: the poll above serves it.
      if (body.kind == NodeKind::kExpression) {
        mPos = body.pos;
        numberBody = EvaluateAndDrop(*body.kids[0]);
      } else {
        Execute(body);
      }
    } catch (const TScriptThrown& thrown) {
      // A continue ends up here and goes on to the step below, so the counter still advances. Any
      // text other than the two loop signals leaves the loop as an exception.
      if (!LoopSignal(thrown, stop)) throw;
    }
    // Break and return leave before the step, so after the loop the counter still has the value of
    // the last iteration.
    if (stop || mReturning) return;
    // i++ on a number variable here; other steps as statements.
    bool numberStep = true;
    // The counter is looked up in each round and not kept as a pointer, because the body may have
    // replaced or removed the variable. On a number it is stepped directly; anything else takes
    // the statement path.
    if (TVariable* v = counting ? LookUp(increment) : nullptr; v != nullptr && v->mType == kNumber)
      v->mNumber += step;
    else
      numberStep = EvaluateAndDrop(increment);
    quick = numberCondition && numberBody && numberStep;
  }
}

void TScriptInterpreter::ExecuteLoop(const TScriptNode& node) {
  const bool isDo = node.kind == NodeKind::kDo;
  // The two forms store their children in opposite order: do has the body first, while has the
  // condition first.
  const TScriptNode& condition = isDo ? *node.kids[1] : *node.kids[0];
  const TScriptNode& body = isDo ? *node.kids[0] : *node.kids[1];
  bool first = true;
  while (true) {
    Poll();
    mPos = node.pos;
    // A do loop leaves out the test in its first round only. A continue returns to this point as
    // well, so in both forms it is followed by the test.
    if (!(isDo && first) && !EvaluateCondition(condition)) return;
    first = false;
    bool stop = false;
    try {
      Execute(body);
    } catch (const TScriptThrown& thrown) {
      if (!LoopSignal(thrown, stop)) throw;
    }
    if (stop || mReturning) return;
  }
}

void TScriptInterpreter::ExecuteTry(const TScriptNode& node) {
  Poll();
  bool caught = false;
  const std::size_t locals = mLocals.size();
  // The catch block handles every exception of the try block (thrown texts, break and continue,
  // refused arguments, memory): the script language gives the block no access to its content.
  try {
    Execute(*node.kids[0]);
  } catch (const TScriptThrown&) {
    caught = true;
  } catch (const std::exception&) {
    caught = true;
  }
  (void)locals;
  // Runs after the handlers have ended, so an exception from the catch block goes outwards and not
  // back into it. Locals that the try block declared before it failed stay in mLocals until the
  // enclosing function's frame ends.
  if (caught) Execute(*node.kids[1]);
}

// Creates each declared variable first and evaluates its initial value afterwards. A declaration
// without one leaves the new variable as its constructor made it.
void TScriptInterpreter::Declare(const TScriptNode& node, bool global) {
  const auto type = static_cast<tokens>(node.op);
  for (const auto& d : node.kids) {
    mPos = d->pos;
    TVariable* v = nullptr;
    if (!global) {
      // A declaration that runs again (in a loop) renews its variable instead of piling up.
      const std::size_t base = mFrames.empty() ? 0 : mFrames.back();
      for (std::size_t i = mLocals.size(); i-- > base;) {
        if (mLocalOrigins[i] == d.get() && mLocals[i] && mLocals[i]->mName == d->name) {
          mLocals[i] = std::make_unique<TVariable>(d->name, type);
          v = mLocals[i].get();
          // The old object has just been destroyed in its slot, so cached pointers to it must be
          // dropped even though the name and the position are unchanged.
          ++mBindingEpoch;
          break;
        }
      }
      if (v == nullptr) {
        v = &local_push(std::make_unique<TVariable>(d->name, type));
        // local_push stored null here; the node now marks the variable as this declaration's,
        // which is what the search above recognises in the next round of a loop.
        mLocalOrigins.back() = d.get();
      }
    } else {
      if (mGlobals.size() >= kMaxGlobalVariables) ScriptExecutionError("Too many global variables");
      mGlobals.push_back(std::make_unique<TVariable>(d->name, type));
      v = mGlobals.back().get();
      ++mBindingEpoch;
    }
    if (d->kids.empty()) continue;
    if (type == kNumber || type == kComplexNumber) {
      mImageWidth = 1;
      mVariableIsComplex = type == kComplexNumber;
    }
    TVariable value;
    // The variable is already in place at this point, so a local's own name inside its initial
    // value means the new variable and not an outer one of the same name.
    Evaluate(*d->kids[0], value);
    mPos = d->pos;
    if (d->op == '=') {
      const bool plain = !(type == kImage || type == kComplexImage || type == kImage3D ||
                           type == kComplexImage3D || type == kImageStack);
      if (value.mTemporary || global) {
        assign_var(v, value);
      } else if (plain) {
        *v = value;
      } else {
        *v = value;
        if ((type == kImage || type == kComplexImage) && !(value.IsImageType()))
          ScriptExecutionError(platform::FormatText(
              "Cannot assign a variable of type Image to %s which is not an image variable", value.mName.c_str()));
      }
    } else {
      // ":=": the variable shares the object; it owns it when nobody else does.
      if (!BindShared(*v, value))
        ScriptExecutionError(platform::FormatText(
            global ? "%s is not an image variable" : "%s is not an image or stack variable", d->name.c_str()));
    }
  }
}

void TScriptInterpreter::CallFunction(const TScriptFunction& f, const TScriptNode& call,
                                      TVariable& result) {
  CheckStack(true);
  if (call.kids.size() > kMaxCallArguments) {
    mPos = call.pos;
    SyntaxError(5);
  }
  // Arguments are evaluated in the caller's frame.
  std::vector<std::unique_ptr<TVariable>> args;
  args.reserve(call.kids.size());
  for (const auto& kid : call.kids) {
    auto v = std::make_unique<TVariable>();
    Evaluate(*kid, *v);
    args.push_back(std::move(v));
  }
  mPos = call.pos;
  // A function whose body is an error node skips the count check, so that Execute reports the
  // error in the body itself.
  if (f.body && f.body->kind != NodeKind::kError && args.size() != f.parameters.size()) SyntaxError(5);
  if (mFrames.size() >= kMaxActiveCalls) SyntaxError(10);
  const std::size_t base = mLocals.size();
  // The limits are tested before anything is pushed, so a refused call leaves the locals and the
  // frames as they were.
  if (base + args.size() > kMaxLocalVariables) SyntaxError(17);
  for (std::size_t i = 0; i < args.size() && i < f.parameters.size(); ++i) {
    TVariable& arg = *args[i];
    const TScriptParameter& p = f.parameters[i];
    // The argument still carries the name of the variable it was read from, so the link must be
    // made before the renaming below and before the arguments become locals. For f(x) with a
    // by-reference parameter p, the argument is linked to x and then named p; a later
    // find_var("p") follows the link and gives x.
    if (p.byReference && arg.mName != "arg") arg.mLink = find_var(arg.mName);
    arg.mName = p.name;
  }
  mFrames.push_back(base);
  // This guard's destructor runs on a normal end and on an exception alike. It removes the locals
  // above base together with their origins, drops the frame and clears the return flag so that the
  // caller's statements run on. The epoch rises because nodes of the body may have cached pointers
  // to the locals just destroyed.
  struct TFrame {
    TScriptInterpreter& self;
    std::size_t base;
    ~TFrame() {
      while (self.mLocals.size() > base) {
        self.mLocals.pop_back();
        self.mLocalOrigins.pop_back();
      }
      self.mFrames.pop_back();
      self.mReturning = false;
      ++self.mBindingEpoch;
    }
  } frame{*this, base};
  for (auto& arg : args) {
    mLocals.push_back(std::move(arg));
    mLocalOrigins.push_back(nullptr);
  }
  ++mBindingEpoch;
  // Evaluating the arguments may have left a value here; without this a function that has no
  // return statement would seem to return it.
  mReturnValue.DeAllocate();
  Execute(*f.body);
  TakeReturnValue(result);
}

// Takes the value over only when it is of a script type, otherwise result keeps what it had. A
// return slot that holds nothing afterwards also loses its type, so the next caller does not take
// the old type for a value.
void TScriptInterpreter::TakeReturnValue(TVariable& result) {
  if (IsScriptVariable(mReturnValue.mType)) {
    result.DeAllocate();
    assign_var(&result, mReturnValue);
  }
  if (!mReturnValue.HoldsPayload()) mReturnValue.mType = kNoToken;
}

// ---- expressions --------------------------------------------------------------------------

void TScriptInterpreter::Evaluate(const TScriptNode& node, TVariable& result) {
  switch (node.kind) {
    case NodeKind::kNumberLiteral:
      result.SetNumber(node.number);
      return;
    case NodeKind::kStringLiteral:
      result.SetString(node.name);
      return;
    // Leaves result untouched, so the caller sees whatever it passed in.
    case NodeKind::kEmpty:
      return;
    case NodeKind::kName:
      EvaluateName(node, result);
      return;
    case NodeKind::kBinary:
      EvaluateBinary(node, result);
      return;
    case NodeKind::kCompare:
    case NodeKind::kLogic:
      EvaluateComparison(node, result);
      return;
    case NodeKind::kAssign:
      EvaluateAssign(node, result);
      return;
    case NodeKind::kCall:
      EvaluateCall(node, result);
      return;
    case NodeKind::kUnary:
      EvaluateUnary(node, result);
      return;
    case NodeKind::kPower:
      EvaluatePower(node, result);
      return;
    case NodeKind::kElement:
      EvaluateElement(node, result);
      return;
    case NodeKind::kMember:
      EvaluateMember(node, result);
      return;
    case NodeKind::kPreIncrement:
    case NodeKind::kPostIncrement: {
      mPos = node.pos;
      TVariable* v = LookUp(node);
      if (v == nullptr) return;
      const float old = v->mNumber;
      v->Increment(node.op == kOpIncrement ? 1.0f : -1.0f);
      // Only a number gives the expression a value; for other types the increment has been applied
      // but result stays as it was.
      if (v->mType != kNumber) return;
      // The prefix form gives the new value, the postfix form the old one.
      result.SetNumber(node.kind == NodeKind::kPreIncrement ? v->mNumber : old);
      return;
    }
    case NodeKind::kConditional:
    case NodeKind::kTert:
      EvaluateSelection(node, result);
      return;
    case NodeKind::kElementAssign:
      EvaluateElementAssign(node, result);
      return;
    case NodeKind::kBind:
      EvaluateBind(node, result);
      return;
    case NodeKind::kDeclaration:
      Declare(node, false);
      return;
    case NodeKind::kError:
      mPos = node.pos;
      if (node.op >= 0) SyntaxError(node.op);
      ScriptExecutionError(node.text);
    default:
      Execute(node);
      return;
  }
}

// Records the shape that coordinate names on the right side will get: an image 256 wide and 128
// high gives width 256, height 128 and depth 0. Everything is cleared first, so for a target
// without an image or volume no shape of an earlier statement remains and MakeCoordinateValue
// reports unknown dimensions.
void TScriptInterpreter::SetTargetShape(const TVariable& v) {
  mImageWidth = mImageHeight = mImageDepth = 0;
  mVariableIsComplex = false;
  if (v.IsImageType() && v.mImage != nullptr) {
    mImageWidth = static_cast<int>(v.mImage->mData->mWidth);
    mImageHeight = static_cast<int>(v.mImage->mData->mHeight);
    mVariableIsComplex = v.mType == kComplexImage;
  } else if (v.IsVolumeType() && v.mVolume != nullptr) {
    mImageWidth = static_cast<int>(v.mVolume->mWidth);
    mImageHeight = static_cast<int>(v.mVolume->mHeight);
    mImageDepth = static_cast<int>(v.mVolume->mDepth);
    mVariableIsComplex = v.mType == kComplexImage3D;
  } else if (v.mType == kNumber || v.mType == kComplexNumber) {
    mImageWidth = 1;
    mVariableIsComplex = v.mType == kComplexNumber;
  }
}

// Resolves a name that no variable has by looking for an image with that window tag. A hit becomes
// a new local that refers to the window's volume, stack or image itself and not to a copy, so
// writing to it changes what the window holds. The variable is marked as bound because the object
// is not its own. Null means that the name stays undefined.
TVariable* TScriptInterpreter::BindWindowTag(const std::string& name, bool forAssignment) {
  if (const auto& find = ScriptHooks().findImageWithWindowTag) {
    if (TImage* image = find(name)) {
      // Section and stack images are tested before the plain case, because such an image is a view
      // of a larger object and the variable has to refer to that object.
      if (auto* section = dynamic_cast<TSectionImage*>(image); section && section->Volume()) {
        TImage3D* volume = section->Volume();
        auto v = std::make_unique<TVariable>(name, kImage3D);
        v->mVolume = volume;
        v->mHasValue = true;
        v->mBound = true;
        v->mType = volume->mIsComplex ? kComplexImage3D : kImage3D;
        mVariableIsComplex = volume->mIsComplex;
        return &local_push(std::move(v));
      }
      if (auto* stackImage = dynamic_cast<TStackImage*>(image); stackImage && stackImage->Stack()) {
        // A stack window: the variable is bound to the whole stack.
        auto v = std::make_unique<TVariable>(name, kImageStack);
        // A stack that the constructor gave the new variable is freed before its pointer is
        // replaced; otherwise it would be lost.
        delete v->mStack;
        v->mStack = stackImage->Stack();
        v->mHasValue = true;
        v->mBound = true;
        return &local_push(std::move(v));
      }
      auto v = std::make_unique<TVariable>(name, kImage);
      v->mImage = image;
      v->mHasValue = true;
      v->mBound = true;
      v->mType = image->mIsComplex ? kComplexImage : kImage;
      mVariableIsComplex = image->mIsComplex;
      return &local_push(std::move(v));
    }
  }
  // Assigning to a free name made of "a" and up to three digits creates an empty image variable.
  // So a1 and a123 are accepted and a1234 is too long; a bare "a" also passes, since the loop
  // finds nothing to refuse. Reading such a name does not create it.
  if (!forAssignment || name.empty() || name[0] != 'a' || name.size() > 4) return nullptr;
  for (std::size_t i = 1; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return nullptr;
  }
  auto v = std::make_unique<TVariable>(name, kImage);
  v->mTemporary = true;
  v->mHasValue = false;
  return &local_push(std::move(v));
}

void TScriptInterpreter::EvaluateAssign(const TScriptNode& node, TVariable& result) {
  CheckStack(false);
  mPos = node.pos;
  TVariable* v = LookUp(node);
  if (v == nullptr) v = BindWindowTag(node.name, node.op == '=');
  if (v == nullptr) StopAt(node, platform::FormatText(" '%s' is not defined", node.name.c_str()));
  // The shape has to be recorded before the right side is evaluated, because coordinate names in
  // it are made to fit the target.
  SetTargetShape(*v);
  if (float x = 0; node.op == '=' && v->mType == kNumber && TryNumber(*node.kids[0], x)) {
    v->mNumber = x;
    mReturnValue.DeAllocate();
    result.DeAllocate();
    return;
  }
  Evaluate(*node.kids[0], result);
  mPos = node.pos;
  // The right side may have made or freed variables (a declaration, a call).
  v = LookUp(node);
  if (v == nullptr) StopAt(node, platform::FormatText(" '%s' is not defined", node.name.c_str()));
  switch (node.op) {
    case '=':
      *v = result;
      // An assignment yields no value: both result and the return slot are left empty, which also
      // frees the right side's image at once.
      result.DeAllocate();
      mReturnValue.DeAllocate();
      return;
    case kOpPlusAssign: *v += result; break;
    case kOpMinusAssign: *v -= result; break;
    case kOpTimesAssign: *v *= result; break;
    case kOpDivideAssign: *v /= result; break;
    default: break;
  }
  result.DeAllocate();
}

void TScriptInterpreter::EvaluateBind(const TScriptNode& node, TVariable& result) {
  mPos = node.pos;
  TVariable* v = find_var(node.name);
  if (v == nullptr) v = BindWindowTag(node.name, false);
  if (v == nullptr) StopAt(node, platform::FormatText(" '%s' is not defined", node.name.c_str()));
  SetTargetShape(*v);
  Evaluate(*node.kids[0], result);
  mPos = node.pos;
  // Evaluating the right side may have destroyed the variable found above, so the old pointer is
  // not used again.
  v = find_var(node.name);
  if (v == nullptr || !(v->IsImageType() || v->IsVolumeType() || v->mType == kImageStack))
    ScriptExecutionError(platform::FormatText("%s is not an image variable", node.name.c_str()));
  if (!BindShared(*v, result)) ScriptExecutionError("The function return value is not an image");
  result.DeAllocate();
  mReturnValue.DeAllocate();
}

void TScriptInterpreter::EvaluateName(const TScriptNode& node, TVariable& result) {
  mPos = node.pos;
  TVariable* v = LookUp(node);
  if (v == nullptr) {
    // On first use a coordinate name becomes a local, so it takes precedence over a window tag.
    // Later uses find that local, which is why the checks on its shape further down are needed.
    if (CoordinateName(node.name, result)) return;
    v = BindWindowTag(node.name, false);
    if (v == nullptr) StopAt(node, platform::FormatText(" '%s' is not defined", node.name.c_str()));
  }
  // Names of coordinates are marked by the parser (op 1).
  if (node.op == 1 && v->mType == kNumber &&
      (node.name == "iheight" || node.name == "iwidth" || node.name == "idepth" || node.name == "ipoints"))
    MakeCoordinateValue(node.name, *v);
  // A position value made for another shape (an image after a volume, or another size) is made
  // again for the present one.
  const bool staleImage = v->IsImageType() && v->mImage != nullptr &&
                          (mImageDepth > 1 || v->mImage->mData->mWidth != mImageWidth ||
                           v->mImage->mData->mHeight != mImageHeight);
  const bool staleVolume = v->IsVolumeType() && v->mVolume != nullptr &&
                           (mImageDepth <= 1 || v->mVolume->mData->mNx != mImageWidth ||
                            v->mVolume->mData->mNy != mImageHeight || v->mVolume->mData->mNz != mImageDepth);
  // Suppose icol was made while assigning to an image 256 wide and is used again for a target 512
  // wide: the widths differ, so its values are filled anew. Without this the right side would have
  // the size of the earlier target.
  if (node.op == 1 && IsCoordinateImageName(node.name) && (staleImage || staleVolume))
    MakeCoordinateValue(node.name, *v);
  switch (v->mType) {
    case kComplexNumber:
      result.SetComplex(v->mComplex);
      break;
    case kNumber:
      result.SetNumber(v->mNumber);
      break;
    case kString:
      result.SetString(v->mText);
      break;
    case kImage:
    case kComplexImage:
      // A variable without an image gives no value and raises no error here: result keeps both its
      // content and its name.
      if (v->mImage == nullptr) return;
      // The value is a copy, since operators work on result in place and would otherwise change
      // the variable.
      result.SetImage(new TImage(*v->mImage), kImage);
      break;
    case kImage3D:
    case kComplexImage3D:
      if (v->mVolume == nullptr) return;
      result.SetVolume(CopyOfVolume(*v->mVolume).release(), kImage3D);
      break;
    case kImageStack:
      if (v->mStack == nullptr) return;
      result.SetStack(CopyOfStack(*v->mStack).release());
      break;
    case kFile:
    case kMicroscope:
    case kSimulation: {
      // Files, microscopes and simulations are values too: a copy.
      if (!v->mFile && !v->mMicroscope && !v->mSimulation) return;
      TVariable copy(v);
      result.DeAllocate();
      assign_var(&result, copy);
      break;
    }
    default:
      break;
  }
  // The name travels with the value; CallFunction uses it to find the variable behind a
  // by-reference argument.
  result.mName = v->mName;
}

// Returns false for any other name, so EvaluateName can go on to window tags. For a known one it
// makes the value, keeps it as a local and gives a copy of it as the result.
bool TScriptInterpreter::CoordinateName(const std::string& name, TVariable& result) {
  static const char* const kNames[] = {"irow", "icol", "icolumn", "iplane", "iradius", "itheta",
                                       "iheight", "iwidth", "idepth", "ipoints"};
  bool known = false;
  for (const char* n : kNames) known = known || name == n;
  if (!known) return false;
  const bool isNumber = name == "iheight" || name == "iwidth" || name == "idepth" || name == "ipoints";
  auto v = std::make_unique<TVariable>(name, isNumber ? kNumber : kImage);
  MakeCoordinateValue(name, *v);
  // Pushed only after the value has been made: if the dimensions are unknown, the error leaves no
  // half-made local that later lookups would find.
  TVariable& local = local_push(std::move(v));
  if (isNumber) {
    result.SetNumber(local.mNumber);
  } else if (local.mVolume != nullptr) {
    result.SetVolume(CopyOfVolume(*local.mVolume).release(), kImage3D);
  } else {
    result.SetImage(new TImage(*local.mImage), kImage);
  }
  result.mName = name;
  return true;
}

namespace {

enum class Coordinate { kRow, kColumn, kPlane, kRadius, kTheta };

Coordinate CoordinateOf(const std::string& name) {
  if (name == "irow") return Coordinate::kRow;
  if (name == "iplane") return Coordinate::kPlane;
  if (name == "iradius") return Coordinate::kRadius;
  if (name == "itheta") return Coordinate::kTheta;
  return Coordinate::kColumn;  // icol, icolumn
}

// Row r of plane p (p and cz 0 for an image) of a position value w elements wide: the column,
// row, plane, distance from the centre (cx, cy, cz) or angle about it.
void FillCoordinateRow(float* q, long w, Coordinate kind, long r, long p, long cx, long cy, long cz) {
  // In an image 4 by 4 the centre is column 2, row 2. Row 0 of iradius then starts with sqrt(4 +
  // 4), about 2.83, and has 2 in column 2. The angle lies between -pi and pi, and at the centre
  // itself atan2(0, 0) gives 0.
  switch (kind) {
    case Coordinate::kRow: std::fill_n(q, w, static_cast<float>(r)); return;
    case Coordinate::kPlane: std::fill_n(q, w, static_cast<float>(p)); return;
    case Coordinate::kColumn:
      for (long c = 0; c < w; ++c) q[c] = static_cast<float>(c);
      return;
    case Coordinate::kRadius:
      for (long c = 0; c < w; ++c)
        q[c] = std::sqrt(static_cast<float>((c - cx) * (c - cx) + (r - cy) * (r - cy) + (p - cz) * (p - cz)));
      return;
    case Coordinate::kTheta:
      for (long c = 0; c < w; ++c) q[c] = std::atan2(static_cast<float>(r - cy), static_cast<float>(c - cx));
      return;
  }
}

}  // namespace

void TScriptInterpreter::MakeCoordinateValue(const std::string& name, TVariable& v) {
  const long w = mImageWidth;
  const long h = mImageHeight;
  const long d = mImageDepth;
  // Answered before the dimensions are checked, so it works for any target and gives 0 where there
  // is no depth.
  if (name == "idepth") {
    v.SetNumber(static_cast<float>(d));
    return;
  }
  if (w == 0 || h == 0) ScriptExecutionError("unknown image dimensions");
  if (name == "iwidth") return v.SetNumber(static_cast<float>(w));
  if (name == "iheight") return v.SetNumber(static_cast<float>(h));
  // A volume of 4 by 3 by 2 gives 24. For an image the depth is 0, which must stay out of the
  // product, so 4 by 3 gives 12.
  if (name == "ipoints") return v.SetNumber(static_cast<float>(d == 0 ? w * h : w * h * d));
  if (name == "iplane" && d <= 1) ScriptExecutionError("unknown image dimensions");
  const Coordinate kind = CoordinateOf(name);
  if (d > 1) {
    // A volume of the target's size, its rows one after another, plane by plane.
    auto volume = std::make_unique<TImage3D>(w, h, d);
    float* q = volume->mData->mData;
    // The index k counts rows through all planes: with h = 100, k = 250 is row 50 of plane 2. Each
    // pass writes just its own row and depends on nothing but k, so the blocks can be worked on in
    // any order.
    ForEachRowBlock(h * d, w, [&](long first, long last) {
      for (long k = first; k < last; ++k) FillCoordinateRow(q + w * k, w, kind, k % h, k / h, w / 2, h / 2, d / 2);
    });
    volume->mName = name == "icolumn" ? "icol" : name;
    volume->ResetData();
    v.SetVolume(volume.release(), kImage3D);
    return;
  }
  auto image = std::make_unique<TImage>(w, h);
  float* q = image->mData->mData;
  ForEachRowBlock(h, w, [&](long first, long last) {
    for (long r = first; r < last; ++r) FillCoordinateRow(q + w * r, w, kind, r, 0, w / 2, h / 2, 0);
  });
  image->SetName(name == "icolumn" ? "icol" : name);
  ImageChanged(*image);
  v.SetImage(image.release(), kImage);
  // The variable keeps this image for later uses of the name, so it must not be marked as a
  // temporary value.
  v.mTemporary = false;
}

void TScriptInterpreter::EvaluateUnary(const TScriptNode& node, TVariable& result) {
  CheckStack(false);
  Evaluate(*node.kids[0], result);
  mPos = node.pos;
  if (node.op == '-') {
    result.Negate();
  } else if (node.op == '!') {
    // The operator gives 0 for a true number and 1 for a false one. An image is compared for
    // equality with a default-constructed value, and the mask is built in a variable of its own
    // because result is one of the operands. Values of other types pass through unchanged.
    if (result.mType == kNumber || result.mType == kComplexNumber) {
      result.SetNumber(result.IsTrue() ? 0.0f : 1.0f);
    } else if (result.IsImageType() && result.mImage != nullptr) {
      TVariable zero;
      TVariable mask;
      CompareValues(kOpEqual, result, zero, mask);
      result.DeAllocate();
      assign_var(&result, mask);
    }
  }
}

void TScriptInterpreter::EvaluatePower(const TScriptNode& node, TVariable& result) {
  CheckStack(false);
  Evaluate(*node.kids[0], result);
  TVariable right;
  Evaluate(*node.kids[1], right);
  mPos = node.pos;
  const tokens l = result.mType;
  const tokens r = right.mType;
  if (l == kNumber) {
    if (r == kNumber) {
      // Computed in double and rounded to float once. A negative base with a fractional exponent
      // gives NaN, not a script error.
      result.mNumber = static_cast<float>(std::pow(static_cast<double>(result.mNumber), right.mNumber));
    } else if (r == kComplexNumber) {
      ScriptExecutionError("No match for Number ** ComplexNumber");
    } else if (r == kImage) {
      ScriptExecutionError("No Match for Number ** Image");
    }
  } else if (l == kComplexNumber) {
    if (r == kNumber) {
      // The power is taken in polar form: the radius is raised to p and the angle multiplied by p.
      // For i squared the radius is 1 and the angle pi / 2, so phi is pi and the result is -1,
      // apart from a small rounding error in the imaginary part.
      const float x = result.mComplex.re;
      const float y = result.mComplex.im;
      const float radius = std::sqrt(x * x + y * y);
      const float theta = std::atan2(y, x);
      const float p = right.mNumber;
      const float R = std::pow(radius, p);
      const float phi = theta * p;
      result.mComplex = {R * std::cos(phi), R * std::sin(phi)};
    } else if (r == kComplexNumber) {
      ScriptExecutionError("No match for ComplexNumber ** ComplexNumber");
    } else if (r == kImage) {
      ScriptExecutionError("No Match for ComplexNumber ** Image");
    }
  } else if (result.IsImageType() || result.IsVolumeType()) {
    if (r == kNumber) {
      if (result.mImage == nullptr) ScriptExecutionError("Image does not exist in the operation IMAGE ** Number");
      result.mImage->mData->pow(right.mNumber);
      result.mImage->mContrast = 1.0f;
      result.mImage->mBrightness = 0.5f;
      ImageChanged(*result.mImage);
    } else if (r == kComplexNumber) {
      ScriptExecutionError("No match for IMAGE ** ComplexNumber");
    } else if (right.IsImageType()) {
      ScriptExecutionError("No Match for Image ** Image");
    }
  }
}

// ---- element forms --------------------------------------------------------------------------

namespace {

struct TElementForm {
  bool pixel = false;
  numeric::Rect rect;  // rows top to bottom − 1, columns left to right − 1
};

// Indices beyond any image (NaN and infinities too) become one that every bounds check refuses.
long RoundedIndex(const TVariable& v) {
  const float x = v.ScalarValue();
  // The comparison is negated so that NaN, for which it is false, also takes this branch.
  if (!(std::fabs(x) < 1e9f)) return -1000000000L;
  return numeric::near(x);
}

}  // namespace

void TScriptInterpreter::EvaluateElement(const TScriptNode& node, TVariable& result) {
  mPos = node.pos;
  TVariable* v = find_var(node.name);
  // True when the name stands for a window's image, either bound just now or written as "a" and a
  // digit and bound to an image that has a window. It decides whether the ends of a four-index
  // range are included.
  bool windowTag = false;
  if (v == nullptr) {
    v = BindWindowTag(node.name, false);
    windowTag = v != nullptr;
  } else {
    windowTag = v->mBound && v->mImage != nullptr && v->mImage->GetWindow() != nullptr &&
                v->mTemporary == false && v->mLink == nullptr && v->mName.size() > 1 &&
                v->mName[0] == 'a' && std::isdigit(static_cast<unsigned char>(v->mName[1]));
  }
  if (v == nullptr) StopAt(node, platform::FormatText(" '%s' is not defined", node.name.c_str()));
  std::vector<long> index;
  for (const auto& kid : node.kids) {
    TVariable value;
    Evaluate(*kid, value);
    index.push_back(RoundedIndex(value));
  }
  mPos = node.pos;
  if (v->IsVolumeType() || v->mType == kImageStack) {
    ReadVolumeElement(node, *v, index, result);
    return;
  }
  if (!v->IsImageType()) StopAt(node, platform::FormatText("%s is not an image variable", node.name.c_str()));
  if (v->mImage == nullptr) return;
  const TArray& a = *v->mImage->mData;
  if (index.size() == 2) {
    const long r = index[0];
    const long c = index[1];
    if (r < 0 || c < 0 || r >= a.mHeight || c >= a.mWidth) ScriptExecutionError("Outside picture bounds");
    // Elements are stored row by row, and complex data holds real and imaginary parts in turn. In
    // an image 4 wide, row 2 and column 1 is element 9, whose real part lies at 9, or at 18 if the
    // data is complex. Only the real part is given.
    const long i = r * a.mWidth + c;
    result.SetNumber(a.mIsComplex ? a.mData[2 * i] : a.mData[i]);
    return;
  }
  if (index.size() != 4) SyntaxError(13);
  // RoundedIndex keeps each index within 1e9 and at most 1 is added, so the casts to 32 bits
  // cannot overflow.
  numeric::Rect rect;
  // With a colon the form is x1 : x2, y1 : y2, columns first, with both ends included and in
  // either order: [5:2, 0:3] covers columns 2 to 5 and rows 0 to 3.
  if (node.separators[0] == ':') {
    rect.left = static_cast<int32_t>(std::min(index[0], index[1]));
    rect.right = static_cast<int32_t>(std::max(index[0], index[1]) + 1);
    rect.top = static_cast<int32_t>(std::min(index[2], index[3]));
    rect.bottom = static_cast<int32_t>(std::max(index[2], index[3]) + 1);
  } else {
    // With commas the order is top, left, bottom, right and the ends are exclusive: [0, 0, 4, 4]
    // covers rows and columns 0 to 3. For a window tag the ends are included, so the same form
    // covers 0 to 4.
    rect.top = static_cast<int32_t>(index[0]);
    rect.left = static_cast<int32_t>(index[1]);
    rect.bottom = static_cast<int32_t>(index[2] + (windowTag ? 1 : 0));
    rect.right = static_cast<int32_t>(index[3] + (windowTag ? 1 : 0));
  }
  if (rect.left < 0 || rect.top < 0 || rect.right > a.mWidth || rect.bottom > a.mHeight ||
      rect.right <= rect.left || rect.bottom <= rect.top)
    ScriptExecutionError("Outside picture bounds");
  result.SetImage(new TImage(*v->mImage, &rect), kImage);
}

void TScriptInterpreter::EvaluateElementAssign(const TScriptNode& node, TVariable& result) {
  mPos = node.pos;
  TVariable* v = find_var(node.name);
  if (v == nullptr) v = BindWindowTag(node.name, false);
  if (v == nullptr) StopAt(node, platform::FormatText(" '%s' is not defined", node.name.c_str()));
  if (v->mType == kImageStack) StopAt(node, "Cannot assign a sub-volume of an imagestack");
  if (!v->IsImageType() && !v->IsVolumeType())
    StopAt(node, platform::FormatText("%s is not an image variable", node.name.c_str()));
  // The last child is the value to store; the children before it are the indices.
  const std::size_t count = node.kids.size() - 1;
  std::vector<long> index;
  for (std::size_t k = 0; k < count; ++k) {
    TVariable value;
    Evaluate(*node.kids[k], value);
    index.push_back(RoundedIndex(value));
  }
  // Set only after the indices, whose evaluation can change the shape. It is the shape of the
  // whole target and not of the selected part, so a coordinate name on the right side has the full
  // size of the image.
  SetTargetShape(*v);
  Evaluate(*node.kids.back(), result);
  mPos = node.pos;
  v = find_var(node.name);
  if (v != nullptr && v->IsVolumeType()) {
    AssignVolumeElement(node, index, *v, result);
    return;
  }
  // The variable may have gone while the right side was evaluated, or it may hold no image; the
  // value is then dropped without an error.
  if (v == nullptr || v->mImage == nullptr) {
    result.DeAllocate();
    return;
  }
  TImage& image = *v->mImage;
  TArray& a = *image.mData;
  if (count == 2) {
    if (result.mType == kNumber) {
      const long r = index[0];
      const long c = index[1];
      if (r < 0 || c < 0 || r >= a.mHeight || c >= a.mWidth) ScriptExecutionError("Outside picture bounds");
      const long i = r * a.mWidth + c;
      // In a complex image just the real part of the element is replaced; its imaginary part keeps
      // its value.
      a.mData[a.mIsComplex ? 2 * i : i] = result.mNumber;
      ImageChanged(image);
    }
    result.DeAllocate();
    return;
  }
  if (count != 4) SyntaxError(13);
  long top, left, bottom, right;
  if (node.separators[0] == ':') {
    left = std::min(index[0], index[1]);
    right = std::max(index[0], index[1]) + 1;
    top = std::min(index[2], index[3]);
    bottom = std::max(index[2], index[3]) + 1;
  } else {
    top = index[0];
    left = index[1];
    bottom = index[2];
    right = index[3];
  }
  const auto inBounds = [&] {
    // A range with right equal to left or bottom equal to top passes here, although the read form
    // refuses it; storing a number into such a range writes nothing.
    if (left < 0 || top < 0 || right > a.mWidth || bottom > a.mHeight || right < left || bottom < top)
      ScriptExecutionError("Outside picture bounds");
  };
  if (result.IsImageType() && result.mImage != nullptr) {
    inBounds();
    const TArray& b = *result.mImage->mData;
    if (b.mWidth != right - left || b.mHeight != bottom - top)
      ScriptExecutionError("Image sub-expressions are of different sizes");
    if (b.mIsComplex != a.mIsComplex) ScriptExecutionError("Images are of different types");
    // The number of floats per element, so that the innermost loop carries the imaginary part
    // along for complex data. Both sides have been checked to be of the same kind, which is why
    // one count serves for both.
    const long per = a.ValuesPerElement();
    for (long r = top; r < bottom; ++r) {
      for (long c = left; c < right; ++c) {
        for (long k = 0; k < per; ++k)
          a.mData[(r * a.mWidth + c) * per + k] = b.mData[((r - top) * b.mWidth + (c - left)) * per + k];
      }
    }
  } else if (result.mType == kNumber || result.mType == kComplexNumber) {
    inBounds();
    // A real number stored into a range gets the imaginary part 0, so in a complex image the
    // range's imaginary parts are cleared. In a real image the imaginary part of a complex number
    // is dropped.
    const Cmplx value = result.mType == kNumber ? Cmplx{result.mNumber, 0} : result.mComplex;
    for (long r = top; r < bottom; ++r) {
      for (long c = left; c < right; ++c) {
        const long i = r * a.mWidth + c;
        if (a.mIsComplex) {
          a.mData[2 * i] = value.re;
          a.mData[2 * i + 1] = value.im;
        } else {
          a.mData[i] = value.re;
        }
      }
    }
  } else {
    result.DeAllocate();
    return;
  }
  ImageChanged(image);
  result.DeAllocate();
}

// ---- volumes and stacks ------------------------------------------------------------------------

bool TScriptInterpreter::BindShared(TVariable& target, TVariable& value) {
  if (value.IsImageType() && value.mImage != nullptr) {
    // Has to be asked while value still holds the image, because the next line takes it away. It
    // is written to the target only after SetImage has replaced the target's content.
    const bool shared = value.mBound || value.mImage->GetWindow() != nullptr;
    target.SetImage(value.ReleaseImage(), value.mType);
    target.mBound = shared;
    return true;
  }
  if (value.IsVolumeType() && value.mVolume != nullptr) {
    const bool shared = value.mBound || VolumeShown(*value.mVolume);
    TImage3D* volume = value.mVolume;
    // The pointer is taken out of value without freeing the volume; otherwise value would still
    // hold the object that the target now refers to.
    value.mVolume = nullptr;
    value.mHasValue = false;
    target.SetVolume(volume, value.mType);
    target.mBound = shared;
    return true;
  }
  if (value.mType == kImageStack && value.mStack != nullptr) {
    const bool shared = value.mBound;
    TImageStack* stack = value.mStack;
    value.mStack = nullptr;
    value.mHasValue = false;
    target.SetStack(stack);
    target.mBound = shared;
    return true;
  }
  // Also reached by a value of the right type that holds no object; the callers turn it into a
  // script error.
  return false;
}

namespace {

// The box of a six-index element form: v[top, left, front, bottom, right, back] (ends
// exclusive), or with ":" as the first separator v[x1 : x2, y1 : y2, z1 : z2] (inclusive).
Volume ElementBox(const TScriptNode& node, const std::vector<long>& index) {
  Volume box;
  if (!node.separators.empty() && node.separators[0] == ':') {
    SetVolume(&box, std::min(index[0], index[1]), std::min(index[2], index[3]), std::min(index[4], index[5]),
              std::max(index[0], index[1]) + 1, std::max(index[2], index[3]) + 1,
              std::max(index[4], index[5]) + 1);
  } else {
    // The index list gives rows before columns while the box wants x first, hence the changed
    // order. The form v[1, 2, 0, 5, 6, 3] covers rows 1 to 4, columns 2 to 5 and planes 0 to 2.
    SetVolume(&box, index[1], index[0], index[2], index[4], index[3], index[5]);
  }
  return box;
}

// The ends are exclusive, so x1 may equal nx. Empty and reversed boxes are refused along with
// those that reach outside.
bool BoxInside(const Volume& box, long nx, long ny, long nz) {
  return box.x0 >= 0 && box.y0 >= 0 && box.z0 >= 0 && box.x1 <= nx && box.y1 <= ny && box.z1 <= nz &&
         box.x1 > box.x0 && box.y1 > box.y0 && box.z1 > box.z0;
}

}  // namespace

void TScriptInterpreter::ReadVolumeElement(const TScriptNode& node, TVariable& v,
                                           const std::vector<long>& index, TVariable& result) {
  if (index.size() != 3 && index.size() != 6) SyntaxError(13);
  if (v.mType == kImageStack) {
    // A stack can be read only as a six-index part, so the single-element form ends in a syntax
    // error.
    if (index.size() != 6) SyntaxError(13);
    if (v.mStack == nullptr) return;
    const Volume box = ElementBox(node, index);
    // Extract gets inclusive ends, hence the three subtractions, and takes the x and y ranges
    // before the z range. The box is not checked beforehand: a null result is what stands for one
    // outside the stack.
    auto part = v.mStack->Extract(box.x0, box.y0, box.x1 - 1, box.y1 - 1, box.z0, box.z1 - 1, v.mName);
    if (part == nullptr) ScriptExecutionError("Outside picture bounds");
    result.SetStack(part.release());
    return;
  }
  if (v.mVolume == nullptr) return;
  const TImage3D& volume = *v.mVolume;
  const TArray3D& a = *volume.mData;
  if (index.size() == 3) {
    const long r = index[0], c = index[1], p = index[2];
    if (r < 0 || c < 0 || p < 0 || r >= a.mNy || c >= a.mNx || p >= a.mNz)
      ScriptExecutionError("Outside picture bounds");
    // Columns run fastest, then rows, then planes. With 10 columns and 5 rows, row 2, column 3 of
    // plane 1 is element 3 + 10 * (2 + 5) = 73.
    const long i = c + a.mNx * (r + a.mNy * p);
    result.SetNumber(a.mIsComplex ? a.mData[2 * i] : a.mData[i]);
    return;
  }
  Volume box = ElementBox(node, index);
  if (!BoxInside(box, a.mNx, a.mNy, a.mNz)) ScriptExecutionError("Outside picture bounds");
  auto part = std::make_unique<TImage3D>(volume, &box);
  part->mName = volume.mName;
  result.SetVolume(part.release(), kImage3D);
}

void TScriptInterpreter::AssignVolumeElement(const TScriptNode& node, const std::vector<long>& index,
                                             TVariable& v, TVariable& result) {
  const std::size_t count = index.size();
  if (v.mVolume == nullptr) {
    result.DeAllocate();
    return;
  }
  TImage3D& volume = *v.mVolume;
  TArray3D& a = *volume.mData;
  const long per = a.mIsComplex ? 2 : 1;
  if (count == 3) {
    if (result.mType == kNumber) {
      const long r = index[0], c = index[1], p = index[2];
      if (r < 0 || c < 0 || p < 0 || r >= a.mNy || c >= a.mNx || p >= a.mNz)
        ScriptExecutionError("Outside picture bounds");
      // As with images, a single element of a complex volume gets a new real part and keeps its
      // imaginary part.
      a.mData[(c + a.mNx * (r + a.mNy * p)) * per] = result.mNumber;
      VolumeChanged(volume);
    }
    result.DeAllocate();
    return;
  }
  if (count != 6) SyntaxError(13);
  const Volume box = ElementBox(node, index);
  // Gives the position of a voxel's first float; for complex data the imaginary part follows
  // directly after it.
  const auto at = [&](long x, long y, long z) { return (x + a.mNx * (y + a.mNy * z)) * per; };
  if (result.IsVolumeType() && result.mVolume != nullptr) {
    if (!BoxInside(box, a.mNx, a.mNy, a.mNz)) ScriptExecutionError("Outside picture bounds");
    const TArray3D& b = *result.mVolume->mData;
    if (b.mNx != box.x1 - box.x0 || b.mNy != box.y1 - box.y0 || b.mNz != box.z1 - box.z0)
      ScriptExecutionError("Image sub-expressions are of different sizes");
    if (b.mIsComplex != a.mIsComplex)
      ScriptExecutionError(std::string("Images are of different types: Left side = ") +
                           (a.mIsComplex ? "Complex" : "Real") + " ; Right side = " +
                           (b.mIsComplex ? "Complex" : "Real"));
    for (long z = box.z0; z < box.z1; ++z)
      for (long y = box.y0; y < box.y1; ++y)
        for (long x = box.x0; x < box.x1; ++x)
          for (long k = 0; k < per; ++k)
            a.mData[at(x, y, z) + k] =
                b.mData[((x - box.x0) + b.mNx * ((y - box.y0) + b.mNy * (z - box.z0))) * per + k];
  } else if (result.mType == kNumber || result.mType == kComplexNumber) {
    // Unlike a range of an image, an empty box is refused here, for numbers as well as for
    // volumes.
    if (!BoxInside(box, a.mNx, a.mNy, a.mNz)) ScriptExecutionError("Outside picture bounds");
    const Cmplx value = result.mType == kNumber ? Cmplx{result.mNumber, 0} : result.mComplex;
    for (long z = box.z0; z < box.z1; ++z)
      for (long y = box.y0; y < box.y1; ++y)
        for (long x = box.x0; x < box.x1; ++x) {
          a.mData[at(x, y, z)] = value.re;
          if (per == 2) a.mData[at(x, y, z) + 1] = value.im;
        }
  } else {
    result.DeAllocate();
    return;
  }
  VolumeChanged(volume);
  result.DeAllocate();
}

// ---- selection (?: and tert) ------------------------------------------------------------------

// Selection by a volume: voxel by voxel from numbers or volumes of the condition's size.
void TScriptInterpreter::SelectVoxels(const TVariable& condition, TVariable& a, TVariable& b,
                                      TVariable& result, bool tert) {
  if (condition.mVolume == nullptr) ScriptExecutionError("Trying to assign a NULL image");
  const TArray3D& c = *condition.mVolume->mData;
  bool complex = false;
  for (const TVariable* branch : {&a, &b}) {
    if (branch->mType == kComplexNumber) complex = true;
    if (branch->IsImageType())
      ScriptExecutionError("Image sub-expressions are of different sizes");
    if (!branch->IsVolumeType()) continue;
    if (branch->mVolume == nullptr)
      ScriptExecutionError(tert ? (branch == &a ? "Condition True yields a NULL image"
                                                : "Condition False yields a NULL image")
                                : (branch == &a ? "Condition TRUE is trying to assign a NULL image"
                                                : "Condition FALSE is trying to assign a NULL image"));
    const TArray3D& x = *branch->mVolume->mData;
    if (x.mNx != c.mNx || x.mNy != c.mNy || x.mNz != c.mNz)
      ScriptExecutionError("Image sub-expressions are of different sizes");
    // One complex branch is enough to make the whole result complex, whichever voxels are finally
    // chosen from it.
    complex = complex || x.mIsComplex;
  }
  // The copy of the condition supplies the size and the other properties of the result, while its
  // voxels are overwritten below. A complex condition therefore gives a complex result even if
  // both branches are real.
  auto out = CopyOfVolume(*condition.mVolume);
  if (complex && !out->mData->mIsComplex) out->mData->MakeComplex();
  TArray3D& o = *out->mData;
  const auto valueOf = [](const TVariable& v, long i) -> Cmplx {
    if (v.mType == kNumber) return {v.mNumber, 0};
    if (v.mType == kComplexNumber) return v.mComplex;
    if (v.IsVolumeType()) {
      const TArray3D& x = *v.mVolume->mData;
      return x.mIsComplex ? Cmplx{x.mData[2 * i], x.mData[2 * i + 1]} : Cmplx{x.mData[i], 0};
    }
    return {0, 0};
  };
  for (long i = 0; i < c.mCount; ++i) {
    // The real part of the condition decides, truncated toward zero: 0.7 selects b, while 1 and -1
    // select a. NaN selects a too, because it differs from 0.
    const float cv = c.mIsComplex ? c.mData[2 * i] : c.mData[i];
    const Cmplx value = valueOf(std::trunc(cv) != 0.0f ? a : b, i);
    if (o.mIsComplex) {
      o.mData[2 * i] = value.re;
      o.mData[2 * i + 1] = value.im;
    } else {
      o.mData[i] = value.re;
    }
  }
  VolumeChanged(*out);
  result.SetVolume(out.release(), kImage3D);
}

void TScriptInterpreter::Select(const TVariable& condition, TVariable& a, TVariable& b,
                                TVariable& result, bool tert) {
  if (condition.IsVolumeType()) {
    SelectVoxels(condition, a, b, result, tert);
    return;
  }
  // A condition that is neither an image nor a volume picks one branch as a whole, so the branches
  // may be of different types and sizes.
  if (!condition.IsImageType()) {
    TVariable& chosen = condition.IsTrue() ? a : b;
    if (chosen.IsImageType() && chosen.mImage == nullptr) {
      if (tert)
        ScriptExecutionError(&chosen == &a ? "Condition True yields a NULL image"
                                           : "Condition False yields a NULL image");
      ScriptExecutionError("Trying to assign a NULL image");
    }
    result.DeAllocate();
    assign_var(&result, chosen);
    return;
  }
  if (condition.mImage == nullptr) ScriptExecutionError("Trying to assign a NULL image");
  const TArray& c = *condition.mImage->mData;
  for (const TVariable* branch : {&a, &b}) {
    if (!branch->IsImageType()) continue;
    if (branch->mImage == nullptr) {
      if (tert)
        ScriptExecutionError(branch == &a ? "Condition True yields a NULL image"
                                          : "Condition False yields a NULL image");
      ScriptExecutionError(branch == &a ? "Condition TRUE is trying to assign a NULL image"
                                        : "Condition FALSE is trying to assign a NULL image");
    }
    const TArray& x = *branch->mImage->mData;
    if (x.mWidth != c.mWidth || x.mHeight != c.mHeight)
      ScriptExecutionError("Image sub-expressions are of different sizes");
  }
  const TVariable* firstImage = a.IsImageType() ? &a : (b.IsImageType() ? &b : nullptr);
  // For ?: the first branch that is an image decides alone whether the result is made complex, and
  // the numbers count only if neither branch is an image. The tert form, just below, looks at both
  // branches in any case.
  bool complex = firstImage != nullptr ? firstImage->mImage->mIsComplex
                                       : (a.mType == kComplexNumber || b.mType == kComplexNumber);
  if (tert) {
    complex = complex || a.mType == kComplexNumber || b.mType == kComplexNumber ||
              (a.IsImageType() && a.mImage->mIsComplex) || (b.IsImageType() && b.mImage->mIsComplex);
  }
  auto out = std::make_unique<TImage>(*condition.mImage);
  if (complex) MakeImageComplex(*out);
  TArray& o = *out->mData;
  const auto valueOf = [](const TVariable& v, long i) -> Cmplx {
    if (v.mType == kNumber) return {v.mNumber, 0};
    if (v.mType == kComplexNumber) return v.mComplex;
    if (v.IsImageType()) {
      const TArray& x = *v.mImage->mData;
      return x.mIsComplex ? Cmplx{x.mData[2 * i], x.mData[2 * i + 1]} : Cmplx{x.mData[i], 0};
    }
    return {0, 0};
  };
  const auto hasComplexPart = [](const TVariable& v) {
    return v.mType == kComplexNumber || (v.IsImageType() && v.mImage->mIsComplex);
  };
  // The reference c is to the condition's own data and not to the copy being written, so elements
  // stored in the result do not affect later tests.
  for (long i = 0; i < c.mCount; ++i) {
    const float cv = c.mIsComplex ? c.mData[2 * i] : c.mData[i];
    const bool isTrue = std::trunc(cv) != 0.0f;
    const TVariable& branch = isTrue ? a : b;
    const Cmplx value = valueOf(branch, i);
    if (o.mIsComplex) {
      o.mData[2 * i] = value.re;
      if (hasComplexPart(branch) || !out->mIsRealSpace) o.mData[2 * i + 1] = value.im;
    } else {
      o.mData[i] = value.re;
    }
  }
  ImageChanged(*out);
  result.SetImage(out.release(), complex ? kComplexImage : kImage);
}

// ---- calls ---------------------------------------------------------------------------------

// Nested calls keep a few lists each; values beyond these counts are simply freed.
constexpr std::size_t kKeptArgumentLists = 32;
constexpr std::size_t kKeptArgumentValues = 128;

TScriptInterpreter::TArgumentLists TScriptInterpreter::TakeArgumentLists() {
  // A kept set of lists comes back empty but with the memory it had grown to, so repeated calls of
  // built-ins seldom allocate.
  if (mKeptArgumentLists.empty()) return {};
  TArgumentLists lists = std::move(mKeptArgumentLists.back());
  mKeptArgumentLists.pop_back();
  return lists;
}

void TScriptInterpreter::KeepArgumentLists(TArgumentLists lists) {
  // The values go to their own store before the lists are cleared, since clearing would free them.
  for (auto& value : lists.owned)
    if (value) KeepArgumentValue(std::move(value));
  lists.owned.clear();
  lists.args.clear();
  lists.plain.clear();
  if (mKeptArgumentLists.size() < kKeptArgumentLists) mKeptArgumentLists.push_back(std::move(lists));
}

std::unique_ptr<TVariable> TScriptInterpreter::TakeArgumentValue() {
  if (mKeptArgumentValues.empty()) return std::make_unique<TVariable>();
  std::unique_ptr<TVariable> value = std::move(mKeptArgumentValues.back());
  mKeptArgumentValues.pop_back();
  return value;
}

void TScriptInterpreter::KeepArgumentValue(std::unique_ptr<TVariable> value) {
  // When the store is full the value is simply freed at the end of this function.
  if (mKeptArgumentValues.size() >= kKeptArgumentValues) return;
  // Released as the value's end would release it, and made new in the same place.
  TVariable* v = value.get();
  // The new object is built at the same address, so the unique_ptr stays its owner and no memory
  // is allocated. Between the two statements it points at a destroyed object, so nothing that can
  // throw or return should be put there.
  v->~TVariable();
  ::new (static_cast<void*>(v)) TVariable();
  mKeptArgumentValues.push_back(std::move(value));
}

void TScriptInterpreter::EvaluateCall(const TScriptNode& node, TVariable& result) {
  CheckStack(true);
  mPos = node.pos;
  const int index = BuiltinRow(node);
  if (index >= 0) {
    // Emptied before the handler runs, so that a value of an earlier call cannot pass for this
    // one's result.
    mReturnValue.DeAllocate();
    // An element-wise function of one number (abs(y) in a loop): its value, set as the call's
    // handler sets it, without the frame that evaluates arguments of every other kind.
    if (float x = 0; TryNumber(node, x)) {
      mReturnValue.SetNumber(x);
      TakeReturnValue(result);
      return;
    }
    // The frame lives until the end of this block, so the arguments still exist while the result
    // is taken over and go back to the store after that.
    TBuiltinCall call(*this, node);
    const bool produced = RunBuiltin(BuiltinFunctions()[static_cast<std::size_t>(index)], call);
    mPos = node.pos;
    // A single built-in may run for a long time, so events and stop requests are served as soon as
    // it is done.
    Poll();
    if (produced) TakeReturnValue(result);
    return;
  }
  // A call that the parser marked as a keyword's can only be a built-in; the script's own
  // functions are not searched for it.
  if (node.keywordCall) StopAt(node, platform::FormatText(" '%s' is not a defined function", node.text.c_str()));
  const TScriptFunction* f = mProgram.FindFunction(node.name);
  if (f == nullptr) StopAt(node, platform::FormatText(" '%s' is not a defined function", node.text.c_str()));
  CallFunction(*f, node, result);
}

void TScriptInterpreter::EvaluateMember(const TScriptNode& node, TVariable& result) {
  mPos = node.pos;
  TVariable* v = find_var(node.name);
  // A variable whose type is not a script type does not count as a hit, so the name may still
  // refer to a window.
  if (v == nullptr || !IsScriptVariable(v->mType)) v = BindWindowTag(node.name, false);
  if (v == nullptr) StopAt(node, platform::FormatText(" '%s' is not defined", node.name.c_str()));
  if (node.op == 0) return;  // without an argument list nothing is called
  if (ClassNameOfType(v->mType) == nullptr) return;
  // Whether the variable holds the object that its type promises. Members are called only with an
  // object present; without one the script stops with the message for that type.
  bool hasObject = false;
  switch (v->mType) {
    case kComplexNumber: hasObject = v->mHasValue; break;
    case kImage:
    case kComplexImage: hasObject = v->mImage != nullptr; break;
    case kImage3D:
    case kComplexImage3D: hasObject = v->mVolume != nullptr; break;
    case kImageStack: hasObject = v->mStack != nullptr; break;
    case kFile: hasObject = v->mFile != nullptr; break;
    case kMicroscope: hasObject = v->mMicroscope != nullptr; break;
    case kSimulation: hasObject = v->mSimulation != nullptr; break;
    default: hasObject = true; break;
  }
  if (!hasObject) StopAt(node, platform::FormatText(MissingObjectMessage(v->mType), v->mName.c_str()));
  call_memberfunction(*this, node, *v, result);
  // A member may turn an image complex or real: the tag follows its data.
  if (v->IsImageType() && v->mImage != nullptr) v->mType = v->mImage->mData->mIsComplex ? kComplexImage : kImage;
}

}  // namespace qrvs::script
