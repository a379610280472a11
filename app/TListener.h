#pragma once
// A receiver of command ids and messages. It acts on the ids it knows and says whether it took
// them, and answers whether a command is enabled. Attachment is kept on both sides: a listener
// is in a commander's list exactly when the commander is in the listener's.

#include <memory>

#include "app/TCommanderList.h"
#include "app/TMessageList.h"

class TCommander;
struct TMessage;

class TListener {
public:
  // Attached to the commander when one is given, at the head of its list.
  explicit TListener(TCommander* commander = nullptr);
  // Detaches from every commander.
  virtual ~TListener();
  TListener(const TListener&) = delete;
  TListener& operator=(const TListener&) = delete;

  virtual void DoCommand(long id, bool* handled);
  // A declared id is enabled by default; false lets the next listener decide.
  virtual bool GetCommandStatus(long id, bool* enabled, bool* checked);
  virtual bool GetCommandStatus(TMessage& message, bool* enabled, bool* checked);
  virtual bool ListenToMessage(TMessage& message);
  // DoCommand with a handled flag that starts false; returns the flag.
  bool ListenToMessage(long id);

  // Attaches to one more commander, both ways; attaching twice makes two entries.
  void AttachToCommander(TCommander* commander);
  // Detaches from all commanders now, as the destructor would.
  void NotifyCommandersOfRemoval();

  // The declared message ids; made on first use.
  TMessageList& Messages();
  const TMessageList* GetMessages() const { return mMessages.get(); }
  const TCommanderList* GetCommanders() const { return mCommanders.get(); }

private:
  friend class TCommander;
  std::unique_ptr<TCommanderList> mCommanders;
  std::unique_ptr<TMessageList> mMessages;
};
