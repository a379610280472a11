/*
 * Keeps the two-sided link between listener and commander and supplies the default answers to
 * commands. Each attachment adds one entry on both sides, and detaching removes them in pairs
 * until this side is empty. Both lists are made on first use, so a null pointer stands for an
 * empty one.
 */
#include "app/TListener.h"

#include "app/TCommander.h"
#include "app/TMessage.h"

TListener::TListener(TCommander* commander) {
  if (commander != nullptr) AttachToCommander(commander);
}

TListener::~TListener() { NotifyCommandersOfRemoval(); }

void TListener::DoCommand(long /*id*/, bool* handled) { *handled = false; }

bool TListener::GetCommandStatus(long id, bool* enabled, bool* /*checked*/) {
  // Writes only when the id is declared; otherwise the caller's flag keeps its value.
  if (mMessages && mMessages->SupportsMessage(id)) *enabled = true;
  return false;
}

bool TListener::GetCommandStatus(TMessage& message, bool* enabled, bool* checked) {
  return GetCommandStatus(message.mId, enabled, checked);
}

bool TListener::ListenToMessage(TMessage& /*message*/) { return false; }

bool TListener::ListenToMessage(long id) {
  bool handled = false;
  DoCommand(id, &handled);
  return handled;
}

void TListener::AttachToCommander(TCommander* commander) {
  if (!mCommanders) mCommanders = std::make_unique<TCommanderList>();
  commander->mListeners->AddListener(this);
  mCommanders->AddCommander(commander);
}

void TListener::NotifyCommandersOfRemoval() {
  if (!mCommanders) return;
  // One entry of this listener leaves a commander's list for each entry of that commander here,
  // so a listener attached twice is removed twice.
  while (!mCommanders->Empty()) {
    TCommander* commander = mCommanders->GetCommander(0);
    // Removal takes the newest match, which is the entry just read, so each pass shortens the
    // list.
    mCommanders->RemoveCommander(commander);
    commander->mListeners->RemoveListener(this);
  }
  mCommanders.reset();
}

TMessageList& TListener::Messages() {
  if (!mMessages) mMessages = std::make_unique<TMessageList>();
  return *mMessages;
}
