#pragma once
// A list of untyped pointers, newest first, that dialogs use to offer a choice of objects. It
// owns its entries, not the objects.

#include "app/TNewestFirstList.h"

class TLinkedList : public TNewestFirstList<void*> {
public:
  void AddListObject(void* object) { Add(object); }
  void DeleteListObject(void* object) { Remove(object); }
  void* GetListObject(int position) const { return Get(position); }
};
