/*
 * Edits a list of reflections in a dialog and stores the accepted list in a specimen as three
 * parallel index arrays. The dialog works on its own copy, so the specimen is untouched while it
 * runs. Additions, edits, deletions and clearing change mReflections and then go through
 * RebuildList, which remakes the row texts, the list box and the selection. VerifyInput checks the
 * copy against the zone, and DisplayStoredAmplitudeHKL compares the result with the old arrays to
 * report a change.
 */
#include "multislice/ui/THKLDialog.h"

#include <cstdio>

#include "app/UserMessages.h"
#include "image/ui/DialogFields.h"
#include "specimen/TSpecimen.h"
#include "numeric/Rounding.h"
#include "platform/Geometry.h"
#include "platform/ui/PlatformWindow.h"
#include "document/TQuorvalisDataObject.h"
#include "multislice/TSimulation.h"

namespace {

using platform::FourChar;

long NearestIndex(float v) { return numeric::near(v); }

std::string ReflectionRowText(int row, const TVector& r) {
  char text[80];
  std::snprintf(text, sizeof text, "%3d    %ld    %ld    %ld", row + 1, NearestIndex(r.x), NearestIndex(r.y),
                NearestIndex(r.z));
  return text;
}

}  // namespace

THKLDialog::THKLDialog(const TVector& zone, const std::vector<TVector>& reflections)
    : TNibDialog("main", "HKL"), mZone(zone), mReflections(reflections) {
  RebuildList(mReflections.empty() ? -1 : 0);
}

THKLDialog::~THKLDialog() = default;

// Replaces the whole list box instead of patching rows, so row numbers and positions in
// mReflections stay the same. A selected value of -1, or one past the end, leaves the new list
// without a selection.
void THKLDialog::RebuildList(int selected) {
  mRowTexts.clear();
  for (std::size_t i = 0; i < mReflections.size(); ++i)
    mRowTexts.push_back(ReflectionRowText(static_cast<int>(i), mReflections[i]));
  platform::Rect area = PlatformWindow() != nullptr ? PlatformWindow()->ControlBounds(platform::QrvsId(3))
                                                    : platform::Rect{};
  // The control's bounds include the scroll bar, so its width is taken off the area given to the
  // list.
  area.right -= TList::kScrollBarWidth;
  mList = std::make_unique<TList>(this, area);
  mList->SetDrawProc(DrawListCell);
  mList->AddRow(static_cast<int>(mRowTexts.size()), 0);
  // The texts are complete before a cell receives a pointer into them; a later push_back could
  // reallocate the vector and move short strings. mRowTexts is a member so that the characters
  // outlive this call.
  for (std::size_t i = 0; i < mRowTexts.size(); ++i) mList->SetCell(mRowTexts[i].data(), static_cast<int>(i));
  if (selected >= 0 && selected < static_cast<int>(mRowTexts.size())) mList->SelectRow(selected);
  // Runs the selection command by hand, because the new selection may call for other states of
  // controls 5 and 6.
  DoDialogCommand(FourChar("dg03"));
  mList->Draw();
}

void THKLDialog::SelectRow(int row) {
  if (mList) mList->SelectRow(row);
  DoDialogCommand(FourChar("dg03"));
}

int THKLDialog::SelectedRow() const {
  const int row = mList ? mList->SelectedRow() : -1;
  // Checks the row against the reflections as well, so callers may use a result of 0 or more
  // directly as an index.
  return row >= 0 && row < static_cast<int>(mReflections.size()) ? row : -1;
}

bool THKLDialog::DoMouseDownInContent(const platform::TMouseEvent& event) {
  if (!mList || PlatformWindow() == nullptr) return false;
  if (!PlatformWindow()->ControlBounds(platform::QrvsId(3)).Contains(event.where)) return false;
  mList->Click(event);
  // The click has already set the selection, so a double click edits the row just hit, while a
  // single click only refreshes the buttons.
  DoDialogCommand(FourChar(event.clickCount > 1 ? "dg06" : "dg03"));
  return true;
}

bool THKLDialog::AskReflection(TVector* hkl) {
  TNibDialog ask("main", "SetHKL");
  char text[32];
  const float values[3] = {hkl->x, hkl->y, hkl->z};
  for (int i = 0; i < 3; ++i) {
    std::snprintf(text, sizeof text, "%ld", NearestIndex(values[i]));
    ask.SetDialogItemText(i + 1, text);
    ask.RequireWholeNumber(i + 1, -1000, 1000, "A reflection takes whole indices from -1000 to 1000");
  }
  // On cancel the caller's indices stay as they were; they are written only after acceptance.
  if (ask.DoModal() != 1) return false;
  auto read = [&ask](int id) { return static_cast<float>(FieldInteger(ask, id)); };
  *hkl = TVector(read(1), read(2), read(3), 0);
  return true;
}

bool THKLDialog::DoDialogCommand(std::uint32_t cmd) {
  const int row = SelectedRow();
  switch (cmd) {
    case FourChar("dg03"):
      if (row >= 0) {
        EnableControlByID(platform::QrvsId(5));
        EnableControlByID(platform::QrvsId(6));
      } else {
        DisableControlByID(platform::QrvsId(5));
        DisableControlByID(platform::QrvsId(6));
      }
      return false;
    case FourChar("dg04"): {
      TVector hkl(0, 0, 0, 0);
      if (AskReflection(&hkl)) {
        mReflections.push_back(hkl);
        // Selects the reflection just appended, which is the last row.
        RebuildList(static_cast<int>(mReflections.size()) - 1);
      }
      return false;
    }
    case FourChar("dg05"):
      if (row >= 0) {
        mReflections.erase(mReflections.begin() + row);
        // Keeps the selection at the same position, or on the new last row. Deleting row 2 of
        // three gives min(2, 1) = 1; deleting the sole reflection gives min(0, -1) = -1, no
        // selection.
        RebuildList(std::min(row, static_cast<int>(mReflections.size()) - 1));
      }
      return false;
    case FourChar("dg06"):
      if (row >= 0 && AskReflection(&mReflections[static_cast<std::size_t>(row)])) RebuildList(row);
      return false;
    case FourChar("clr "):
      mReflections.clear();
      RebuildList(-1);
      return false;
    default: return false;
  }
}

// Tests h·u + k·v + l·w = 0 on rounded indices, so the comparison is exact. For the zone [0,0,1],
// (1,1,0) gives 0 and passes, while (1,0,1) gives 1 and is reported. An empty list passes.
short THKLDialog::VerifyInput() {
  const long u = NearestIndex(mZone.x), v = NearestIndex(mZone.y), w = NearestIndex(mZone.z);
  for (const TVector& r : mReflections) {
    const long h = NearestIndex(r.x), k = NearestIndex(r.y), l = NearestIndex(r.z);
    if (h * u + k * v + l * w != 0) {
      char text[160];
      std::snprintf(text, sizeof text, "Reflection [%ld,%ld,%ld] is not in the zone [%ld,%ld,%ld]", h, k, l, u, v, w);
      PutMessage(text);
      return 1;
    }
  }
  return 0;
}

bool DisplayStoredAmplitudeHKL(TQuorvalisDataObject& document, const TVector& zone) {
  TSpecimen* s = document.GetSpecimen();
  if (s == nullptr) return false;
  const bool wasStored = s->mStoredAmplitudes;
  std::vector<TVector> list;
  if (s->mStoredAmplitudes)
    for (std::size_t i = 0; i < s->mStoredH.size() && i < s->mStoredK.size() && i < s->mStoredL.size(); ++i)
      list.emplace_back(s->mStoredH[i], s->mStoredK[i], s->mStoredL[i], 0);
  bool changed = false;
  THKLDialog dialog(zone, list);
  if (dialog.DoModal() == 1) {
    const auto& result = dialog.Reflections();
    // An empty list switches storing off through the flag alone; the old index arrays stay in the
    // specimen.
    if (result.empty()) {
      s->mStoredAmplitudes = false;
    } else {
      s->mStoredAmplitudes = true;
      // A different count is noted before the resize, since afterwards the lengths agree.
      if (result.size() != s->mStoredH.size()) changed = true;
      s->mStoredH.resize(result.size()), s->mStoredK.resize(result.size()), s->mStoredL.resize(result.size());
      for (std::size_t i = 0; i < result.size(); ++i) {
        const auto h = static_cast<std::int16_t>(NearestIndex(result[i].x));
        const auto k = static_cast<std::int16_t>(NearestIndex(result[i].y));
        const auto l = static_cast<std::int16_t>(NearestIndex(result[i].z));
        // Compares before overwriting. The comparison goes by position, so the same reflections in
        // another order count as a change.
        if (s->mStoredH[i] != h || s->mStoredK[i] != k || s->mStoredL[i] != l) changed = true;
        s->mStoredH[i] = h, s->mStoredK[i] = k, s->mStoredL[i] = l;
      }
    }
  }
  if (TSimulation* sim = document.GetSimulation()) sim->Update();
  return s->mStoredAmplitudes != wasStored || changed;
}
