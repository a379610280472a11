// The simulation document from scripts: its calculations, its simulation and structure files.
#include "script/BuiltinTable.h"
#include "script/BuiltinFiles.h"
#include "script/TBuiltinCall.h"
#include "app/UserMessages.h"
#include "document/TQuorvalisDataObject.h"
#include "multislice/TSimulation.h"
#include "script/ScriptErrors.h"
#include "script/ScriptMembers.h"
#include "script/ScriptRun.h"
#include "script/TScriptSimulation.h"

#include <filesystem>
#include <strings.h>
#include <system_error>

namespace qrvs::script {
namespace {

// ---- The simulation document ------------------------------------------------------------------

// A new simulation value copied from the open document's simulation; no value without one.
bool CurrentSimulationResult(TBuiltinCall& call) {
  if (gCurrentSimulation == nullptr) return false;
  call.Result().SetSimulation(std::make_unique<TScriptSimulation>(*gCurrentSimulation));
  return true;
}

bool call_getcurrentsimulation(TBuiltinCall& call) {
  call.Result().DeAllocate();
  call.GetFunctionParameters(0);
  return CurrentSimulationResult(call);
}

// One step of the document's calculation as its menu item runs it; the number is 1 only when
// the step ran and succeeded (a failed step has shown its message and gives 0). The step's
// results, and those made from them, count as missing until it succeeds again.
bool RunCalculationStep(TBuiltinCall& call, std::uint32_t command, std::int16_t step) {
  call.Result().DeAllocate();
  call.GetFunctionParameters(0);
  if (gCurrentSimulation != nullptr)
    gCurrentSimulation->mCalculationState = calcstate::Cleared(gCurrentSimulation->mCalculationState, step);
  const auto& sink = ScriptHooks().handleApplicationCommand;
  const bool handled = sink && sink(command);
  const bool done = handled && gCurrentSimulation != nullptr && (gCurrentSimulation->mCalculationState & step) != 0;
  call.Result().SetNumber(done ? 1.0f : 0.0f);
  return true;
}

bool call_calculatepotential(TBuiltinCall& call) { return RunCalculationStep(call, MemberCode("clpp"), calcstate::kPotential); }
bool call_calculateexitwave(TBuiltinCall& call) { return RunCalculationStep(call, MemberCode("clxw"), calcstate::kExitWaves); }
bool call_calculateimage(TBuiltinCall& call) { return RunCalculationStep(call, MemberCode("clim"), calcstate::kImages); }

bool call_opensimulation(TBuiltinCall& call) {
  call.Result().DeAllocate();
  auto args = call.GetFunctionParameters(6);
  const auto& open = ScriptHooks().openSimulationFile;
  if (args.empty()) {
    if (open) open(nullptr);
  } else if (args.size() == 1) {
    if (args[0]->mType != kString || args[0]->mText.empty())
      ThrowScriptText("opensimulation must be called with nothing or a filename");
    bool hasFolder = false;
    const std::filesystem::path file = ScriptFileOfName(args[0]->mText.substr(0, 255), hasFolder);
    const std::string name = file.filename().string();
    const auto dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    const bool structure = strncasecmp(extension.c_str(), ".at", 3) == 0 || strncasecmp(extension.c_str(), ".lay", 4) == 0;
    if (!structure) ThrowScriptText("QuorvalisX only open structure files with extension '.at' and '.lay");
    // Later bare names are looked up beside the opened file.
    if (open && open(&file) && hasFolder) SetScriptWorkingFolder(file.parent_path());
  }
  return CurrentSimulationResult(call);
}


// ---- Rows whose handlers come later --------------------------------------------------------------

constexpr BuiltinHandler call_DisplayCrystalFile = nullptr;  // bound by the window layer

const TBuiltinFunction kSimulationRows[] = {
    {"calculateexitwave", call_calculateexitwave,
     "CalculateExitWave() Tells the Application to execute the 'Calculate Exit Wavefunction' command"},
    {"calculateimage", call_calculateimage,
     "CalculateImage() Tells the Application to execute the 'Calculate Image' command"},
    {"calculatepotential", call_calculatepotential,
     "CalculatePotential()  Tells the Application to execute the 'Calculate Potential' command"},
    {"displaycrystalfile", call_DisplayCrystalFile,
     "DisplayCrystalFile(String filename)", true},
    {"getcurrentsimulation", call_getcurrentsimulation,
     "GetCurrentSimulation()"},
    {"getsimulation", call_getcurrentsimulation,
     "GetCurrentSimulation()"},
    {"opensimulation", call_opensimulation,
     "OpenSimulation()"},
};

}  // namespace

std::span<const TBuiltinFunction> SimulationBuiltins() { return kSimulationRows; }

}  // namespace qrvs::script
