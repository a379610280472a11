#pragma once
// The hkl calculator ("main"/"AngleCalculator"): two reflections of a crystal with their g
// lengths and spacings, and the angles and zone axes between every sign variant of the two.
// The window works on its own copy of the crystal; its cell can be edited there.

#include <memory>
#include <vector>

#include "app/ui/TList.h"
#include "app/ui/TWindow.h"
#include "numeric/TVector.h"
#include "diffraction/AngleSearch.h"

class TCrystal;

class THKLCalculatorWindow : public TWindow {
public:
  explicit THKLCalculatorWindow(const TCrystal* crystal);
  ~THKLCalculatorWindow() override;

  bool HandleCommand(std::uint32_t cmd) override;
  bool UpdateCommandStatus(std::uint32_t cmd) override;
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  void Draw() override;

  // 0 for P, 1 for Q: |g| and d into their items.
  void RecalculateGVector(int which);
  // Reads the six cell items into the copy (refused, said, when they make no cell).
  void UpdateLatticeParameters();
  void CalculateAngles();

  const std::vector<TAngleDataRecord>& Results() const { return mResults; }
  const TVector& P() const { return mP; }
  float G(int which) const { return which == 0 ? mG1 : mG2; }

private:
  void FillCellItems();
  std::unique_ptr<TCrystal> mCrystal;
  TVector mP{1, 0, 0, 0}, mQ{0, 1, 0, 0};
  float mG1 = 0, mG2 = 0, mD1 = 0, mD2 = 0;
  std::vector<TAngleDataRecord> mResults;
  std::unique_ptr<TList> mList;
  platform::Rect mListFrame;
};
