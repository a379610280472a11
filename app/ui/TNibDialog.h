#pragma once
// The base of the parameter dialogs: a window made from a layout, run modally until one of its
// buttons ends it. Buttons send 'ok  ' or 'save' (accept, after VerifyInput), 'not!' or 'clos'
// (cancel), 'no  ' (the third answer) and the dialog's own commands ('dg01' ...). A run answers
// 1 accepted, 0 cancelled, 2 the third answer. The caller fills the dialog (SetDialogData), runs
// it once, reads it (GetDialogData or the subclass's fields) and deletes it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/FieldNumber.h"
#include "app/ui/TWindow.h"

// A modal dialog is modal to the window system from its first show; a modeless one (a progress
// window) leaves the other windows usable until it runs modally itself, if ever, and stays in
// front of them.
enum class TDialogModality { kModal, kModeless };

class TNibDialog : public TWindow {
public:
  // The layout `windowName` of the layout file `nibFile`, shown at once when it was made.
  TNibDialog(const std::string& nibFile, const std::string& windowName,
             TCommander* commander = nullptr, TDialogModality modality = TDialogModality::kModal);
  ~TNibDialog() override;

  // Runs until a command ends the dialog and returns the result. A dialog whose window could
  // not be made says so and answers 0 (cancelled) at once.
  virtual short DoModal();
  // 0 when every field is valid, else the control number of the first invalid one.
  virtual short VerifyInput() { return 0; }
  // The dialog's own buttons; true when taken.
  virtual bool DoDialogCommand(std::uint32_t cmd) {
    (void)cmd;
    return false;
  }
  virtual void SetDialogData(void* record) { (void)record; }
  virtual void GetDialogData(void* record) { (void)record; }
  // Reads the controls into the subclass's fields when the dialog is accepted.
  virtual void CollectDialogInput() {}

  // A click in a dialog never switches the tool palette.
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  // Every key, Command keys included, goes to the control with the keyboard focus.
  void DoKeyDown(const platform::TKeyEvent& key) override;
  bool HandleCommand(std::uint32_t cmd) override;

  bool Done() const { return mDone; }
  short Result() const { return mResult; }

  // The number fields. OK refuses one that refuses its text (NumberFieldRefusal) with
  // RefuseNumberField, and the dialog stays. Checked in the order required, before VerifyInput;
  // a dimmed field is passed over.
  void RequireNumber(TNumberField field);
  void RequireNumber(int item, double lowest, double highest, std::string message);
  void RequireWholeNumber(int item, long lowest, long highest, std::string message);
  // The first required field that OK refuses, said as above; 0 when all hold numbers in range.
  short RefuseMistypedNumbers();

protected:
  bool mDone = false;
  short mResult = 0;

private:
  std::vector<TNumberField> mRequiredNumbers;
};

// The refusal of every number field: when the field refuses the text of the control `id`, says
// why through `say`, gives the control the keyboard focus with its text selected, and answers
// true; the caller keeps its dialog and computes nothing.
bool RefuseNumberField(platform::TPlatformWindow& window, platform::ControlId id, const TNumberField& field,
                       const std::function<void(std::string_view)>& say);
// The number the window's field (qrvs_<item>) holds; else, after RefuseNumberField (the message
// going to PutMessage), none. An empty field that keeps its value gives none without a word.
std::optional<double> TypedNumber(TWindow& window, const TNumberField& field);
std::optional<double> TypedNumber(TWindow& window, int item, double lowest, double highest, bool whole,
                                  const std::string& message);

// The number fields of a window that takes them as one types. While a field's text is not (yet)
// wholly a number within its bounds ("1e", "-", a decimal comma) the window keeps the value in
// force and says nothing; the keys that confirm the field, Return, Enter and Tab (which confirms
// the field it leaves), say why once and select the field's text again.
class TLiveNumberFields {
public:
  void Add(TNumberField field);
  // The field at `item` that takes what `bounds` takes.
  void Add(int item, TNumberField bounds);
  void Add(int item, double lowest, double highest, std::string message);
  bool Holds(int item) const { return Find(item) != nullptr; }
  // The key typed while `focused` had the keyboard focus (after the field took it). For another
  // key than a confirming one in a field: that field, and its number when it holds one. For a
  // confirming key on a field that holds no number: why, said once, the field selected again,
  // and no field (0); a confirming key on a field that holds a number gives no field either (the
  // number was taken as it was typed).
  struct TTyped {
    int item = 0;
    std::optional<double> number;
  };
  TTyped KeyTyped(TWindow& window, int focused, const platform::TKeyEvent& key);
  // The field's number, quietly: none while its text is no number within its bounds.
  std::optional<double> Number(const TWindow& window, int item) const;
  // The field's number for a button that uses it: none after saying why (TypedNumber).
  std::optional<double> Confirmed(TWindow& window, int item) const;
  static bool Confirms(const platform::TKeyEvent& key);

private:
  const TNumberField* Find(int item) const;
  std::vector<TNumberField> mFields;
  int mLastTyped = 0;  // the field the last key that was no confirmation went to
};
