#pragma once
// A doubly linked list that owns its entries and remembers the position after the entry it
// returned last. The atom data and the bond rules are read by position in ascending order
// (k = 0, 1, 2 ...), and the remembered position makes each such step a single link instead of a
// walk from the head.

#include <cstdint>
#include <memory>

template <class T>
class TListArray {
public:
  TListArray() = default;
  ~TListArray() { DeleteAllEntries(); }
  TListArray(const TListArray&) = delete;
  TListArray& operator=(const TListArray&) = delete;

  // Appends the entry at the tail; the list takes ownership.
  void AddEntry(T* entry) {
    auto* node = new Node{std::unique_ptr<T>(entry), nullptr, mTail};
    if (mTail) {
      mTail->next = node;
    } else {
      mHead = node;
      mCachedNode = node;
      mCachedIndex = 0;
    }
    ++mCount;
    mTail = node;
  }

  // The entry at position k (0-based), or null when k is out of range or the list is empty.
  T* GetEntry(long k) {
    if (!mHead || k < 0 || k > mCount - 1) return nullptr;
    Node* node = nullptr;
    if (k == mCachedIndex && mCachedNode) {
      node = mCachedNode;
    } else {
      node = mHead;
      for (long i = 0; i < k && node; ++i) node = node->next;
      if (!node) return nullptr;
    }
    Remember(node, k);
    return node->data.get();
  }

  // Removes and frees the node that holds this very entry (the pointer, not an equal entry),
  // searching from the tail; false when the entry is not in the list.
  bool DeleteEntry(const T* entry) {
    for (Node* node = mTail; node; node = node->prev) {
      if (node->data.get() == entry) {
        Unlink(node);
        return true;
      }
    }
    return false;
  }

  void DeleteAllEntries() {
    while (mTail) {
      Node* prev = mTail->prev;
      delete mTail;
      mTail = prev;
      --mCount;
    }
    mHead = nullptr;
    mCachedNode = nullptr;
    mCachedIndex = 0;
    mCount = 0;
  }

  long GetCount() const { return mCount; }

private:
  struct Node {
    std::unique_ptr<T> data;
    Node* next;
    Node* prev;
  };

  // After returning the entry at k: remember its successor at k + 1, or the head at 0 when k was
  // the last position.
  void Remember(Node* node, long k) {
    if (node->next) {
      mCachedNode = node->next;
      mCachedIndex = k + 1;
    } else {
      mCachedNode = mHead;
      mCachedIndex = 0;
    }
  }

  void Unlink(Node* node) {
    if (node->prev) node->prev->next = node->next; else mHead = node->next;
    if (node->next) node->next->prev = node->prev; else mTail = node->prev;
    delete node;
    --mCount;
    mCachedNode = mHead;
    mCachedIndex = 0;
  }

  std::int32_t mCount = 0;
  std::int32_t mCachedIndex = 0;
  Node* mTail = nullptr;
  Node* mHead = nullptr;
  Node* mCachedNode = nullptr;
};
