#pragma once
// Memory kept between calls, and its one owner. Fresh memory over a few tens of MB comes straight
// from the kernel and goes back to it on free, so a block made anew for every call pays a page
// fault per 4 KB page it touches, each time; tables and plans cost their making. What is kept for
// the next call is held by a store, and every store is listed here, so that ReleaseKeptWorkspaces
// frees all of it that no one is using: when a document closes, and before a computation is
// refused for want of memory. Four kinds of store:
// - TKeptWorkspace: large float blocks kept per name (the caller's purpose) and size, handed to
//   one borrower at a time; a borrower who finds them all in use gets a block of its own. Blocks
//   come from AllocateFloats (64-byte aligned, huge pages where the kernel offers them) and are
//   uninitialised when new.
// - KeptPerThread<T, Tag>(): one object of a kind per thread, borrowed for a call; what a thread
//   kept goes to the next thread that asks when it ends. Work that spans calls (a fit between its
//   steps) keeps the object lent from one lease to the next (KeepLent), out of a release's reach.
// - TKeptResult<Key, Value>: one value kept for the whole key it was made from.
// - TKeptObject<T>: one object kept from one use to the next (a window's buffers between
//   paintings, a long operation's working memory between runs), lent by Use().

#include "app/UserMessages.h"
#include "numeric/FloatBlock.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace numeric {

class TKeptWorkspace {
public:
  // A block of `floats` floats for as long as this lives. Throws TOutOfMemory.
  TKeptWorkspace(const char* name, long floats);
  ~TKeptWorkspace();
  TKeptWorkspace(const TKeptWorkspace&) = delete;
  TKeptWorkspace& operator=(const TKeptWorkspace&) = delete;

  float* get() const { return mBlock.get(); }

private:
  const char* mName;
  long mFloats;
  TFloatBlock mBlock;
};

// Frees everything kept that no one is using now. Returns the bytes freed.
std::uint64_t ReleaseKeptWorkspaces();
// The bytes kept now and not in use (what ReleaseKeptWorkspaces would free).
std::uint64_t KeptWorkspaceBytes();
// The memory available to a computation that needs `need` bytes (AvailableMemoryBytes; 0 when not
// known): when it is less, what is kept is released first and the memory measured again.
std::uint64_t AvailableMemoryFor(std::uint64_t need);

// A holder of kept memory, listed from its construction to its destruction. IdleBytes and
// ReleaseIdle come from any thread, also from an allocation refused on a thread that has borrowed
// from this very store: they never wait for a borrower, and skip what is lent out.
class TKeptStore {
public:
  TKeptStore();
  virtual ~TKeptStore();
  TKeptStore(const TKeptStore&) = delete;
  TKeptStore& operator=(const TKeptStore&) = delete;

  // The bytes kept and not lent out.
  virtual std::uint64_t IdleBytes() = 0;
  // Frees what is kept and not lent out; the bytes freed.
  virtual std::uint64_t ReleaseIdle() = 0;
};

// The bytes an object of a kept kind holds: its own KeptBytes() when it has one, else its size.
template <class T>
std::uint64_t KeptBytesOf(const T& object) {
  if constexpr (requires { object.KeptBytes(); })
    return sizeof(T) + static_cast<std::uint64_t>(object.KeptBytes());
  else
    return sizeof(T);
}

// A kept object lent to the calling thread until this goes.
template <class T>
class TKeptLease {
public:
  // `borrowed` (when given) is the lending thread's own mark, cleared with `lent`; `held` (when
  // given) its mark that the object stays lent after the lease.
  TKeptLease(T* object, std::atomic<bool>* lent, bool* borrowed = nullptr, bool* held = nullptr)
      : mObject(object), mLent(lent), mBorrowed(borrowed), mHeld(held) {}
  TKeptLease(TKeptLease&& other) noexcept
      : mObject(std::exchange(other.mObject, nullptr)),
        mLent(std::exchange(other.mLent, nullptr)),
        mBorrowed(std::exchange(other.mBorrowed, nullptr)),
        mHeld(std::exchange(other.mHeld, nullptr)) {}
  TKeptLease& operator=(TKeptLease&&) = delete;
  ~TKeptLease() {
    if (mBorrowed != nullptr) *mBorrowed = false;
    if (mLent != nullptr && (mHeld == nullptr || !*mHeld)) mLent->store(false, std::memory_order_release);
  }
  T& operator*() const { return *mObject; }
  T* operator->() const { return mObject; }
  // True: the object stays lent to this thread when the lease goes, so that no release frees it,
  // until a later lease of it on this thread is told false (or the thread ends, which drops it).
  // For per-thread objects (KeptPerThread); other leases ignore it.
  void KeepLent(bool keep) const {
    if (mHeld != nullptr) *mHeld = keep;
  }

private:
  T* mObject;
  std::atomic<bool>* mLent;
  bool* mBorrowed;
  bool* mHeld;
};

namespace kept_detail {

// One thread's object of a kind; `lent` while its thread or a release uses it.
template <class T>
struct TSlot {
  std::unique_ptr<T> object;
  std::atomic<bool> lent{false};
  bool borrowed = false;  // by its own thread (read only there)
  bool held = false;      // kept lent between its own thread's leases (read only there)
};

template <class T, class Tag>
class TPerThreadStore final : public TKeptStore {
public:
  // Never destroyed: threads may end after the program's statics are gone.
  static TPerThreadStore& Instance() {
    static TPerThreadStore* const store = new TPerThreadStore;
    return *store;
  }

  void Enter(TSlot<T>* slot) {
    const std::lock_guard lock(mMutex);
    mSlots.push_back(slot);
  }
  // A thread ends: its object waits for the next thread (a bounded number of them), unless the
  // thread held it for work it left unfinished.
  void Leave(TSlot<T>* slot) {
    std::unique_ptr<T> dropped;
    {
      const std::lock_guard lock(mMutex);
      std::erase(mSlots, slot);
      if (slot->object && !slot->held && mLeft.size() < 64)
        mLeft.push_back(std::move(slot->object));
      else
        dropped = std::move(slot->object);
    }
  }
  std::unique_ptr<T> TakeLeft() {
    const std::lock_guard lock(mMutex);
    if (mLeft.empty()) return nullptr;
    std::unique_ptr<T> object = std::move(mLeft.back());
    mLeft.pop_back();
    return object;
  }

  std::uint64_t IdleBytes() override {
    std::uint64_t bytes = 0;
    Visit([&](std::unique_ptr<T>& object) { bytes += KeptBytesOf(*object); });
    return bytes;
  }
  std::uint64_t ReleaseIdle() override {
    std::vector<std::unique_ptr<T>> freed;
    std::uint64_t bytes = 0;
    Visit([&](std::unique_ptr<T>& object) {
      bytes += KeptBytesOf(*object);
      freed.push_back(std::move(object));
    });
    return bytes;  // freed here, outside the lock
  }

private:
  TPerThreadStore() = default;

  // Calls f on every kept object that is not lent out, holding it meanwhile.
  template <class F>
  void Visit(F f) {
    const std::lock_guard lock(mMutex);
    for (TSlot<T>* slot : mSlots) {
      bool idle = false;
      if (!slot->lent.compare_exchange_strong(idle, true, std::memory_order_acquire)) continue;
      if (slot->object) f(slot->object);
      slot->lent.store(false, std::memory_order_release);
    }
    for (std::unique_ptr<T>& object : mLeft) f(object);
    std::erase(mLeft, nullptr);
  }

  std::mutex mMutex;
  std::vector<TSlot<T>*> mSlots;
  std::vector<std::unique_ptr<T>> mLeft;
};

}  // namespace kept_detail

// This thread's object of type T, lent to the caller while the lease lives: default-constructed
// the first time, else what this thread kept or what a finished thread left (unless released
// meanwhile). Distinct Tags give distinct objects of one type. A second lease of one kind on one
// thread while the first lives is a fault (std::logic_error).
template <class T, class Tag = T>
TKeptLease<T> KeptPerThread() {
  using TStore = kept_detail::TPerThreadStore<T, Tag>;
  struct THolder {
    kept_detail::TSlot<T> slot;
    THolder() { TStore::Instance().Enter(&slot); }
    ~THolder() { TStore::Instance().Leave(&slot); }
  };
  thread_local THolder holder;
  kept_detail::TSlot<T>& slot = holder.slot;
  if (slot.borrowed) throw std::logic_error("A kept work object was borrowed twice on one thread");
  // Only a release running this moment can hold it (unless this thread still holds it).
  if (!slot.held)
    for (bool idle = false; !slot.lent.compare_exchange_weak(idle, true, std::memory_order_acquire); idle = false)
      std::this_thread::yield();
  slot.borrowed = true;
  struct TReturn {
    kept_detail::TSlot<T>& slot;
    bool done = false;
    ~TReturn() {
      if (done) return;
      slot.borrowed = false;
      if (!slot.held) slot.lent.store(false, std::memory_order_release);
    }
  } giveBack{slot};
  if (!slot.object) slot.object = TStore::Instance().TakeLeft();
  if (!slot.object) slot.object = std::make_unique<T>();
  giveBack.done = true;
  return TKeptLease<T>(slot.object.get(), &slot.lent, &slot.borrowed, &slot.held);
}

// One value kept for the whole key it was made from (compared by ==, so a field added to the key
// takes part at once), shared by every thread; callers take turns.
template <class TKey, class TValue>
class TKeptResult final : public TKeptStore {
public:
  // Sets `out` to the value for `key`: a copy of the kept one when the key is the same, else what
  // make(out) makes, which is kept (unless memory is short). True when it was made anew.
  template <class Make>
  bool Get(const TKey& key, TValue& out, Make&& make) {
    const std::lock_guard turn(mTurn);
    // Held against a release by a flag, not a mutex: copying and making allocate, and an
    // allocation refused comes back through ReleaseKeptWorkspaces, maybe on this very thread.
    while (!Hold()) std::this_thread::yield();
    struct TLetGo {
      std::atomic<bool>& busy;
      ~TLetGo() { busy.store(false, std::memory_order_release); }
    } letGo{mBusy};
    if (mValue && mKey == key) {
      out = *mValue;
      return false;
    }
    make(out);
    mValue.reset();
    try {
      mValue = std::make_unique<TValue>(out);
      mKey = key;
    } catch (const TOutOfMemory&) {
      mValue.reset();  // not kept: the next call makes it again
    } catch (const std::bad_alloc&) {
      mValue.reset();
    }
    return true;
  }

  std::uint64_t IdleBytes() override {
    if (!Hold()) return 0;
    const std::uint64_t bytes = mValue ? KeptBytesOf(*mValue) : 0;
    mBusy.store(false, std::memory_order_release);
    return bytes;
  }
  std::uint64_t ReleaseIdle() override {
    if (!Hold()) return 0;
    std::unique_ptr<TValue> freed = std::move(mValue);
    mBusy.store(false, std::memory_order_release);
    return freed ? KeptBytesOf(*freed) : 0;
  }

private:
  bool Hold() {
    bool idle = false;
    return mBusy.compare_exchange_strong(idle, true, std::memory_order_acquire);
  }

  std::mutex mTurn;
  std::atomic<bool> mBusy{false};
  TKey mKey{};
  std::unique_ptr<TValue> mValue;
};

// One object of a kind kept from one use to the next, made on the first use. A use is a lease
// (Use()); uses may nest on the thread using the object, and the callers see to it that one
// thread at a time does. A release frees the object only while no use lives, and never waits
// for one. The type may be incomplete where the store is declared and destroyed: the first use,
// where it is complete, records how to measure it, and the shared pointer how to delete it.
template <class T>
class TKeptObject final : public TKeptStore {
public:
  class TUse {
  public:
    explicit TUse(TKeptObject& store) : mStore(&store) {}
    TUse(TUse&& other) noexcept : mStore(std::exchange(other.mStore, nullptr)) {}
    TUse& operator=(TUse&&) = delete;
    ~TUse() {
      if (mStore != nullptr) mStore->mUsers.fetch_sub(1, std::memory_order_release);
    }
    T& operator*() const { return *mStore->mObject; }
    T* operator->() const { return mStore->mObject.get(); }

  private:
    TKeptObject* mStore;
  };

  TKeptObject() = default;
  // A copy starts without the object, so that two owners never share it.
  TKeptObject(const TKeptObject&) : TKeptStore() {}
  TKeptObject& operator=(const TKeptObject&) { return *this; }

  // The object, made now when there is none, lent until the use goes.
  TUse Use() {
    for (int users = mUsers.load(std::memory_order_relaxed);;) {
      if (users < 0) {  // a release is measuring or freeing it this moment
        std::this_thread::yield();
        users = mUsers.load(std::memory_order_relaxed);
      } else if (mUsers.compare_exchange_weak(users, users + 1, std::memory_order_acquire)) {
        break;
      }
    }
    TUse use(*this);
    if (!mObject) {
      mObject = std::make_shared<T>();
      mBytes = [](const void* object) { return KeptBytesOf(*static_cast<const T*>(object)); };
    }
    return use;
  }

  std::uint64_t IdleBytes() override {
    if (!Hold()) return 0;
    const std::uint64_t bytes = mObject ? mBytes(mObject.get()) : 0;
    mUsers.store(0, std::memory_order_release);
    return bytes;
  }
  std::uint64_t ReleaseIdle() override {
    if (!Hold()) return 0;
    std::shared_ptr<T> freed = std::move(mObject);
    mUsers.store(0, std::memory_order_release);
    return freed ? mBytes(freed.get()) : 0;  // freed here, after the store is open again
  }

private:
  // Takes the store from nobody's use to a release's (−1).
  bool Hold() {
    int idle = 0;
    return mUsers.compare_exchange_strong(idle, -1, std::memory_order_acquire);
  }

  std::atomic<int> mUsers{0};  // the uses living, −1 while a release holds it
  std::shared_ptr<T> mObject;
  std::uint64_t (*mBytes)(const void*) = nullptr;
};

}  // namespace numeric
