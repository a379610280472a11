#pragma once
// The message ids a listener declares it wants to see.

#include "app/TNewestFirstList.h"

class TMessageList : public TNewestFirstList<long> {
public:
  void AddMessage(long id) { Add(id); }
  void RemoveMessage(long id) { Remove(id); }
  bool SupportsMessage(long id) const { return Contains(id); }
};
