#pragma once
// The commanders a listener is attached to, newest first.

#include "app/TNewestFirstList.h"

class TCommander;

class TCommanderList : public TNewestFirstList<TCommander*> {
public:
  void AddCommander(TCommander* commander) { Add(commander); }
  void RemoveCommander(TCommander* commander) { Remove(commander); }
  TCommander* GetCommander(int position) const { return Get(position); }
  bool FindCommander(TCommander* commander) const { return Contains(commander); }
};
