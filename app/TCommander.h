#pragma once
// A commander passes command ids and messages on to the listeners attached to it, the most
// recently attached first. The application, the display window, image windows and tables are
// commanders; windows and model objects are listeners.

#include <memory>

#include "app/TListenerList.h"

class TListener;
struct TMessage;

class TCommander {
public:
  TCommander();
  // Detaches every listener (both ways); the listeners live on.
  virtual ~TCommander();
  TCommander(const TCommander&) = delete;
  TCommander& operator=(const TCommander&) = delete;

  // Asks the listeners newest first and stops at the first that takes the id.
  void BroadCastMessage(long id);
  // Gives the message to every listener, newest first; never stops early.
  void BroadCastMessage(TMessage& message);
  // Whether a listener took the last broadcast.
  bool MessageHandled() const { return mMessageHandled; }

  // Asks each listener's GetCommandStatus newest first; true at the first that answers true.
  // The caller sets the flags before the call; whichever listeners were asked may write them.
  bool GetListenerCommandStatus(long id, bool* enabled, bool* checked);
  bool IsAnyoneListeningToMessage(long id) const;
  // The newest listener that declared the id; null when none did.
  TListener* GetListenerToMessage(long id) const;
  void RemoveAllListeners();

  const TListenerList& Listeners() const { return *mListeners; }

private:
  friend class TListener;
  // A listener is asked only while it is still attached: one destroyed by an earlier listener
  // of the same broadcast is skipped.
  bool StillListening(TListener* listener) const { return mListeners->FindListener(listener); }

  std::unique_ptr<TListenerList> mListeners;
  bool mMessageHandled = false;
};
