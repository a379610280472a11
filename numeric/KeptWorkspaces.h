#pragma once
// Large work blocks kept between calls of one shape. Fresh memory over a few tens of MB comes
// straight from the kernel and goes back to it on free, so a block made anew for every call pays
// a page fault per 4 KB page it touches, each time; a kept block is mapped already. Blocks are
// kept per name (the caller's purpose) and size, and handed to one borrower at a time; a borrower
// who finds them all in use gets a block of its own. Blocks come from AllocateFloats (64-byte
// aligned, huge pages where the kernel offers them) and are uninitialised when new.

#include "numeric/FloatBlock.h"

#include <cstdint>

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

// Frees every kept block that no one borrows: when a document closes, and before a computation
// is refused for want of memory. Returns the bytes freed.
std::uint64_t ReleaseKeptWorkspaces();

}  // namespace numeric
