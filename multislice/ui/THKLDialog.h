#pragma once
// The stored-reflection dialog ("main" / "HKL"): the reflections whose amplitudes and phases the
// simulation keeps slice by slice, added, edited, deleted and cleared in a list, each of which
// must lie in the zone of the calculation.

#include <memory>
#include <string>
#include <vector>

#include "app/ui/TList.h"
#include "app/ui/TNibDialog.h"
#include "numeric/TVector.h"

class TQuorvalisDataObject;

class THKLDialog : public TNibDialog {
public:
  THKLDialog(const TVector& zone, const std::vector<TVector>& reflections);
  ~THKLDialog() override;

  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  bool DoDialogCommand(std::uint32_t cmd) override;
  // 0 when every reflection lies in the zone, else 1 after naming the first that does not.
  short VerifyInput() override;

  const std::vector<TVector>& Reflections() const { return mReflections; }
  void SelectRow(int row);
  int SelectedRow() const;
  // The rows of the list box, one for each reflection.
  int ListRowCount() const { return mList ? mList->RowCount() : 0; }

private:
  // Runs "SetHKL" on the indices; false when cancelled.
  static bool AskReflection(TVector* hkl);
  void RebuildList(int selected);
  TVector mZone;
  std::vector<TVector> mReflections;
  std::vector<std::string> mRowTexts;
  std::unique_ptr<TList> mList;
};

// Edits the specimen's stored reflections for a calculation along `zone`; true when the flag or
// any reflection changed.
bool DisplayStoredAmplitudeHKL(TQuorvalisDataObject& document, const TVector& zone);
