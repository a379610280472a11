// The assembled table of built-ins, its lookup, the help built-in and the listings of help.
#include "script/BuiltinTable.h"

#include "app/UserMessages.h"
#include "script/ScriptErrors.h"
#include "script/ScriptMembers.h"
#include "script/ScriptRun.h"
#include "script/TBuiltinCall.h"
#include "script/TScriptInterpreter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace qrvs::script {
namespace {

// Returns false because help only prints and leaves nothing in the result slot. A topic that is
// empty or not a string counts as none, and DoScriptHelp then prints its syntax lines.
bool call_help(TBuiltinCall& call) {
  auto args = call.GetFunctionParameters(1);
  const bool hasTopic = !args.empty() && args[0]->mType == kString && !args[0]->mText.empty();
  call.Interpreter().DoScriptHelp(hasTopic ? args[0]->mText : std::string(), hasTopic);
  return false;
}

const TBuiltinFunction kTableBuiltins[] = {
    {"help", call_help, "Help()"},
};

// Built once, on the first call, and not resized afterwards: only handlers change, through
// InstallBuiltinHandler. So the names stay sorted for the binary search in internal_func, and row
// indices and references stay good.
std::vector<TBuiltinFunction>& MutableTable() {
  static std::vector<TBuiltinFunction> table = [] {
    const std::array families{
        TableBuiltins(),     LogBuiltins(),         DialogBuiltins(),     ImageBuiltins(),
        DisplayBuiltins(),   FindingBuiltins(),     ElementwiseBuiltins(), ComplexBuiltins(),
        RoundingBuiltins(),  StatisticsBuiltins(),  HistogramBuiltins(),  SpecialBuiltins(),
        CalibrationBuiltins(), GraphBuiltins(),     GeometryBuiltins(),   MatrixBuiltins(),
        FilterBuiltins(),    FourierBuiltins(),     SimulationBuiltins(), WaitingBuiltins(),
    };
    std::vector<TBuiltinFunction> rows;
    for (const auto& family : families) rows.insert(rows.end(), family.begin(), family.end());
    // Byte order; the two rows of one name (two call forms) keep the order their family gives.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TBuiltinFunction& a, const TBuiltinFunction& b) { return a.name < b.name; });
    return rows;
  }();
  return table;
}

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Set once the window layer has bound its handlers.
bool gWindowBuiltinsInstalled = false;

}  // namespace

std::span<const TBuiltinFunction> TableBuiltins() { return kTableBuiltins; }

const std::vector<TBuiltinFunction>& BuiltinFunctions() { return MutableTable(); }

int internal_func(std::string_view name) {
  const auto& table = BuiltinFunctions();
  // Names are lower-case letters and digits; longer ones than the table holds match nothing.
  if (name.empty() || name.size() > 40) return -1;
  const std::string lower = LowerCase(name);
  // The search stops at the first row not less than the key, so of two rows with one name it finds
  // the first. A missing name stops at a neighbour or at the end, hence the check after it.
  const auto at = std::lower_bound(table.begin(), table.end(), lower,
                                   [](const TBuiltinFunction& row, const std::string& key) { return row.name < key; });
  if (at == table.end() || at->name != lower) return -1;
  return static_cast<int>(at - table.begin());
}

void SetWindowBuiltinsInstalled() { gWindowBuiltinsInstalled = true; }

bool RunBuiltin(const TBuiltinFunction& row, TBuiltinCall& call) {
  // The handler is tested before the flag, so a bound window function runs even if
  // SetWindowBuiltinsInstalled has not been called.
  if (row.handler != nullptr) return row.handler(call);
  if (row.needsWindows && !gWindowBuiltinsInstalled) ThrowScriptText(std::string(row.name) + " needs the program's windows");
  ThrowScriptText("The function " + std::string(row.name) + " is not yet implemented");
}

bool InstallBuiltinHandler(std::string_view name, BuiltinHandler handler) {
  bool found = false;
  // There is no early exit, since a name may have two rows. The comparison is exact and does not
  // lower-case the name given.
  for (auto& row : MutableTable()) {
    if (row.name == name) {
      row.handler = handler;
      found = true;
    }
  }
  return found;
}

void TScriptInterpreter::DoScriptHelp(const std::string& rawTopic, bool hasTopic) {
  if (const auto& open = ScriptHooks().openLogWindow) open();
  if (!hasTopic) {
    Report("Syntax: help function\n");
    Report("\tUse of wild card is allowed as in  help func* or help * \n");
    return;
  }
  std::string topic = LowerCase(rawTopic.substr(0, 255));
  const std::size_t star = topic.find('*');
  const bool prefix = star != std::string::npos;
  // Whatever follows the star is dropped: fit*cone searches like fit*, and a lone star leaves an
  // empty topic, which lists every name.
  if (prefix) topic.resize(star);
  const auto& table = BuiltinFunctions();
  if (!prefix) {
    for (const auto& row : table) {
      // Only the first row of the name is reported, even when a second call form follows it.
      if (row.name == topic) {
        Report(std::string(row.help) + "\n");
        return;
      }
    }
  } else if (topic.empty()) {
    Report("------  Available function Names ---------\n\n");
    for (const auto& row : table) Report("\t" + std::string(row.name) + "\n");
    return;
  } else {
    const TBuiltinFunction* only = nullptr;
    int matches = 0;
    for (const auto& row : table) {
      if (row.name.substr(0, topic.size()) == topic) {
        Report(std::string(row.name) + "\n");
        only = &row;
        ++matches;
      }
    }
    // A single hit also gets its help text, while several give names alone; only is not null here
    // because matches is 1.
    if (matches == 1) Report(std::string(only->help) + "\n");
    if (matches > 0) return;
  }
  // Reached when no row matched, with or without a star: member functions are tried next, then the
  // word library, then the closing message.
  if (ReportMemberFunctionsOf(topic)) return;
  if (topic == "library") {
    Report("Available Library Functions:\n");
    for (const auto& row : table) Report("\t" + std::string(row.name) + "\n");
    return;
  }
  Report("No matching Function Names\n");
}

}  // namespace qrvs::script
