#pragma once
// A notification sent to every listener of a commander: an id and a pointer whose meaning the id
// fixes ('sCol' points at the number of the clicked column, 'Lfft' at an image).

struct TMessage {
  long mId = 0;
  void* mData = nullptr;
  // Set by a sender that gives mData's contents away and has one listener to ask: that listener
  // may take them, leaving the object valid with contents of its own in their place.
  bool mDataMayBeTaken = false;
};
