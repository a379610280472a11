#pragma once
// The growable array that holds every collection of the CIF model. Elements are held by value in
// raw storage for `capacity` elements, of which the first `length` are constructed. When the
// storage changes, elements move by move construction. A full array grows by the larger of the
// shortfall and twice its growth step, and the step becomes the amount grown, so an array filled
// one element at a time is re-made a logarithmic number of times (capacities 1, 3, 7, 15, ...).
// Subscripts are checked against the length; callers check their counts first, so the range
// handler is never reached from file content.

#include <algorithm>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "cif/CifString.h"

template <class T>
class ReVarCifArray {
public:
  ReVarCifArray() { Allocate(1); }
  ReVarCifArray(const ReVarCifArray& other) {
    Allocate(1);
    CopyN(other.mData, other.mLength);
  }
  ReVarCifArray(ReVarCifArray&& other) noexcept
      : mData(other.mData), mLength(other.mLength), mCapacity(other.mCapacity),
        mStep(other.mStep) {
    other.mData = nullptr;
    other.mLength = 0;
    other.mCapacity = 0;
    other.mStep = 1;
  }
  ReVarCifArray& operator=(const ReVarCifArray& other) {
    if (&other != this) CopyN(other.mData, other.mLength);
    return *this;
  }
  ReVarCifArray& operator=(ReVarCifArray&& other) noexcept {
    if (&other == this) return *this;
    DestroyAll();
    ::operator delete(mData);
    mData = other.mData;
    mLength = other.mLength;
    mCapacity = other.mCapacity;
    mStep = other.mStep;
    other.mData = nullptr;
    other.mLength = 0;
    other.mCapacity = 0;
    other.mStep = 1;
    return *this;
  }
  ~ReVarCifArray() {
    DestroyAll();
    ::operator delete(mData);
  }

  unsigned Length() const { return mLength; }
  unsigned Capacity() const { return mCapacity; }
  unsigned GrowthStep() const { return mStep; }
  unsigned DimLength() const { return mLength; }
  bool Empty() const { return mLength == 0; }

  unsigned CheckIndex(unsigned i) const {
    if (i < mLength) return i;
    return HandleRangeError("CifArray", i, mLength);
  }
  T& operator[](unsigned i) {
    unsigned k = CheckIndex(i);
    return k < mLength ? mData[k] : Scratch();
  }
  const T& operator[](unsigned i) const {
    unsigned k = CheckIndex(i);
    return k < mLength ? mData[k] : Scratch();
  }
  T* begin() { return mData; }
  T* end() { return mData + mLength; }
  const T* begin() const { return mData; }
  const T* end() const { return mData + mLength; }
  T& Last() { return (*this)[mLength - 1]; }

  // Places copies of up to n elements of src at pos (pos past the end appends); returns how
  // many were placed. With a growth step of 0 only what fits in the capacity is taken.
  unsigned InsertNAt(unsigned pos, const T* src, unsigned n) {
    if (n == 0 || !src) return 0;
    if (src + n > mData && src < mData + mLength) {
      // The source lies in this array, which may move: copy it out first.
      ReVarCifArray<T> copy;
      copy.CopyN(src, n);
      return InsertMovedAt(pos, copy.mData, n);
    }
    unsigned count = MakeRoom(pos, n);
    for (unsigned k = 0; k < count; ++k) new (mData + pos + k) T(src[k]);
    mLength += count;
    return count;
  }
  unsigned Add(const T& e) { return InsertNAt(mLength, &e, 1); }
  unsigned Add(T&& e) {
    if (&e >= mData && &e < mData + mLength) return Add(static_cast<const T&>(e));
    return InsertMovedAt(mLength, &e, 1);
  }
  // Moves n elements of src in at pos.
  unsigned InsertMovedAt(unsigned pos, T* src, unsigned n) {
    if (n == 0 || !src) return 0;
    unsigned count = MakeRoom(pos, n);
    for (unsigned k = 0; k < count; ++k) new (mData + pos + k) T(std::move(src[k]));
    mLength += count;
    return count;
  }

  unsigned DeleteAt(unsigned pos, unsigned n) {
    if (pos >= mLength || n == 0) return 0;
    unsigned end = n > mLength - pos ? mLength : pos + n;
    for (unsigned k = pos; k < end; ++k) mData[k].~T();
    unsigned removed = end - pos;
    for (unsigned k = end; k < mLength; ++k) {
      new (mData + k - removed) T(std::move(mData[k]));
      mData[k].~T();
    }
    mLength -= removed;
    return removed;
  }
  void Clear() { DeleteAt(0, mLength); }

  // Makes the array hold copies of src[0, n).
  void CopyN(const T* src, unsigned n) {
    if (n > 0 && src + n > mData && src < mData + mLength) {
      ReVarCifArray<T> copy;
      copy.CopyN(src, n);
      *this = std::move(copy);
      return;
    }
    if (n > mCapacity) {
      unsigned by = n - mCapacity >= 2 * mStep ? n - mCapacity : 2 * mStep;
      Grow(by);
    }
    if (n < mLength) DeleteAt(n, mLength - n);
    unsigned common = std::min(n, mLength);
    for (unsigned k = 0; k < common; ++k) mData[k] = src[k];
    if (n > mLength) InsertNAt(mLength, src + mLength, n - mLength);
  }

  // Moves the array to storage for `capacity` elements; with keep the first elements stay,
  // without it all are destroyed. 0 (nothing changed) when the growth step is 0 or the storage
  // cannot be had.
  int Realloc(unsigned capacity, int keep) {
    if (mStep == 0) return 0;
    T* data = capacity ? static_cast<T*>(::operator new(sizeof(T) * size_t(capacity), std::nothrow))
                       : nullptr;
    if (capacity && !data) return 0;
    if (!keep) {
      DestroyAll();
    } else if (capacity < mLength) {
      for (unsigned k = capacity; k < mLength; ++k) mData[k].~T();
      mLength = capacity;
    }
    for (unsigned k = 0; k < mLength; ++k) {
      new (data + k) T(std::move(mData[k]));
      mData[k].~T();
    }
    ::operator delete(mData);
    mData = data;
    mCapacity = capacity;
    return 1;
  }
  int Grow(unsigned by) {
    mStep = by;
    if (by == 0) return 0;
    if (by > UINT32_MAX - mCapacity) return 0;
    return Realloc(mCapacity + by, 1);
  }
  // Gives back the slots past the length.
  void FreeExtra() {
    if (mCapacity > mLength && mLength > 0) Realloc(mLength, 1);
  }

private:
  void Allocate(unsigned capacity) {
    mData = static_cast<T*>(::operator new(sizeof(T) * size_t(capacity), std::nothrow));
    mCapacity = mData ? capacity : 0;
  }
  void DestroyAll() {
    for (unsigned k = 0; k < mLength; ++k) mData[k].~T();
    mLength = 0;
  }
  // Grows when needed, opens a gap of up to n slots at pos (clamped to the length), and returns
  // its size; the slots of the gap hold no object.
  unsigned MakeRoom(unsigned& pos, unsigned n) {
    if (n > mCapacity - mLength && mStep != 0)
      Grow(std::max(n - (mCapacity - mLength), 2 * mStep));
    unsigned count = std::min(n, mCapacity - mLength);
    if (pos >= mLength) {
      pos = mLength;
      return count;
    }
    for (unsigned k = mLength; k-- > pos;) {
      new (mData + k + count) T(std::move(mData[k]));
      mData[k].~T();
    }
    return count;
  }
  static T& Scratch() {
    static T scratch;
    scratch = T();
    return scratch;
  }

  T* mData = nullptr;
  unsigned mLength = 0;
  unsigned mCapacity = 0;
  unsigned mStep = 1;
};
