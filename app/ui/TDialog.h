#pragma once
// A dialog of numbered items ("item_<n>" in its layout, resources/nib/DLOG/<id>.ui), the older
// form beside the command-driven TNibDialog. A click on an item, or the key that stands for it,
// is a hit: Return and Enter hit the default item, Escape and Ctrl+period the cancel item,
// Ctrl+W the OK item. DoDialog runs until the OK item, or (when allowed) the cancel item, is hit.

#include <memory>

#include "app/ui/TWindow.h"

class TDialog : public TWindow {
public:
  // No window: a subclass makes its own.
  explicit TDialog(TCommander* commander = nullptr);
  // The layout of the id, shown in front of all windows.
  explicit TDialog(short dialogResourceID, TCommander* commander = nullptr);
  ~TDialog() override;

  // A hit of an item; the base does nothing.
  virtual void ProcessDialogHit(short item) { (void)item; }
  // Whether the OK item may end the dialog, after its hit was processed: a subclass that refuses
  // what was typed says why and answers false, and the dialog stays. The base answers true.
  virtual bool MayAccept() { return true; }
  // Runs until the dialog ends; true when it ended with item 1. A dialog without a window, or
  // whose hits nobody can give, ends at once with false.
  virtual bool DoDialog();

  void DoKeyDown(const platform::TKeyEvent& key) override;
  // Hits the item as a click would.
  void HitItem(short item);

  short mOKItem = 1;
  short mDefaultItem = 1;
  short mCancelItem = 2;
  bool mCmdWAllowed = true;
  bool mDefaultAllowed = true;
  bool mCancelAllowed = true;

private:
  class TItemEvents;
  std::unique_ptr<TItemEvents> mItemEvents;
  short mLastItem = 0;
  bool mEnded = false;
};
