#pragma once
// The table windows of a crystal's reflections: the angles between its low-order reflections,
// its reciprocal-space data (sorted by clicking a column label) and the pairs found by the
// reciprocal-angle search, with the search's dialog ("main"/"FindAngle").

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/TListener.h"
#include "app/ui/CTable.h"
#include "app/ui/TNibDialog.h"
#include "diffraction/AngleSearch.h"
#include "diffraction/ReflectionTables.h"

class TCrystal;

class TReciprocalAngleTable : public CTable {
public:
  explicit TReciprocalAngleTable(TAngleTable table);
  std::string CellText(const TableCellT& cell) const override;
  bool SaveContent(const std::filesystem::path& file) override;

private:
  TAngleTable mTable;
};

class TReciprocalSpaceTable : public CTable {
public:
  explicit TReciprocalSpaceTable(std::vector<TReciprocalSpaceRow> rows);
  std::string CellText(const TableCellT& cell) const override;
  // Columns 2, 3 and 4 sort by g, structure factor and extinction distance; the current key
  // and the spacing column do nothing.
  void ClickInColLabel(long column) override;
  bool SaveContent(const std::filesystem::path& file) override;
  const std::vector<TReciprocalSpaceRow>& Rows() const { return mRows; }
  TReciprocalSortKey SortKey() const { return mSortKey; }

private:
  void WriteRowLabels();
  std::vector<TReciprocalSpaceRow> mRows;
  TReciprocalSortKey mSortKey = TReciprocalSortKey::kG;
};

class TFindReciprocalAngleTable : public CTable {
public:
  explicit TFindReciprocalAngleTable(TAngleSearchResult result);
  std::string CellText(const TableCellT& cell) const override;
  bool SaveContent(const std::filesystem::path& file) override;

private:
  TAngleSearchResult mResult;
};

class TAngleSearchDialog : public TNibDialog {
public:
  explicit TAngleSearchDialog(TAngleSearchParameters* parameters);
  bool DoDialogCommand(std::uint32_t cmd) override;
  // Typing a ratio switches to the ratio method, typing a spacing to the spacings method.
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  void CollectDialogInput() override;

private:
  void ChooseMethod(int button);
  double ItemValue(int item) const;
  TAngleSearchParameters* mParameters;
};

// Opens the tables for the crystal, its scattering factors from factor; null (said) when there
// is nothing to show.
TReciprocalAngleTable* OpenReciprocalAngleTable(const TCrystal& crystal,
                                                const TAtomScatteringFactor& factor);
TReciprocalSpaceTable* OpenReciprocalSpaceTable(const TCrystal& crystal,
                                                const TAtomScatteringFactor& factor,
                                                float kilovolts, float gMax);
// The dialog on the program-wide parameters; on OK the search and its table (or the message).
TFindReciprocalAngleTable* SearchForReciprocalAngle(const TCrystal& crystal,
                                                    const TAtomScatteringFactor& factor);

struct TDPDataObject;

// The display window's commands on the document's crystal, for the window to chain: 'antb'
// (702) the angle table, 'rstb' (701) the reciprocal-space table after asking for the largest
// g, 'sran' the angle search, 'plcl' (703, 704) the hkl calculator, and 'opdp' (309) the
// simulation's pattern defaults.
class TReflectionToolCommands : public TListener {
public:
  struct TSource {
    std::function<const TCrystal*()> crystal;          // null: no document
    std::function<TAtomScatteringFactor()> factor;     // the specimen's scattering factors
    std::function<float()> voltage;                    // [kV]
    std::function<TDPDataObject*()> patternDefaults;   // the simulation's record (null: none)
  };
  explicit TReflectionToolCommands(TSource source);
  void DoCommand(long id, bool* handled) override;
  bool GetCommandStatus(long id, bool* enabled, bool* checked) override;
  using TListener::GetCommandStatus;

private:
  TSource mSource;
};
