/*
 * Gives the generic list's operations listener names; it stores bare pointers, so a listener must
 * leave the list before it is destroyed.
 */
#pragma once
// The listeners of a commander, newest first.

#include "app/TNewestFirstList.h"

class TListener;

class TListenerList : public TNewestFirstList<TListener*> {
public:
  void AddListener(TListener* listener) { Add(listener); }
  void RemoveListener(TListener* listener) { Remove(listener); }
  TListener* GetListener(int position) const { return Get(position); }
  bool FindListener(TListener* listener) const { return Contains(listener); }
};
