/*
 * Runs a modal dialog whose items are known by number. Clicks reach HitItem through a handler
 * wrapped around the one the window already had, and keys reach it through DoKeyDown, so both
 * follow one path: the hit is recorded, handed to ProcessDialogHit, and may set mEnded. DoDialog
 * keeps the modal loop going until mEnded is true and takes its answer from mLastItem.
 */
#include "app/ui/TDialog.h"

#include <string>

#include "app/ui/EventDispatch.h"
#include "platform/ui/PlatformWindow.h"

// Passes the window's events on to the handler TWindow installed and adds the item hits.
class TDialog::TItemEvents : public platform::TWindowHandler {
public:
  TItemEvents(TDialog& dialog, platform::TWindowHandler* base) : mDialog(dialog), mBase(base) {}
  void CloseRequested(platform::TPlatformWindow& window) override { mBase->CloseRequested(window); }
  void Activated(bool active) override { mBase->Activated(active); }
  void Draw(platform::TPort& port) override { mBase->Draw(port); }
  void BoundsChanged(bool sizeChanged, bool originChanged) override {
    mBase->BoundsChanged(sizeChanged, originChanged);
  }
  bool MouseDown(const platform::TMouseEvent& event) override { return mBase->MouseDown(event); }
  void MouseMoved(platform::Point where) override { mBase->MouseMoved(where); }
  void Wheel(platform::Point where, int delta) override { mBase->Wheel(where, delta); }
  void KeyDown(const platform::TKeyEvent& key, int focusedControl) override {
    mBase->KeyDown(key, focusedControl);
  }
  void Idle() override { mBase->Idle(); }
  bool HandleCommandEvent(platform::FourCharCode id, platform::CommandKind kind) override {
    return mBase->HandleCommandEvent(id, kind);
  }
  void ItemHit(int item) override {
    RunEventHandler([&] { mDialog.HitItem(static_cast<short>(item)); });
  }

private:
  TDialog& mDialog;
  platform::TWindowHandler* mBase;
};

TDialog::TDialog(TCommander* commander) : TWindow(commander) {
  SetWindowLayer(TWindowLayerKind::kDialog);
}

TDialog::TDialog(short dialogResourceID, TCommander* commander)
    : TWindow("DLOG", std::to_string(dialogResourceID), commander) {
  SetWindowLayer(TWindowLayerKind::kDialog);
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  // The wrapper holds a plain pointer to the handler it replaces, so that handler has to be
  // fetched before SetHandler and must outlive the wrapper.
  mItemEvents = std::make_unique<TItemEvents>(*this, window->Handler());
  window->SetHandler(mItemEvents.get());
  window->MakeModal();
  Show();
  if (mDefaultAllowed) window->SetDefaultButton(platform::ItemId(mDefaultItem));
}

TDialog::~TDialog() {
  // No event may reach the item handler once it is gone.
  if (PlatformWindow() != nullptr) PlatformWindow()->SetHandler(nullptr);
}

// ProcessDialogHit runs before MayAccept, so a subclass can take in what was typed before it
// judges it. With the default numbers, a hit of item 5 is processed but ends nothing; a hit of
// item 1 ends the dialog unless MayAccept refuses.
void TDialog::HitItem(short item) {
  mLastItem = item;
  ProcessDialogHit(item);
  if (item == mOKItem && !MayAccept()) return;
  if (item == mOKItem || (mCancelAllowed && item == mCancelItem)) mEnded = true;
}

bool TDialog::DoDialog() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return false;
  if (mDefaultAllowed) window->SetDefaultButton(platform::ItemId(mDefaultItem));
  if (mCancelAllowed) window->SetCancelButton(platform::ItemId(mCancelItem));
  mEnded = false;
  mLastItem = 0;
  Show();
  Select();
  window->RunModalLoop([this] { return mEnded; });
  // The loop may come back with mEnded still false, so both are tested. Cancelling with item 2
  // ends the dialog but answers false.
  return mEnded && mLastItem == 1;
}

void TDialog::DoKeyDown(const platform::TKeyEvent& key) {
  // With the command modifier down the method returns here, so a modified Return or Escape is not
  // also taken as the plain key.
  if (key.modifiers.command) {
    if (platform::IsAbortKey(key) && mCancelAllowed)
      HitItem(mCancelItem);
    else if ((key.charCode == 'w' || key.charCode == 'W') && mCmdWAllowed)
      HitItem(mOKItem);
    return;
  }
  if ((key.charCode == 13 || key.charCode == 3) && mDefaultAllowed)
    HitItem(mDefaultItem);
  else if (key.charCode == 27 && mCancelAllowed)
    HitItem(mCancelItem);
}
