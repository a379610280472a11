#pragma once
// The user's stored scattering-factor fits as table windows over the preferences' tables, one
// row per element Z = 1 … 92: the electron fits (Z and the four Gaussians A1 B1 … A4 B4) and
// the X-ray fits (the same and C1). A double-click edits a cell; closing a changed table writes
// the rows back, makes the specimens load them and has everything computed again. And the dialog
// that chooses which fits the simulation uses ('epar').

#include <cstdint>
#include <span>
#include <string>

#include "app/ui/CTable.h"
#include "app/ui/TNibDialog.h"

class TQuorvalisDataObject;

class TScatteringFitTable : public CTable {
public:
  enum class Kind { kElectron, kXRay };
  // Over the fits of `table` (the preferences' electron or X-ray fits, 92 rows).
  TScatteringFitTable(Kind kind, std::span<std::uint8_t> table, TQuorvalisDataObject* document);
  ~TScatteringFitTable() override;

  std::string CellText(const TableCellT& cell) const override;
  // Asks for the value in the "GetNewValue" dialog.
  void EditCell(const TableCellT& cell) override;
  bool SaveContent(const std::filesystem::path& file) override;

  // Stores a typed value as the edit does: "%ld" of Z for column 1, a float otherwise; true when
  // the text differed from the cell's.
  bool SetCellText(const TableCellT& cell, const std::string& text);
  bool Changed() const { return mChanged; }
  void LoadTableFromResource();
  void WriteTableToResource();

private:
  std::size_t RowBytes() const;
  std::string EditText(const TableCellT& cell) const;
  Kind mKind;
  std::span<std::uint8_t> mTable;
  TQuorvalisDataObject* mDocument;
  bool mChanged = false;
};

class CElectronTable : public TScatteringFitTable {
public:
  CElectronTable(std::span<std::uint8_t> table, TQuorvalisDataObject* document)
      : TScatteringFitTable(Kind::kElectron, table, document) {}
};

class CXRayTable : public TScatteringFitTable {
public:
  CXRayTable(std::span<std::uint8_t> table, TQuorvalisDataObject* document)
      : TScatteringFitTable(Kind::kXRay, table, document) {}
};

extern CElectronTable* gElectronTable;
extern CXRayTable* gXRayTable;

// 'edpr': the table of the fits in use (electron fits or X-ray fits), brought to the front when
// it is open already. Null without the preferences.
TScatteringFitTable* ShowScatteringFitTable(TQuorvalisDataObject& document);
// The preferences' tables for the specimens that are made from now on.
void InstallPreferenceFitTables();

// 'epar': electron fits (item 1 = 1) or X-ray fits by the Mott formula (2), those of the built-in
// five-parameter table when item 2 is on.
class TScatteringFactorsDialog : public TNibDialog {
public:
  explicit TScatteringFactorsDialog(TQuorvalisDataObject& document);
  bool DoDialogCommand(std::uint32_t cmd) override;
  void CollectDialogInput() override;
  bool Changed() const { return mChanged; }

private:
  TQuorvalisDataObject& mDocument;
  bool mChanged = false;
  bool mElectronFits, mFiveParameterTable;
};

bool RunScatteringFactorsDialog(TQuorvalisDataObject& document);
