#pragma once
// Per-thread working storage that outlives its thread: when a thread ends, what it kept is handed
// to the next thread that asks for the same kind, so that runs on fresh threads (one pool of
// workers per run) find their tables, plans' grids and buffers already made and touched.

#include <memory>
#include <mutex>
#include <vector>

// This thread's object of type T (default-constructed the first time any thread asks, else the
// one a finished thread left). Distinct Tags give distinct objects of one type.
template <class T, class Tag = T>
T& KeptAcrossThreads() {
  struct TPool {
    std::mutex mutex;
    std::vector<std::unique_ptr<T>> free;
  };
  // Never destroyed: threads may end after the program's statics are gone.
  static TPool* const pool = new TPool;
  struct THolder {
    std::unique_ptr<T> object;
    ~THolder() {
      if (!object) return;
      std::lock_guard lock(pool->mutex);
      // Bounded, so that a burst of threads does not keep their storage for good.
      if (pool->free.size() < 64) pool->free.push_back(std::move(object));
    }
  };
  thread_local THolder holder;
  if (!holder.object) {
    {
      std::lock_guard lock(pool->mutex);
      if (!pool->free.empty()) {
        holder.object = std::move(pool->free.back());
        pool->free.pop_back();
      }
    }
    if (!holder.object) holder.object = std::make_unique<T>();
  }
  return *holder.object;
}
