// The 'cbed' command of the simulation: the parameter dialog, then one of the two methods, and
// the pattern shown in an image window.

#include <memory>
#include <utility>

#include "app/UserMessages.h"
#include "crystal/TCrystal.h"
#include "image/ImageDisplayServices.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "simulation/CBEDCommand.h"
#include "simulation/CBEDPattern.h"
#include "simulation/CBEDRecord.h"
#include "simulation/TQuorvalisDataObject.h"
#include "simulation/TSimulation.h"

namespace {

TCBEDCommandHooks& CBEDHookTable() {
  static TCBEDCommandHooks hooks;
  return hooks;
}

}  // namespace

TCBEDCommandHooks InstallCBEDCommandHooks(TCBEDCommandHooks hooks) {
  std::swap(CBEDHookTable(), hooks);
  return hooks;
}

const TCBEDCommandHooks& CBEDCommandHooks() { return CBEDHookTable(); }

bool TSimulation::CalculateCBEDPattern() {
  const TCBEDCommandHooks& hooks = CBEDCommandHooks();
  TCrystal* crystal = mDocument != nullptr ? mDocument->Crystal() : nullptr;
  if (crystal == nullptr) {
    PutMessage("A CBED pattern needs the document's crystal");
    return false;
  }
  CBEDRecord& record = gCBEDRecord;
  // A record that has never been through the dialog starts from the document's zone and voltage;
  // after that it keeps what the user set.
  if (record.discRadius == -1) {
    record.zoneAxis = TVector(mZoneAxis.x, mZoneAxis.y, mZoneAxis.z, 0);
    record.voltage = mMicroscope.voltage;
    record.foilNormal = record.zoneAxis;
  }
  if (!hooks.runParameterDialog || !hooks.runParameterDialog(*crystal, record)) return false;
  // Option forces the multislice method for this run without changing the record.
  const bool option = hooks.optionKeyDown && hooks.optionKeyDown();
  TCBEDPattern pattern;
  bool made = false;
  if (record.useBlochWaves && !option) {
    TBlochCBEDCrystal bloch;
    made = BlochCBEDCrystalOf(*crystal, record, bloch) &&
           CalculateBlochWaveCBEDPattern(bloch, record, pattern, hooks.maxThreads);
  } else {
    made = CalculateMultisliceCBEDPattern(record, pattern, hooks.maxThreads);
  }
  if (!made || !pattern.pattern) return false;
  auto image = std::make_unique<TImage>(pattern.pattern.get(), 90.0f);
  image->SetName(pattern.name.empty() ? std::string("Calculated CBED Pattern") : pattern.name);
  DisplayInNewWindow(std::move(image));
  return true;
}
