/*
 * Shows the scattering-factor fits held in the preferences as an editable table, and lets the
 * person choose which kind of fit a document uses. Loading turns the stored big-endian bytes into
 * cell words, and SetCellText changes only those cells. Closing the table writes them back,
 * installs the fits and has the specimen load its factors again. ShowScatteringFitTable keeps at
 * most one window per kind through the two global pointers, and TScatteringFactorsDialog handles
 * the choice of fits.
 */
#include "document/ui/TScatteringFitTables.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "app/EncodeNumber.h"
#include "app/FieldNumber.h"
#include "app/FileSaving.h"
#include "app/UserMessages.h"
#include "app/ui/Preference.h"
#include "app/ui/TQuorvalisApp.h"
#include "specimen/ScatteringFactors.h"
#include "specimen/TSpecimen.h"
#include "platform/ui/PlatformWindow.h"
#include "document/TQuorvalisDataObject.h"

// Set by ShowScatteringFitTable and cleared by the table's destructor, so null means that no
// window of that kind is open.
CElectronTable* gElectronTable = nullptr;
CXRayTable* gXRayTable = nullptr;

namespace {

constexpr int kFitRows = 92;
// A row is a label of 4 bytes followed by one 4-byte word per column: 4 + 9 * 4 = 40 for electrons
// and 4 + 10 * 4 = 44 for X-rays.
constexpr std::size_t kElectronFitRowBytes = 40, kXRayFitRowBytes = 44;

// Builds the word byte by byte with the highest first, so the result does not depend on the
// machine's byte order; 00 00 00 01 reads as 1. The caller must make sure that four bytes follow
// at.
std::uint32_t ReadFitWord(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

void WriteFitWord(std::span<std::uint8_t> b, std::size_t at, std::uint32_t w) {
  b[at] = std::uint8_t(w >> 24), b[at + 1] = std::uint8_t(w >> 16), b[at + 2] = std::uint8_t(w >> 8);
  b[at + 3] = std::uint8_t(w);
}

// Reinterprets the bits rather than converting the number. Copying through memcpy avoids the
// undefined behaviour of a pointer cast.
float WordAsFloat(std::uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

std::uint32_t FloatAsWord(float f) {
  std::uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

}  // namespace

// The span does not own its bytes: they are the preferences' own arrays and must outlive the
// window, whose destructor may still write to them.
TScatteringFitTable::TScatteringFitTable(Kind kind, std::span<std::uint8_t> table, TQuorvalisDataObject* document)
    : CTable(kFitRows, kind == Kind::kElectron ? 9 : 10, 4, 60, 20,
             kind == Kind::kElectron ? "Parameter Fit for Electron Structure Factors"
                                     : "Parameter Fit for XRay Structure Factors"),
      mKind(kind), mTable(table), mDocument(document) {
  LoadTableFromResource();
  Show();
}

// Edits take effect only here, when the table closes. The order is needed: the cells go into the
// preference bytes, InstallPreferenceFitTables copies those bytes, and only then does the specimen
// load its factors again. The document must therefore still exist when the window is destroyed.
TScatteringFitTable::~TScatteringFitTable() {
  if (mChanged) {
    WriteTableToResource();
    InstallPreferenceFitTables();
    if (mDocument != nullptr) {
      mDocument->SetCalculationState(1);
      mDocument->SetDirty(true);
      if (TSpecimen* specimen = mDocument->GetSpecimen()) specimen->LoadScatteringFactors();
    }
  }
  // Done even without an edit, since a pointer left behind would make the next call select a
  // deleted window.
  if (gElectronTable == this) gElectronTable = nullptr;
  if (gXRayTable == this) gXRayTable = nullptr;
}

std::size_t TScatteringFitTable::RowBytes() const {
  return mKind == Kind::kElectron ? kElectronFitRowBytes : kXRayFitRowBytes;
}

void TScatteringFitTable::LoadTableFromResource() {
  static const char* const kLabels[] = {"Z", "A1", "B1", "A2", "B2", "A3", "B3", "A4", "B4", "C1"};
  // The electron table has 9 columns and so never reaches the last label, C1.
  for (long c = 1; c <= Columns(); ++c) SetColLabel(c, kLabels[c - 1]);
  const std::size_t bytes = RowBytes();
  // Stops at the last row that fits whole, so a short table leaves the remaining rows unfilled
  // instead of being read past its end.
  for (int r = 0; r < kFitRows && std::size_t(r + 1) * bytes <= mTable.size(); ++r) {
    const std::size_t at = std::size_t(r) * bytes;
    // A label that fills all four bytes has no terminating zero, so the length is limited to 4.
    SetRowLabel(r + 1, std::string(reinterpret_cast<const char*>(&mTable[at]), strnlen(reinterpret_cast<const char*>(&mTable[at]), 4)));
    for (long c = 1; c <= Columns(); ++c) {
      // Skips the label, then counts words: row 2, column 3 of the electron table starts at 40 + 4
      // + 8 = 52.
      const std::uint32_t word = ReadFitWord(mTable, at + 4 + 4 * std::size_t(c - 1));
      SetCellData({std::int32_t(r + 1), std::int32_t(c)}, &word);
    }
  }
}

// The reverse of the loading, with the same row limit. The label bytes are not touched, as labels
// cannot be edited here.
void TScatteringFitTable::WriteTableToResource() {
  const std::size_t bytes = RowBytes();
  for (int r = 0; r < kFitRows && std::size_t(r + 1) * bytes <= mTable.size(); ++r)
    for (long c = 1; c <= Columns(); ++c) {
      std::uint32_t word = 0;
      FetchCellData({std::int32_t(r + 1), std::int32_t(c)}, &word);
      WriteFitWord(mTable, std::size_t(r) * bytes + 4 + 4 * std::size_t(c - 1), word);
    }
}

// A cell holds a bare 32-bit word, and its column decides the meaning: a signed integer in column
// 1, the bits of a float elsewhere.
std::string TScatteringFitTable::CellText(const TableCellT& cell) const {
  std::uint32_t word = 0;
  if (!FetchCellData(cell, &word)) return {};
  if (cell.column == 1) return std::to_string(std::int32_t(word));
  return EncodeNumber(WordAsFloat(word));
}

// Serves both as the text the person starts from and as the yardstick by which SetCellText
// recognises an unedited value, so both uses must keep the same format.
std::string TScatteringFitTable::EditText(const TableCellT& cell) const {
  std::uint32_t word = 0;
  FetchCellData(cell, &word);
  char text[64];
  if (cell.column == 1)
    std::snprintf(text, sizeof text, "%ld", long(std::int32_t(word)));
  else
    std::snprintf(text, sizeof text, "%f", double(WordAsFloat(word)));
  return text;
}

bool TScatteringFitTable::SetCellText(const TableCellT& cell, const std::string& text) {
  // Unedited text is dropped because it may be rounded: a stored 0.12345678 is offered as
  // 0.123457, and storing that would lose digits and mark the table changed.
  if (!IsValidCell(cell) || text == EditText(cell)) return false;
  // A text that is no number (a decimal comma, a word after the number) changes nothing.
  constexpr double kFloat = std::numeric_limits<float>::max();
  const std::optional<long> whole =
      ReadFieldInteger(text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
  const std::optional<double> real = ReadFieldNumber(text, -kFloat, kFloat);
  // Both readings are tried above, but only the one that fits the column counts.
  if (cell.column == 1 ? !whole : !real) return false;
  const std::uint32_t word = cell.column == 1 ? std::uint32_t(std::int32_t(*whole)) : FloatAsWord(float(*real));
  SetCellData(cell, &word);
  mChanged = true;
  return true;
}

void TScatteringFitTable::EditCell(const TableCellT& cell) {
  if (!IsValidCell(cell)) return;
  TNibDialog dialog("main", "GetNewValue");
  const std::string before = EditText(cell);
  dialog.SetDialogItemText(3, before);
  dialog.SelectDialogItemText(3);
  if (cell.column == 1)
    dialog.RequireWholeNumber(3, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
                              "The value must be a whole number");
  else
    dialog.RequireNumber(3, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                         "The value must be a number");
  if (dialog.DoModal() != 1) return;
  // If the item has no text, the old text stands in, which SetCellText treats as no change. The
  // table is redrawn only after a real one.
  if (SetCellText(cell, dialog.GetDialogItemText(3).value_or(before))) Refresh();
}

bool TScatteringFitTable::SaveContent(const std::filesystem::path& file) {
  return SaveWholeFile(file, ContentText(), "Failed to create the file " + file.filename().string());
}

void InstallPreferenceFitTables() {
  const Preference* p = GetPreferences();
  // Preferences not read yet (their tables empty) leave the bundle's fits in force.
  if (p == nullptr || ReadFitWord(p->mElectronFits, 4) != 1 || ReadFitWord(p->mXRayFits, 4) != 1) {
    InstallStoredFitTables({}, {});
    return;
  }
  // The vectors are copies, so later writes to the preference arrays take effect only when this
  // function runs again.
  InstallStoredFitTables(std::vector<std::uint8_t>(std::begin(p->mElectronFits), std::end(p->mElectronFits)),
                         std::vector<std::uint8_t>(std::begin(p->mXRayFits), std::end(p->mXRayFits)));
}

TScatteringFitTable* ShowScatteringFitTable(TQuorvalisDataObject& document) {
  Preference* p = GetPreferences();
  if (p == nullptr) return nullptr;
  const TSpecimen* specimen = document.GetSpecimen();
  // The specimen's own choice goes first; the document's flag decides only while there is no
  // specimen.
  if (specimen != nullptr ? specimen->mFits.useElectronFits : document.mUseElectronFits) {
    if (gElectronTable == nullptr) gElectronTable = new CElectronTable(p->mElectronFits, &document);
    gElectronTable->Select();
    return gElectronTable;
  }
  if (gXRayTable == nullptr) gXRayTable = new CXRayTable(p->mXRayFits, &document);
  gXRayTable->Select();
  return gXRayTable;
}

TScatteringFactorsDialog::TScatteringFactorsDialog(TQuorvalisDataObject& document)
    : TNibDialog("options", "EditScattFact"), mDocument(document) {
  const TSpecimen* s = document.GetSpecimen();
  // The starting answers are kept so that CollectDialogInput can tell a real change from a plain
  // OK. In item 1, value 1 stands for the electron fits and 2 for the X-ray fits.
  mElectronFits = s != nullptr ? s->mFits.useElectronFits : document.mUseElectronFits;
  mFiveParameterTable = s != nullptr && s->mFits.useFiveParameterTable;
  SetControlValue(1, mElectronFits ? 1 : 2);
  SetControlValue(2, mFiveParameterTable ? 1 : 0);
  if (mElectronFits) DisableControlByID(platform::QrvsId(2));
}

// The five-parameter box can be used only with the X-ray fits. Ticking it needs no work here, as
// its value is read on OK.
bool TScatteringFactorsDialog::DoDialogCommand(std::uint32_t cmd) {
  if (cmd == platform::FourChar("dg01")) {
    if (GetControlValue(1) == 2)
      EnableControlByID(platform::QrvsId(2));
    else
      DisableControlByID(platform::QrvsId(2));
    return true;
  }
  return cmd == platform::FourChar("dg02");
}

void TScatteringFactorsDialog::CollectDialogInput() {
  const bool electron = GetControlValue(1) == 1;
  const bool five = GetControlValue(2) != 0;
  // Compared before the early return below, so that Changed is right for a document without a
  // specimen too. In that case only the document's flag is stored.
  mChanged = electron != mElectronFits || five != mFiveParameterTable;
  mDocument.mUseElectronFits = electron;
  TSpecimen* s = mDocument.GetSpecimen();
  if (s == nullptr) return;
  s->mFits.useElectronFits = electron;
  s->mFits.useFiveParameterTable = five;
  // The factors are loaded again on every OK, but the results are reset and the document marked
  // dirty only when an answer differs from the starting one.
  s->LoadScatteringFactors();
  if (mChanged) {
    mDocument.SetCalculationState(1);
    mDocument.SetDirty(true);
  }
}

bool RunScatteringFactorsDialog(TQuorvalisDataObject& document) {
  TScatteringFactorsDialog dialog(document);
  return dialog.DoModal() == 1 && dialog.Changed();
}
