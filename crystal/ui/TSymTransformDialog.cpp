/*
 * Runs a window around one TSettingTransformation, which holds both the old and the new set, while
 * the window keeps only the text rows of its six lists. Commands arrive in HandleCommand: choosing
 * a space group rebuilds the old set and refills lists 0 and 4, converting reads the matrix fields
 * and refills lists 1, 3 and 5, and exporting writes the set as it then stands. Each refill
 * replaces a list's rows and its list object, so the two change together. Full drawing waits until
 * the constructor has set mReady.
 */
#include "crystal/ui/TSymTransformDialog.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/FieldNumber.h"
#include "app/FileSaving.h"
#include "app/UserMessages.h"
#include "app/ui/FilePanels.h"
#include "app/ui/PathFunctions.h"
#include "app/ui/TList.h"
#include "app/ui/TNibDialog.h"
#include "app/ui/TUserMicroscope.h"
#include "crystal/TCrystal.h"
#include "spacegroupchooser/ui/TSpaceGroupChooser.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

namespace {

// The edit texts of P: row i holds the new axis along the old a, b, c, then the origin shift.
constexpr int kTransformItems[3][4] = {{7, 8, 9, 16}, {10, 11, 12, 17}, {13, 14, 15, 18}};
constexpr int kCrystalSystemPopUp = 2;
constexpr platform::RGBColor kFrameGrey{40000, 40000, 40000};
// A save panel that keeps naming files whose ".at" name is taken is asked this often at most.
constexpr int kMaxExportQuestions = 20;

TExportMicroscope SelectedMicroscope() {
  TExportMicroscope microscope;
  const int count = TUserMicroscope::mNumUserMicroscopes;
  // With no user microscopes the export gets a default-constructed TExportMicroscope.
  if (count <= 0) return microscope;
  // No valid selection: the first of the user's microscopes.
  const int index = gWhichMicroscope >= 1 && gWhichMicroscope <= count ? gWhichMicroscope - 1 : 0;
  const TUserMicroscope& m = gUserMicroscope[index];
  // The search stops at the end of the array, so a name that fills it without a terminating zero
  // is still copied without reading past it.
  microscope.name.assign(m.mName, std::find(std::begin(m.mName), std::end(m.mName), '\0'));
  microscope.voltage = m.mVoltage;
  microscope.csMm = m.mCsMm;
  microscope.focusSpread = m.mFocusSpread;
  microscope.convergenceMrad = m.mConvergenceMrad;
  return microscope;
}

}  // namespace

// The transformation is built before the window is tested, so Transformation() has an object to
// refer to even when the layout gave no window.
TSymTransformDialog::TSymTransformDialog(const TCrystal& crystal)
    : TWindow("Quantitative", "ConvertSymmetries"),
      mSet(std::make_unique<TSettingTransformation>(crystal)) {
  if (PlatformWindow() == nullptr) return;
  Show();
  PlatformWindow()->Port().TextSize(10);
  FillOperatorList(0, mSet->mOldSymopText);
  FillOperatorList(1, mSet->mNewSymopText);
  FillAtomList(2, mSet->mOldBasis);
  FillAtomList(3, mSet->mNewBasis);
  FillAtomList(4, mSet->mOldAtoms);
  FillAtomList(5, mSet->mNewAtoms);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) {
      char text[32];
      // The fields start as the identity with no shift. Column 3, the origin shift, never equals
      // i, which stops at 2, so it gets 0.000.
      std::snprintf(text, sizeof text, "%.3f", j == i ? 1.0 : 0.0);
      SetDialogItemText(kTransformItems[i][j], text);
    }
  PlatformWindow()->SetPopupItems(platform::QrvsId(kCrystalSystemPopUp),
                                  platform::MenuLayoutItems("main", "SpaceGroupMenu"));
  // The pop-up's items must be in place before its value is set, since the value selects one of
  // them.
  SetControlValue(kCrystalSystemPopUp, CrystalSystemOf(mSet->mSpaceGroup));
  // Draw returns at once while this is false, so it must be set before the call below.
  mReady = true;
  Draw();
}

TSymTransformDialog::~TSymTransformDialog() = default;

// Replaces the rows of list k and rebuilds its list object. The rows are stored first, so ListRows
// gives the new texts even when there is no window or the control has no area; in those cases the
// list pointer stays null, which the drawing and click code test for.
void TSymTransformDialog::FillList(int k, std::vector<std::string> rows) {
  TListArea& area = mLists[static_cast<std::size_t>(k)];
  area.rows = std::move(rows);
  area.list.reset();
  if (PlatformWindow() == nullptr) return;
  const platform::Rect bounds = PlatformWindow()->ControlBounds(platform::QrvsId(kListControls[k]));
  if (bounds.IsEmpty()) return;
  area.list = MakeTextList(this, bounds, area.rows);
  area.list->Draw();
}

void TSymTransformDialog::FillOperatorList(int k, const std::vector<std::string>& texts) {
  FillList(k, texts);
}

void TSymTransformDialog::FillAtomList(int k, const std::vector<TAtom>& atoms) {
  std::vector<std::string> rows;
  for (const TAtom& a : atoms) {
    char text[96];
    // A null symbol must not reach %s, hence the question mark. snprintf cuts a longer text to the
    // 95 characters that fit.
    std::snprintf(text, sizeof text, "%s %.3f,%.3f,%.3f", a.symbol ? a.symbol : "?", a.x, a.y, a.z);
    rows.emplace_back(text);
  }
  FillList(k, std::move(rows));
}

void TSymTransformDialog::Draw() {
  if (!mReady || PlatformWindow() == nullptr) return;
  for (TListArea& area : mLists)
    if (area.list) area.list->Draw();
  platform::TPort& port = PlatformWindow()->Port();
  port.ForeColor(kFrameGrey);
  for (const int id : kListControls) {
    const platform::Rect r = PlatformWindow()->ControlBounds(platform::QrvsId(id));
    // The frame lies one unit outside the control on each side, so it does not cover the list's
    // own area.
    port.FrameRect(platform::MakeRect(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1));
  }
  port.ForeColor(platform::kBlack);
}

bool TSymTransformDialog::DoMouseDownInContent(const platform::TMouseEvent& event) {
  if (PlatformWindow() == nullptr) return false;
  for (std::size_t k = 0; k < kListControls.size(); ++k) {
    const platform::Rect r = PlatformWindow()->ControlBounds(platform::QrvsId(kListControls[k]));
    // Only the strip of kScrollBarWidth at the right edge takes clicks. A click there counts as
    // handled even if the list was never made; one elsewhere returns false.
    const platform::Rect bar =
        platform::MakeRect(r.right - TList::kScrollBarWidth, r.top, r.right, r.bottom);
    if (!bar.Contains(event.where)) continue;
    if (mLists[k].list) mLists[k].list->Click(event);
    return true;
  }
  return false;
}

bool TSymTransformDialog::UpdateCommandStatus(std::uint32_t command) {
  if (command != platform::FourChar("clos")) return false;
  platform::EnableMenuCommand(command, true);
  return true;
}

bool TSymTransformDialog::HandleCommand(std::uint32_t command) {
  switch (command) {
    case platform::FourChar("clos"): OnCommandClose(); return true;
    case platform::FourChar("dg01"): Convert(); return true;
    case platform::FourChar("dg02"): ChooseSpaceGroup(); return true;
    case platform::FourChar("dg30"): ExportTransformedSet(); return true;
    default: return false;
  }
}

// Reads the twelve fields into a matrix and converts the old set with it. The matrix is local and
// the set is touched only after every field has been read, so one refused entry leaves the set and
// the lists as they were.
void TSymTransformDialog::Convert() {
  TMatrix p(1.0f);
  // Only the first three rows are cleared, because the fields fill just these; the last row keeps
  // what the constructor gave it.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) p.m[i][j] = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) {
      // A blank field is 0; text that is no number is refused before anything is converted.
      const TNumberField field{kTransformItems[i][j],
                               -1.0e6,
                               1.0e6,
                               false,
                               "The entries of the transformation must lie between -1000000 and 1000000",
                               TBlankField::kKeepsValue};
      // A blank field is skipped before TypedNumber sees it, and its entry stays at the 0 set
      // above.
      if (BlankFieldText(GetDialogItemText(field.item).value_or(""))) continue;
      const std::optional<double> value = TypedNumber(*this, field);
      if (!value) return;
      p.m[i][j] = static_cast<float>(*value);
    }
  std::string error;
  // On failure the lists of the new set are not refilled, so they go on showing the rows of the
  // last successful conversion, or the opening ones.
  if (!mSet->Convert(p, &error)) {
    PutMessage("Error in converting set! " + error + ".");
    return;
  }
  FillOperatorList(1, mSet->mNewSymopText);
  FillAtomList(3, mSet->mNewBasis);
  FillAtomList(5, mSet->mNewAtoms);
}

bool TSymTransformDialog::GetSpcgrpNumber(short* number, bool* alternateSetting) {
  // The leading :: is needed: the member ChooseSpaceGroup, which takes no arguments, would
  // otherwise hide the free function of that name.
  return ::ChooseSpaceGroup(GetControlValue(kCrystalSystemPopUp), number, alternateSetting);
}

void TSymTransformDialog::ChooseSpaceGroup() {
  short number = mSet->mSpaceGroup;
  bool alternate = mSet->mAlternateSetting != 0;
  if (!GetSpcgrpNumber(&number, &alternate)) return;
  // Choosing the group and setting already in use ends here, without assembling anything again.
  // The setting is compared as zero or non-zero.
  if (number == mSet->mSpaceGroup && alternate == (mSet->mAlternateSetting != 0)) return;
  const short oldNumber = mSet->mSpaceGroup;
  const std::uint8_t oldAlternate = mSet->mAlternateSetting;
  // AssembleSpacegroup takes no arguments, so the choice has to be stored in the set before the
  // call. The old pair is kept to be put back if the assembly fails.
  mSet->mSpaceGroup = number;
  mSet->mAlternateSetting = alternate ? 1 : 0;
  if (!mSet->AssembleSpacegroup()) {
    mSet->mSpaceGroup = oldNumber;
    mSet->mAlternateSetting = oldAlternate;
    return;
  }
  // Only the old set's operators and atoms are refilled; the lists of the new set change at the
  // next conversion.
  FillOperatorList(0, mSet->mOldSymopText);
  FillAtomList(4, mSet->mOldAtoms);
}

void TSymTransformDialog::ExportTransformedSet() {
  const std::string prompt = "Save transformed set in:";
  auto chosen = ChooseSaveFile(prompt, "untitled.at", platform::FourChar("TEXT"),
                               platform::FourChar("ttxt"));
  // The file written is the chosen one with the extension ".at": when that is another file
  // that exists, the panel asks again under that name, so that replacing it is the user's choice.
  std::filesystem::path file;
  for (int question = 1;; ++question) {
    // This covers a cancel in the first panel and in each later one, since the loop comes back
    // here with the new answer.
    if (!chosen) return;
    std::string name = chosen->filename().string();
    AdjustFileName(name, false);
    file = chosen->parent_path() / name;
    // If "set" is chosen and "set.at" exists, the panel returns with "set.at" proposed. Accepting
    // that makes both paths equal and ends the loop.
    if (file == *chosen || !std::filesystem::exists(file)) break;
    // When the twentieth answer still collides, the export ends with nothing written.
    if (question == kMaxExportQuestions) return;
    chosen = ChooseSaveFile(prompt, name, platform::FourChar("TEXT"), platform::FourChar("ttxt"));
  }
  SaveWholeFile(file, mSet->ExportText(SelectedMicroscope()), "Failed to write the file " + file.string());
}
