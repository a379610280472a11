/*
 * Hands command ids and messages to attached listeners. Broadcasts and status queries walk a
 * snapshot and check each listener again before calling it, so handlers may attach or detach
 * listeners on the way. An id stops at its first taker, while a message goes to all still
 * attached.
 */
#include "app/TCommander.h"

#include "app/TListener.h"
#include "app/TMessage.h"

TCommander::TCommander() : mListeners(std::make_unique<TListenerList>()) {}

TCommander::~TCommander() { RemoveAllListeners(); }

void TCommander::BroadCastMessage(long id) {
  mMessageHandled = false;
  // The walk follows the list as it stood when the broadcast began: a listener attached on the
  // way is not asked.
  for (TListener* listener : mListeners->Snapshot()) {
    // The check has to come before the call, because the snapshot may hold the address of a
    // listener already destroyed.
    if (listener == nullptr || !StillListening(listener)) continue;
    if (listener->ListenToMessage(id)) {
      mMessageHandled = true;
      return;
    }
  }
}

void TCommander::BroadCastMessage(TMessage& message) {
  mMessageHandled = false;
  for (TListener* listener : mListeners->Snapshot()) {
    if (listener == nullptr || !StillListening(listener)) continue;
    if (listener->ListenToMessage(message)) mMessageHandled = true;
  }
}

bool TCommander::GetListenerCommandStatus(long id, bool* enabled, bool* checked) {
  for (TListener* listener : mListeners->Snapshot()) {
    if (listener == nullptr || !StillListening(listener)) continue;
    if (listener->GetCommandStatus(id, enabled, checked)) return true;
  }
  return false;
}

bool TCommander::IsAnyoneListeningToMessage(long id) const { return GetListenerToMessage(id); }

TListener* TCommander::GetListenerToMessage(long id) const {
  for (int i = 0; i < mListeners->Count(); ++i) {
    TListener* listener = mListeners->GetListener(i);
    // Consults only the declared messages and runs no handler, so a listener that declares none is
    // passed over.
    if (listener != nullptr && listener->GetMessages() != nullptr &&
        listener->GetMessages()->SupportsMessage(id))
      return listener;
  }
  return nullptr;
}

void TCommander::RemoveAllListeners() {
  while (!mListeners->Empty()) {
    // Takes the first entry anew each time because the list shrinks; removing it here first keeps
    // the loop moving even for a null entry.
    TListener* listener = mListeners->GetListener(0);
    mListeners->RemoveListener(listener);
    if (listener != nullptr && listener->mCommanders) listener->mCommanders->RemoveCommander(this);
  }
}
