/*
 * Shows reflection data in table windows and runs the commands that open them. A command id is
 * mapped to a tool, the tool's data is computed from the crystal and scattering factors that the
 * source callbacks supply, and the result is moved into a table. Tables format a cell's text on
 * request from the data they hold, but hand their labels to CTable, so labels must be rewritten
 * when rows move. The angle search first runs a dialog that edits the program-wide parameters,
 * then searches with them.
 */
#include "diffraction/ui/ReflectionTableWindows.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "app/FieldNumber.h"
#include "app/FileSaving.h"
#include "app/UserMessages.h"
#include "app/ui/Prompts.h"
#include "platform/ui/PlatformWindow.h"
#include "diffraction/TDPDataObject.h"
#include "diffraction/ui/TDPDialog.h"
#include "diffraction/ui/THKLCalculatorWindow.h"
#include "platform/FormatText.h"

namespace {

bool SaveTableText(const std::filesystem::path& file, const std::string& text) {
  return SaveWholeFile(file, text, "Failed to create the file");
}

}  // namespace

// ---- Angles between reflections -----------------------------------------------------------

TReciprocalAngleTable::TReciprocalAngleTable(TAngleTable table)
    : CTable(TAngleTable::kMaxReflections, TAngleTable::kMaxReflections, 4, 60, 16,
             "Angles Between Reflections"),
      mTable(std::move(table)) {
  // The grid has a fixed size of kMaxReflections both ways; rows and columns beyond the
  // reflections present stay without a label and show blank cells.
  for (std::size_t i = 0; i < mTable.reflections.size(); ++i) {
    const std::string label = ReflectionLabel(mTable.reflections[i]);
    SetRowLabel(static_cast<long>(i + 1), label);
    SetColLabel(static_cast<long>(i + 1), label);
  }
}

std::string TReciprocalAngleTable::CellText(const TableCellT& cell) const {
  const auto r = static_cast<std::size_t>(cell.row - 1), c = static_cast<std::size_t>(cell.column - 1);
  // Rows and columns count from 1, so row 0 becomes a huge unsigned index above and is caught by
  // the test for less than 1. The columns are checked against the number of rows because the table
  // is square.
  if (cell.row < 1 || cell.column < 1 || r >= mTable.cells.size() || c >= mTable.cells.size())
    return {};
  return mTable.cells[r][c];
}

bool TReciprocalAngleTable::SaveContent(const std::filesystem::path& file) {
  return SaveTableText(file, AngleTableText(mTable));
}

// ---- Reciprocal-space data ----------------------------------------------------------------

TReciprocalSpaceTable::TReciprocalSpaceTable(std::vector<TReciprocalSpaceRow> rows)
    : CTable(static_cast<long>(rows.size()), 4, 4, 60, 16, "Reciprocal Space Data"),
      mRows(std::move(rows)) {
  SetColLabel(1, "d[\u00C5]");
  SetColLabel(2, "g[1/\u00C5]");
  SetColLabel(3, "S.F.");
  SetColLabel(4, "Ex.[\u00C5]");
  // The rows are sorted before the labels are written, since a label belongs to a row position.
  SortReciprocalSpaceRows(mRows, mSortKey);
  WriteRowLabels();
}

// CTable keeps these labels while CellText reads mRows directly. After a sort without this call,
// the labels would name other reflections than the values beside them.
void TReciprocalSpaceTable::WriteRowLabels() {
  for (std::size_t i = 0; i < mRows.size(); ++i)
    SetRowLabel(static_cast<long>(i + 1), ReflectionLabel(mRows[i].hkl));
}

std::string TReciprocalSpaceTable::CellText(const TableCellT& cell) const {
  // The lower bound is tested before the cast, which would turn a negative row into a large
  // number.
  if (cell.row < 1 || static_cast<std::size_t>(cell.row) > mRows.size()) return {};
  const TReciprocalSpaceRow& r = mRows[static_cast<std::size_t>(cell.row - 1)];
  switch (cell.column) {
    case 1: return platform::FormatText("%.2f", r.d);
    case 2: return platform::FormatText("%.2f", r.g);
    case 3: return platform::FormatText("%.2f", r.structureFactor);
    case 4: return platform::FormatText("%.0f", r.extinctionDistance);
    default: return {};
  }
}

void TReciprocalSpaceTable::ClickInColLabel(long column) {
  TReciprocalSortKey key;
  if (column == 2)
    key = TReciprocalSortKey::kG;
  else if (column == 3)
    key = TReciprocalSortKey::kStructureFactor;
  else if (column == 4)
    key = TReciprocalSortKey::kExtinctionDistance;
  else
    return;
  // A second click on the same label changes nothing; it does not reverse the order.
  if (key == mSortKey) return;
  mSortKey = key;
  SortReciprocalSpaceRows(mRows, key);
  WriteRowLabels();
  Refresh();
}

// The file lists the rows in the order of the present sort.
bool TReciprocalSpaceTable::SaveContent(const std::filesystem::path& file) {
  return SaveTableText(file, ReciprocalSpaceTableText(mRows));
}

// ---- The angle search -----------------------------------------------------------------------

TFindReciprocalAngleTable::TFindReciprocalAngleTable(TAngleSearchResult result)
    : CTable(static_cast<long>(result.matches.size()), 5, 4, 140, 16, result.Title()),
      mResult(std::move(result)) {
  const char* labels[] = {"Angle [Deg.]", "|d1| [\u00C5]", "|d2| [\u00C5]", "|d1|/|d2|",
                          "Zone Axis"};
  for (long c = 0; c < 5; ++c) SetColLabel(c + 1, labels[c]);
  for (std::size_t i = 0; i < mResult.matches.size(); ++i)
    SetRowLabel(static_cast<long>(i + 1), AngleMatchLabel(mResult.matches[i]));
}

std::string TFindReciprocalAngleTable::CellText(const TableCellT& cell) const {
  if (cell.row < 1 || static_cast<std::size_t>(cell.row) > mResult.matches.size()) return {};
  const TAngleMatch& m = mResult.matches[static_cast<std::size_t>(cell.row - 1)];
  switch (cell.column) {
    case 1: return platform::FormatText("%.2f", m.angle);
    case 2: return platform::FormatText("%.2f", m.d1);
    case 3: return platform::FormatText("%.2f", m.d2);
    // The ratio is not stored but formed here, first spacing over second: 2.00 and 1.25 show 1.60.
    case 4: return platform::FormatText("%.2f", m.d1 / m.d2);
    case 5: return ReflectionLabel(m.zoneAxis);
    default: return {};
  }
}

bool TFindReciprocalAngleTable::SaveContent(const std::filesystem::path& file) {
  return SaveTableText(file, AngleSearchTableText(mResult));
}

// The items are tied to fixed numbers: 3 to 10 are values, each followed by its tolerance, 11
// excludes forbidden reflections, and 12 to 14 are the buttons for methods 0 to 2. ChooseMethod
// and CollectDialogInput rely on the same numbers.
TAngleSearchDialog::TAngleSearchDialog(TAngleSearchParameters* p)
    : TNibDialog("main", "FindAngle"), mParameters(p) {
  const std::pair<int, float> texts[] = {{3, p->angle},    {4, p->angleTolerance},
                                         {5, p->ratio},    {6, p->ratioTolerance},
                                         {7, p->spacing1}, {8, p->spacing1Tolerance},
                                         {9, p->spacing2}, {10, p->spacing2Tolerance}};
  // Two decimals are shown, and OK reads the text back: a parameter of 1.234 becomes 1.23 even if
  // the user leaves its field untouched.
  for (const auto& [item, value] : texts) SetDialogItemText(item, platform::FormatText("%.2f", value));
  SetControlValue(11, p->excludeForbidden ? 1 : 0);
  for (int m = 0; m < 3; ++m) SetControlValue(12 + m, p->method == m ? 1 : 0);
  constexpr double kHuge = std::numeric_limits<float>::max();
  RequireNumber(3, 0, 180, "The angle must lie from 0 to 180 degrees");
  // A ratio or spacing of 0 is taken, and matches nothing.
  RequireNumber(5, 0, kHuge, "The ratio of the spacings must be 0 or more");
  for (int item : {7, 9}) RequireNumber(item, 0, kHuge, "The spacings must be 0 Å or more");
  for (int item : {4, 6, 8, 10}) RequireNumber(item, 0, kHuge, "The tolerances must be 0 or more");
}

// Clears the other two buttons itself, so one method is on at a time.
void TAngleSearchDialog::ChooseMethod(int button) {
  for (int b = 12; b <= 14; ++b) SetControlValue(b, b == button ? 1 : 0);
}

bool TAngleSearchDialog::DoDialogCommand(std::uint32_t cmd) {
  for (int b = 12; b <= 14; ++b) {
    // Four characters and the terminating zero: button 12 gives "dg12".
    char code[5];
    std::snprintf(code, sizeof code, "dg%02d", b);
    if (cmd == platform::FourChar(code)) {
      ChooseMethod(b);
      return true;
    }
  }
  return false;
}

void TAngleSearchDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent&) {
  // The button is tested first so that further typing in the field does not set the controls
  // again. The angle fields 3 and 4 leave the method as it is.
  if ((controlId == 5 || controlId == 6) && GetControlValue(13) == 0) ChooseMethod(13);
  if (controlId >= 7 && controlId <= 10 && GetControlValue(14) == 0) ChooseMethod(14);
}

// An absent, empty or unreadable text counts as 0.
double TAngleSearchDialog::ItemValue(int item) const {
  const auto text = GetDialogItemText(item);
  return text ? ReadFieldNumber(*text).value_or(0) : 0.0;
}

void TAngleSearchDialog::CollectDialogInput() {
  TAngleSearchParameters& p = *mParameters;
  p.excludeForbidden = GetControlValue(11) != 0;
  // Button 13 gives method 1. With no button on, the method keeps its earlier value.
  for (int b = 12; b <= 14; ++b)
    if (GetControlValue(b) != 0) p.method = b - 12;
  float* fields[] = {&p.angle,    &p.angleTolerance,    &p.ratio,    &p.ratioTolerance,
                     &p.spacing1, &p.spacing1Tolerance, &p.spacing2, &p.spacing2Tolerance};
  // The order of fields must follow the item numbers: i = 4 reads item 7 into spacing1.
  for (int i = 0; i < 8; ++i) *fields[i] = static_cast<float>(ItemValue(3 + i));
}

TReciprocalAngleTable* OpenReciprocalAngleTable(const TCrystal& crystal,
                                                const TAtomScatteringFactor& factor) {
  auto* table = new TReciprocalAngleTable(MakeAngleTable(crystal, factor));
  table->Show();
  return table;
}

TReciprocalSpaceTable* OpenReciprocalSpaceTable(const TCrystal& crystal,
                                                const TAtomScatteringFactor& factor,
                                                float kilovolts, float gMax) {
  // Written as negated comparisons so that NaN is refused as well as 0 and negative values.
  if (!(gMax > 0) || !(kilovolts > 0)) {
    PutMessage("The maximum g-vector and the voltage must be greater than 0.");
    return nullptr;
  }
  auto* table = new TReciprocalSpaceTable(MakeReciprocalSpaceRows(crystal, factor, kilovolts, gMax));
  table->Show();
  return table;
}

TFindReciprocalAngleTable* SearchForReciprocalAngle(const TCrystal& crystal,
                                                    const TAtomScatteringFactor& factor) {
  {
    // The block ends the dialog's life before the search starts, so it is gone when the table or
    // the message appears. A result other than 1 leaves without searching.
    TAngleSearchDialog dialog(&gAngleSearchParameters);
    if (dialog.DoModal() != 1) return nullptr;
  }
  TAngleSearchResult result = FindMatchingAngles(crystal, factor, gAngleSearchParameters);
  if (result.matches.empty()) {
    PutMessage("Failed to find a matching angle for the given data");
    return nullptr;
  }
  auto* table = new TFindReciprocalAngleTable(std::move(result));
  table->Show();
  return table;
}

// ---- Commands ---------------------------------------------------------------------------------

namespace {

enum class TReflectionTool { kNone, kAngleTable, kSpaceTable, kAngleSearch, kCalculator, kDefaults };

// Commands arrive either as four-character codes or as plain numbers, and both lead to the same
// tool. GetCommandStatus and DoCommand share this mapping, so what is enabled is also what is run.
TReflectionTool ReflectionToolOfCommand(long id) {
  const auto cmd = static_cast<std::uint32_t>(id);
  if (cmd == platform::FourChar("antb") || id == 702) return TReflectionTool::kAngleTable;
  if (cmd == platform::FourChar("rstb") || id == 701) return TReflectionTool::kSpaceTable;
  if (cmd == platform::FourChar("sran")) return TReflectionTool::kAngleSearch;
  if (cmd == platform::FourChar("plcl") || id == 703 || id == 704)
    return TReflectionTool::kCalculator;
  if (cmd == platform::FourChar("opdp") || id == 309) return TReflectionTool::kDefaults;
  return TReflectionTool::kNone;
}

}  // namespace

TReflectionToolCommands::TReflectionToolCommands(TSource source) : mSource(std::move(source)) {}

// Returns true for its own commands even when they are disabled. A source callback that is not set
// counts like one that returns null.
bool TReflectionToolCommands::GetCommandStatus(long id, bool* enabled, bool*) {
  const TReflectionTool tool = ReflectionToolOfCommand(id);
  if (tool == TReflectionTool::kNone) return false;
  if (enabled)
    *enabled = tool == TReflectionTool::kDefaults
                   ? mSource.patternDefaults && mSource.patternDefaults() != nullptr
                   : mSource.crystal && mSource.crystal() != nullptr;
  return true;
}

void TReflectionToolCommands::DoCommand(long id, bool* handled) {
  const TReflectionTool tool = ReflectionToolOfCommand(id);
  if (tool == TReflectionTool::kNone) return;
  if (tool == TReflectionTool::kDefaults) {
    TDPDataObject* record = mSource.patternDefaults ? mSource.patternDefaults() : nullptr;
    // Without a record, as without a crystal below, handled is left untouched.
    if (!record) return;
    if (handled) *handled = true;
    RunDPDefaultsDialog(*record);
    return;
  }
  const TCrystal* crystal = mSource.crystal ? mSource.crystal() : nullptr;
  if (!crystal) return;
  // Set before the work, so the command counts as handled even if the user cancels a prompt or
  // only a message appears.
  if (handled) *handled = true;
  const TAtomScatteringFactor factor = mSource.factor ? mSource.factor() : TAtomScatteringFactor();
  // The calculator is let through because it is built from the crystal alone.
  if (!factor && tool != TReflectionTool::kCalculator) {
    PutMessage("The specimen's scattering factors are not available.");
    return;
  }
  switch (tool) {
    case TReflectionTool::kAngleTable:
      OpenReciprocalAngleTable(*crystal, factor);
      break;
    case TReflectionTool::kSpaceTable: {
      float gMax = 2;
      // Cancelling the prompt opens no table.
      if (GetNumber("Maximum g-vector:", gMax) != 1) return;
      // 200 kV is used when the source has no voltage callback.
      OpenReciprocalSpaceTable(*crystal, factor, mSource.voltage ? mSource.voltage() : 200, gMax);
      break;
    }
    case TReflectionTool::kAngleSearch:
      SearchForReciprocalAngle(*crystal, factor);
      break;
    case TReflectionTool::kCalculator:
      new THKLCalculatorWindow(crystal);  // the window list owns it until it is closed
      break;
    default:
      break;
  }
}
