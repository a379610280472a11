/*
 * Keeps a ring's focus and frequency consistent in both directions: Update takes a focus and Place
 * derives the frequency, while DragTo takes a frequency and derives the focus.
 */
#include "ctf/CFocusRing.h"

#include <cmath>

#include "ctf/CTFRecord.h"
#include "ctf/DefocusFromRings.h"
#include "ctf/FocusSettings.h"
#include "numeric/ElectronConstants.h"

CFocusRing::CFocusRing(const CTFRecord& record, short index) : mIndex(index) { Update(record, 0); }

void CFocusRing::Update(const CTFRecord& record, short index) {
  if (index != 0) mIndex = index;
  // Millimetres to ångströms: 0.6 mm becomes 6,000,000 Å.
  mCsA = record.csMm * 1e7f;
  mVoltage = record.voltage;
  mWavelength = record.voltage > 0 ? static_cast<float>(ElectronWavelength(record.voltage)) : 0.0f;
  mFocus = record.focus;
  Place();
}

void CFocusRing::Update(float focus, short index) {
  if (index != 0) mIndex = index;
  mFocus = focus;
  Place();
}

void CFocusRing::Place() {
  mQLimit = 2.0f;
  if (!(mCsA > 0) || !(mWavelength > 0)) {
    // 999 lies above the limit of 2, so Shown() is false.
    mQ = 999.0f;
    return;
  }
  const float q = RingFrequency(mFocus, mIndex, mCsA, mWavelength);
  // Both roots negative (a negative index with a positive focus): no position.
  mQ = std::isfinite(q) ? q : 999.0f;
  if (mIndex > 0) mQLimit = std::pow(static_cast<float>(mIndex) / (mCsA * mWavelength * mWavelength * mWavelength), 0.25f);
}

bool CFocusRing::DragTo(float q) {
  // Written as negated comparisons, the tests also refuse a NaN.
  if (!(q > 0) || !(q < mQLimit) || !(mWavelength > 0)) return false;
  mQ = q;
  mFocus = FocusForRing(q, mIndex, mCsA, mWavelength);
  return true;
}
