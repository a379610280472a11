/*
 * Stores peaks oldest first and translates the newest-first index at each access, so adding a peak
 * is a cheap append.
 */
#include "ctf/CPeakList.h"

void CPeakList::AddPeak(const CPeak& peak) { mPeaks.push_back(std::make_unique<CPeak>(peak)); }

CPeak* CPeakList::GetPeak(int index) {
  if (index < 0 || index >= Count()) return nullptr;
  // Of five peaks, index 0 is element 4 and index 4 is element 0.
  return mPeaks[static_cast<std::size_t>(Count() - 1 - index)].get();
}

const CPeak* CPeakList::GetPeak(int index) const { return const_cast<CPeakList*>(this)->GetPeak(index); }

void CPeakList::RemovePeak(int index) {
  if (index < 0 || index >= Count()) return;
  mPeaks.erase(mPeaks.begin() + (Count() - 1 - index));
}

void CPeakList::RemovePeak(const CPeak* peak) {
  for (auto it = mPeaks.begin(); it != mPeaks.end(); ++it)
    if (it->get() == peak) {
      mPeaks.erase(it);
      return;
    }
}
