/*
 * Copies the lens values out of a microscope into a plot record, rescaling some, and reports each
 * record's destruction through one hook shared by all records.
 */
#include "document/TCTFDataObject.h"

#include <utility>

#include "specimen/TMicroscope.h"

namespace {
// A function-local static is built on first use, so the hook can be set even during static
// initialisation.
std::function<void(TCTFDataObject*)>& DestroyedHook() {
  static std::function<void(TCTFDataObject*)> hook;
  return hook;
}
}  // namespace

TCTFDataObject::TCTFDataObject(const TMicroscope& m)
    : mDefocus(m.mFocus), mCsMm(m.mCsA * 1e-7f), mCs5Mm(m.mCs5A * 1e-7f), mSpread(m.mFocusSpread),
      mConvergenceMrad(1000.0f * m.mConvergenceRad), mVoltage(m.mVoltage), mWavelength(m.mWavelength) {}

TCTFDataObject::~TCTFDataObject() {
  if (DestroyedHook()) DestroyedHook()(this);
}

void TCTFDataObject::SetDestroyedHook(std::function<void(TCTFDataObject*)> hook) { DestroyedHook() = std::move(hook); }
