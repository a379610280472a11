/*
 * Edits the crystal's bond rules and bond thickness with the result shown live. The dialog works
 * on its own copy, mRules: a click or a command changes the copy, and Apply writes it to the
 * crystal's list, takes the typed thickness and redraws both the dialog's list and the crystal's
 * window. Because the crystal changes while the dialog is open, the rules and thickness found at
 * the start are kept, and DoModal puts them back when its result is 0.
 */
#include "glview/TAtomBondDialog.h"

#include <cstdio>

#include "app/FieldNumber.h"
#include "app/TObjectWindow.h"
#include "app/UserMessages.h"
#include "app/ui/TWindow.h"
#include "crystal/ElementData.h"
#include "glview/TGLCrystal.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/FormatText.h"
#include "platform/NumberText.h"

// The last click relative to the list's top left corner. ClickList sets it before sending
// kSelectCmd, which reads it to tell a click that flips the draw flag from a plain selection.
platform::Point TAtomBondDialog::mMouseLoc{0, 0};

namespace {

constexpr std::uint32_t kSelectCmd = platform::FourChar("dg01"), kChangeCmd = platform::FourChar("dg09"),
                        kAddCmd = platform::FourChar("dg10"), kOnCmd = platform::FourChar("dg18"),
                        kOffCmd = platform::FourChar("dg19"), kDeleteCmd = platform::FourChar("dg20"),
                        kToggleAllCmd = platform::FourChar("dg30");

// Atomic numbers start at 1 and the table at 0. A number outside the table, such as the -1 PopupZ
// gives for no choice, shows as "?".
const char* Symbol(int z) { return z >= 1 && z <= kNumElements ? chemsymb[z - 1] : "?"; }

// The list is emptied first, since each Apply stores the full set of rules again.
void StoreRules(TBondList& list, const std::vector<TBondData>& rules) {
  list.DeleteAllBonds();
  for (const TBondData& rule : rules) list.AddBond(rule);
}

}  // namespace

TAtomBondDialog::TAtomBondDialog(TGLCrystal& crystal)
    : TNibDialog("main", "Bonds"), mCrystal(&crystal), mOpenedThickness(TGLCrystal::mBondThickness) {
  for (long r = 0; r < crystal.mBondList.GetNumberOfBonds(); ++r) {
    mRules.push_back(*crystal.mBondList.GetBond(r));
    // One undrawn rule makes this false, so the first toggle of all then switches every rule on.
    mAllDrawn = mAllDrawn && mRules.back().draw;
  }
  // Copied before any edit, as DoModal needs the untouched rules to undo what Apply has already
  // written.
  mOpenedRules = mRules;
  for (int t = 0; t < crystal.mNumTypes && t < static_cast<int>(crystal.mTypeZ.size()); ++t) {
    const std::string symbol = Symbol(crystal.mTypeZ[static_cast<std::size_t>(t)]);
    bool known = false;
    // Types that share an element give one entry, so the popups show no symbol twice.
    for (const std::string& e : mElements) known = known || e == symbol;
    if (!known) mElements.push_back(symbol);
  }
  if (platform::TPlatformWindow* window = PlatformWindow()) {
    // The four popups share one list, so item n stands for mElements[n - 1] in each of them.
    for (const int popup : {2, 3, 12, 13}) window->SetPopupItems(platform::QrvsId(popup), mElements);
    window->EnableControl(platform::QrvsId(20), false);
  }
  char text[32];
  platform::FormatInto(text, sizeof text, "%.3f", TGLCrystal::mBondThickness);
  SetDialogItemText(6, text);
  RequireNumber(6, 0, 10, "The bond thickness must lie from 0 to 10");
  DoUpdate();
}

TAtomBondDialog::~TAtomBondDialog() = default;

short TAtomBondDialog::DoModal() {
  const short result = TNibDialog::DoModal();
  if (result == 0) {
    StoreRules(mCrystal->mBondList, mOpenedRules);
    TGLCrystal::mBondThickness = mOpenedThickness;
    // The cast gives null when the window is not a TWindow, and the redraw is then skipped.
    if (TWindow* w = dynamic_cast<TWindow*>(mCrystal->GetWindow())) w->DoUpdate();
  }
  return result;
}

platform::Rect TAtomBondDialog::ListBounds() const {
  const platform::TPlatformWindow* window = PlatformWindow();
  return window ? window->ControlBounds(platform::QrvsId(1)) : platform::Rect{};
}

void TAtomBondDialog::Draw() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  platform::TPort& port = window->Port();
  const platform::Rect list = ListBounds();
  port.EraseRect(list);
  port.TextSize(10);
  for (std::size_t r = 0; r < mRules.size(); ++r) {
    const TBondData& rule = mRules[r];
    const int top = list.top + static_cast<int>(r) * kRowHeight, bottom = top + kRowHeight;
    // Rows that would cross the bottom edge are left out; later ones lie lower still, so the loop
    // can end.
    if (bottom > list.bottom) break;
    // The highlight is painted before the text, which it would otherwise cover.
    if (static_cast<int>(r) == mSelected) {
      port.ForeColor({52000, 52000, 65535});
      port.PaintRect(platform::MakeRect(list.left, top, list.right, bottom));
    }
    port.ForeColor({0, 0, 0});
    const std::string elements = std::string(Symbol(rule.atomicNumber1)) + " - " + Symbol(rule.atomicNumber2);
    const std::string lengths = platform::FormatText("%.2f - %.2f", rule.minLength, rule.maxLength);
    // Half the text's width is taken off to centre it: 40 pixels of text start at left + 10 and
    // end at left + 50.
    port.MoveTo(list.left + 30 - port.StringWidth(elements) / 2, bottom - 4);
    port.DrawString(elements);
    port.MoveTo(list.left + 100 - port.StringWidth(lengths) / 2, bottom - 4);
    port.DrawString(lengths);
    if (rule.draw) {
      port.MoveTo(list.left + 186, bottom - 10);
      port.LineTo(list.left + 190, bottom - 4);
      port.LineTo(list.left + 194, bottom - 14);
    }
  }
  port.TextSize(12);
  port.Flush();
}

void TAtomBondDialog::ClickList(platform::Point where) {
  const platform::Rect list = ListBounds();
  // The bottom strip of the list (its scroll bar) selects nothing.
  if (where.v >= list.bottom - 15) return;
  const int row = (where.v - list.top) / kRowHeight;
  // A click below the last rule gives -1, which clears the selection.
  mSelected = row >= 0 && row < static_cast<int>(mRules.size()) ? row : -1;
  mMouseLoc = {where.h - list.left, where.v - list.top};
  // The command may flip the rule's draw flag, so Apply follows to carry that to the crystal.
  // Apply also redraws the list when nothing is selected, where the command returns before
  // drawing.
  DoDialogCommand(kSelectCmd);
  Apply();
}

bool TAtomBondDialog::DoMouseDownInContent(const platform::TMouseEvent& event) {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return false;
  if (ListBounds().Contains(event.where)) {
    ClickList(event.where);
    return true;
  }
  if (window->ControlBounds(platform::QrvsId(30)).Contains(event.where)) {
    DoDialogCommand(kToggleAllCmd);
    // kToggleAllCmd changes only the dialog's copy and list, so the crystal is brought up to date
    // here.
    Apply();
    return true;
  }
  return TNibDialog::DoMouseDownInContent(event);
}

int TAtomBondDialog::PopupZ(int control) const {
  const platform::TPlatformWindow* window = PlatformWindow();
  const int item = window ? window->GetControlValue(platform::QrvsId(control)) : 0;
  // Popup items count from 1, so 0, which also stands for a missing window, gives -1.
  if (item < 1 || item > static_cast<int>(mElements.size())) return -1;
  return atomno(mElements[static_cast<std::size_t>(item - 1)].c_str());
}

// Reads both fields or gives nothing, so callers can return before touching a rule. Equal lengths
// are accepted; a reversed pair brings a message and selects the low field.
std::optional<std::pair<float, float>> TAtomBondDialog::LengthRange(int lowItem, int highItem) {
  const char* const range = "A bond length must lie from 0 to 1000 \u00C5";
  const std::optional<double> low = TypedNumber(*this, lowItem, 0, 1000, false, range);
  if (!low) return std::nullopt;
  const std::optional<double> high = TypedNumber(*this, highItem, 0, 1000, false, range);
  if (!high) return std::nullopt;
  if (*low > *high) {
    PutMessage("The shortest bond length must not exceed the longest");
    SelectDialogItemText(lowItem);
    return std::nullopt;
  }
  return std::pair{static_cast<float>(*low), static_cast<float>(*high)};
}

bool TAtomBondDialog::DoDialogCommand(std::uint32_t command) {
  platform::TPlatformWindow* window = PlatformWindow();
  // mSelected may be -1, so the commands that index mRules test this first.
  const bool selected = mSelected >= 0 && mSelected < static_cast<int>(mRules.size());
  switch (command) {
    case kSelectCmd: {
      // Disabled before the selection is tested, so that a click on no rule leaves it disabled; it
      // is enabled again once a rule has been loaded.
      if (window) window->EnableControl(platform::QrvsId(20), false);
      if (!selected) return false;
      TBondData& rule = mRules[static_cast<std::size_t>(mSelected)];
      char text[32];
      platform::FormatInto(text, sizeof text, "%.2f", rule.minLength);
      SetDialogItemText(4, text);
      platform::FormatInto(text, sizeof text, "%.2f", rule.maxLength);
      SetDialogItemText(5, text);
      // Only a click 200 to 219 pixels from the list's left edge flips the flag; elsewhere the row
      // is just selected.
      if (mMouseLoc.h >= 200 && mMouseLoc.h <= 219) rule.draw = !rule.draw;
      for (std::size_t k = 0; k < mElements.size() && window; ++k) {
        if (mElements[k] == Symbol(rule.atomicNumber1)) window->SetControlValue(platform::QrvsId(2), static_cast<int>(k) + 1);
        if (mElements[k] == Symbol(rule.atomicNumber2)) window->SetControlValue(platform::QrvsId(3), static_cast<int>(k) + 1);
      }
      if (window) window->EnableControl(platform::QrvsId(20), true);
      Draw();
      return false;
    }
    case kChangeCmd:
      if (selected) {
        const auto lengths = LengthRange(4, 5);
        // A refused length leaves the rule, its elements included, as it was.
        if (!lengths) return true;
        TBondData& rule = mRules[static_cast<std::size_t>(mSelected)];
        rule.atomicNumber1 = static_cast<std::int16_t>(PopupZ(2));
        rule.atomicNumber2 = static_cast<std::int16_t>(PopupZ(3));
        rule.minLength = lengths->first;
        rule.maxLength = lengths->second;
        rule.draw = true;
        Apply();
      }
      return true;
    case kAddCmd: {
      const auto lengths = LengthRange(4, 5);
      if (!lengths) return true;
      TBondData rule;
      rule.atomicNumber1 = static_cast<std::int16_t>(PopupZ(2));
      rule.atomicNumber2 = static_cast<std::int16_t>(PopupZ(3));
      rule.minLength = lengths->first;
      rule.maxLength = lengths->second;
      rule.draw = true;
      mRules.push_back(rule);
      Apply();
      return true;
    }
    case kOnCmd:
    case kOffCmd: {
      const auto range = LengthRange(14, 15);
      if (!range) return true;
      const int z1 = PopupZ(12), z2 = PopupZ(13);
      const auto [low, high] = *range;
      for (TBondData& rule : mRules)
        if (rule.atomicNumber1 == z1 && rule.atomicNumber2 == z2 && rule.minLength >= low && rule.maxLength <= high)
          rule.draw = command == kOnCmd;
      Apply();
      return true;
    }
    case kDeleteCmd:
      if (selected) {
        mRules.erase(mRules.begin() + mSelected);
        // The next rule moves up into the erased row, so keeping the index would select a rule
        // nobody clicked.
        mSelected = -1;
        if (window) window->EnableControl(platform::QrvsId(20), false);
      }
      Apply();
      return true;
    case kToggleAllCmd:
      // All rules get the same value, taken from mAllDrawn and not from their own flags, so a
      // mixed list becomes uniform.
      for (TBondData& rule : mRules) rule.draw = !mAllDrawn;
      mAllDrawn = !mAllDrawn;
      Draw();
      return true;
    default: return false;
  }
}

void TAtomBondDialog::CollectDialogInput() {
  StoreRules(mCrystal->mBondList, mRules);
  // A thickness being typed is taken once it is a number in range; OK asks for one.
  if (const auto thickness = ReadFieldNumber(GetDialogItemText(6).value_or(""), 0, 10))
    TGLCrystal::mBondThickness = static_cast<float>(*thickness);
}

void TAtomBondDialog::Apply() {
  // The rules and thickness must reach the crystal before its window redraws, or the picture would
  // show the previous ones.
  CollectDialogInput();
  Draw();
  if (TWindow* w = dynamic_cast<TWindow*>(mCrystal->GetWindow())) w->DoUpdate();
}
