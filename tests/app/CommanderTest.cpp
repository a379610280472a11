/*
 * Tests how a commander passes commands and messages to its listeners, and how the two sides
 * forget each other on destruction. Recording listeners append their letter to a shared string, so
 * one comparison shows both who was asked and in what order. Listeners attach in their
 * constructors, which makes declaration order the attachment order, and the newest is asked first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "app/TCommander.h"
#include "app/TLinkedList.h"
#include "app/TListener.h"
#include "app/TMessage.h"

namespace {

// A listener that records every question it is asked in a shared journal and takes one id.
class TRecordingListener : public TListener {
public:
  // The default of 0 makes a listener that declines, as no test that checks for a taker broadcasts
  // id 0.
  TRecordingListener(TCommander* commander, char name, std::string* journal, long takes = 0)
      : TListener(commander), mName(name), mJournal(journal), mTakes(takes) {}
  using TListener::ListenToMessage;

  // Broadcasting a bare id arrives here. The answer is written either way, so a refusal is
  // explicit too.
  void DoCommand(long id, bool* handled) override {
    *mJournal += mName;
    *handled = (id == mTakes);
  }
  bool ListenToMessage(TMessage& message) override {
    *mJournal += mName;
    return message.mId == mTakes;
  }

private:
  char mName;
  std::string* mJournal;
  long mTakes;
};

// C declines, B takes the command and A is never reached, although it would take it as well. With
// an id nobody takes, all three are asked.
TEST(Commander, CommandBroadcastAsksNewestFirstAndStopsAtTheFirstTaker) {
  std::string journal;
  TCommander commander;
  TRecordingListener a(&commander, 'A', &journal, platform::FourChar("calc"));
  TRecordingListener b(&commander, 'B', &journal, platform::FourChar("calc"));
  TRecordingListener c(&commander, 'C', &journal);

  commander.BroadCastMessage(platform::FourChar("calc"));
  EXPECT_EQ(journal, "CB");
  EXPECT_TRUE(commander.MessageHandled());

  journal.clear();
  commander.BroadCastMessage(platform::FourChar("none"));
  EXPECT_EQ(journal, "CBA");
  EXPECT_FALSE(commander.MessageHandled());
}

TEST(Commander, MessageBroadcastReachesEveryListenerEvenAfterOneTookIt) {
  std::string journal;
  TCommander commander;
  TMessage message{platform::FourChar("sCol"), nullptr};
  // With no listener attached, the broadcast must still leave a definite "not handled".
  commander.BroadCastMessage(message);
  EXPECT_FALSE(commander.MessageHandled());

  TRecordingListener a(&commander, 'A', &journal);
  TRecordingListener b(&commander, 'B', &journal, platform::FourChar("sCol"));
  TRecordingListener c(&commander, 'C', &journal);
  commander.BroadCastMessage(message);
  // B takes the message and A is still asked; the later refusal from A must not clear the handled
  // state.
  EXPECT_EQ(journal, "CBA");
  EXPECT_TRUE(commander.MessageHandled());
}

TEST(Commander, ListenerPositionsCountFromTheNewest) {
  std::string journal;
  TCommander commander;
  TRecordingListener a(&commander, 'A', &journal);
  TRecordingListener b(&commander, 'B', &journal);
  const TListenerList& list = commander.Listeners();
  EXPECT_EQ(list.GetListener(0), &b);
  EXPECT_EQ(list.GetListener(1), &a);
  // Positions past either end give null, not a wrapped or clamped entry.
  EXPECT_EQ(list.GetListener(2), nullptr);
  EXPECT_EQ(list.GetListener(-1), nullptr);
}

TEST(Commander, ListenerAttachedTwiceIsAskedTwiceAndLeavesNoEntryWhenDestroyed) {
  std::string journal;
  TCommander commander;
  {
    TRecordingListener a(&commander, 'A', &journal);
    // The constructor has attached it once already. Destruction has to remove both entries, or the
    // commander would keep a pointer to a dead listener.
    a.AttachToCommander(&commander);
    commander.BroadCastMessage(1);
    EXPECT_EQ(journal, "AA");
  }
  EXPECT_EQ(commander.Listeners().Count(), 0);
}

// The listener belongs to two commanders, so losing the first must remove just that entry and keep
// the other.
TEST(Commander, DestroyedCommanderLeavesItsListenersAliveAndUnattached) {
  std::string journal;
  auto commander = std::make_unique<TCommander>();
  TRecordingListener a(commander.get(), 'A', &journal);
  TCommander other;
  a.AttachToCommander(&other);
  commander.reset();
  ASSERT_NE(a.GetCommanders(), nullptr);
  EXPECT_EQ(a.GetCommanders()->Count(), 1);
  EXPECT_EQ(a.GetCommanders()->GetCommander(0), &other);
}

// The killer attaches after the victim and is therefore asked first. It destroys the victim in the
// middle of the broadcast, which must then not follow the victim's former entry; an empty journal
// shows this.
TEST(Commander, ListenerDestroyedDuringABroadcastIsNotAsked) {
  std::string journal;
  TCommander commander;
  auto victim = std::make_unique<TRecordingListener>(&commander, 'V', &journal);

  class TKiller : public TListener {
  public:
    TKiller(TCommander* c, std::unique_ptr<TRecordingListener>* victim)
        : TListener(c), mVictim(victim) {}
    void DoCommand(long, bool* handled) override {
      mVictim->reset();
      *handled = false;
    }
    // Points to the test's own unique_ptr, so the reset leaves that null and the victim isn't
    // deleted again at the end of the test.
    std::unique_ptr<TRecordingListener>* mVictim;
  } killer(&commander, &victim);

  commander.BroadCastMessage(7);
  EXPECT_EQ(journal, "");
  EXPECT_FALSE(commander.MessageHandled());
}

// Whether anyone listens is decided by the ids declared in Messages(), not by asking the
// listeners, so the journal plays no part.
TEST(Commander, DeclaredMessagesEnableByDefaultAndFindTheirListener) {
  std::string journal;
  TCommander commander;
  TRecordingListener a(&commander, 'A', &journal);
  TRecordingListener b(&commander, 'B', &journal);
  const long id = platform::FourChar("Lfft");
  EXPECT_FALSE(commander.IsAnyoneListeningToMessage(id));

  a.Messages().AddMessage(id);
  EXPECT_TRUE(commander.IsAnyoneListeningToMessage(id));
  EXPECT_EQ(commander.GetListenerToMessage(id), &a);

  // Starts false, so the true seen below must come from the call, even though it returns false.
  bool enabled = false, checked = false;
  EXPECT_FALSE(commander.GetListenerCommandStatus(id, &enabled, &checked));
  EXPECT_TRUE(enabled);
  EXPECT_FALSE(checked);

  a.Messages().RemoveMessage(id);
  EXPECT_FALSE(commander.IsAnyoneListeningToMessage(id));
}

TEST(Commander, LinkedListIsNewestFirstAndRemovesTheFirstOccurrence) {
  int x = 0, y = 0;
  TLinkedList list;
  list.AddListObject(&x);
  list.AddListObject(&y);
  list.AddListObject(&x);
  // The list reads x, y, x from the newest; removing the first x leaves y, x. Deleting z, which
  // was never added, changes nothing.
  list.DeleteListObject(&x);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetListObject(0), &y);
  EXPECT_EQ(list.GetListObject(1), &x);
  int z = 0;
  list.DeleteListObject(&z);
  EXPECT_EQ(list.Count(), 2);
}

}  // namespace
