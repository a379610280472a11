#pragma once
// The table of built-in functions: every name a script may call, its handler and its help text,
// sorted by the bytes of the names. The rows come from one array per family of built-ins
// (Builtin<Family>.cpp). A row whose handler comes later answers "The function <name> is not yet
// implemented"; a row whose handler needs the program's windows answers "<name> needs the
// program's windows" until the window layer binds its handler (InstallBuiltinHandler).

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace qrvs::script {

class TBuiltinCall;

// Runs a call; true when it left a value in the result slot.
using BuiltinHandler = bool (*)(TBuiltinCall& call);

struct TBuiltinFunction {
  std::string_view name;
  BuiltinHandler handler;  // null: not yet implemented
  std::string_view help;
  // Set on rows whose handler lives with the windows.
  bool needsWindows = false;
};

// The whole table, in byte order of the names (two rows of one name keep their family order).
const std::vector<TBuiltinFunction>& BuiltinFunctions();
// The index of the first row of the name (any case); -1 when there is none.
int internal_func(std::string_view name);
// Runs the row's handler, or answers for a row without one.
bool RunBuiltin(const TBuiltinFunction& row, TBuiltinCall& call);
// Binds a handler to every row of the name; false when the table has no such row.
bool InstallBuiltinHandler(std::string_view name, BuiltinHandler handler);
// Called once the window layer has bound its handlers: rows that still have none are then
// simply not yet implemented.
void SetWindowBuiltinsInstalled();

// The families' rows.
std::span<const TBuiltinFunction> TableBuiltins();
std::span<const TBuiltinFunction> LogBuiltins();
std::span<const TBuiltinFunction> DialogBuiltins();
std::span<const TBuiltinFunction> ImageBuiltins();
std::span<const TBuiltinFunction> DisplayBuiltins();
std::span<const TBuiltinFunction> FindingBuiltins();
std::span<const TBuiltinFunction> ElementwiseBuiltins();
std::span<const TBuiltinFunction> ComplexBuiltins();
std::span<const TBuiltinFunction> RoundingBuiltins();
std::span<const TBuiltinFunction> StatisticsBuiltins();
std::span<const TBuiltinFunction> HistogramBuiltins();
std::span<const TBuiltinFunction> SpecialBuiltins();
std::span<const TBuiltinFunction> CalibrationBuiltins();
std::span<const TBuiltinFunction> GraphBuiltins();
std::span<const TBuiltinFunction> GeometryBuiltins();
std::span<const TBuiltinFunction> MatrixBuiltins();
std::span<const TBuiltinFunction> FilterBuiltins();
std::span<const TBuiltinFunction> FourierBuiltins();
std::span<const TBuiltinFunction> SimulationBuiltins();
std::span<const TBuiltinFunction> WaitingBuiltins();

}  // namespace qrvs::script
