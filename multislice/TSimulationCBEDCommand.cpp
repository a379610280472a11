// The 'cbed' command of the simulation: the parameter dialog, then one of the two methods, and
// the pattern shown in an image window.

#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "app/UserMessages.h"
#include "crystal/TCrystal.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "multislice/CBEDCommand.h"
#include "multislice/CBEDPattern.h"
#include "diffraction/CBEDRecord.h"
#include "multislice/TSimulationDocument.h"
#include "multislice/TSimulation.h"

namespace {

TCBEDCommandHooks& CBEDHookTable() {
  static TCBEDCommandHooks hooks;
  return hooks;
}

// Whether two directions [u v w] point the same way.
bool CBEDZonesParallel(const TVector& a, const TVector& b) {
  const double cx = double(a.y) * b.z - double(a.z) * b.y, cy = double(a.z) * b.x - double(a.x) * b.z,
               cz = double(a.x) * b.y - double(a.y) * b.x;
  const double dot = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
  const double na = std::sqrt(double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z);
  const double nb = std::sqrt(double(b.x) * b.x + double(b.y) * b.y + double(b.z) * b.z);
  return dot > 0 && std::sqrt(cx * cx + cy * cy + cz * cz) <= 1e-4 * na * nb;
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
    // The multislice pattern is computed on the document's specimen, cut along its zone: another
    // zone in the record would place that zone's beams in the discs of this one.
    const TVector zone(float(long(record.zoneAxis.x)), float(long(record.zoneAxis.y)), float(long(record.zoneAxis.z)), 0);
    if (!CBEDZonesParallel(zone, mZoneAxis)) {
      char text[200];
      std::snprintf(text, sizeof text,
                    "The multislice CBED pattern is computed along the document's zone axis [%ld %ld %ld]; the "
                    "dialog's zone axis [%ld %ld %ld] differs",
                    std::lround(mZoneAxis.x), std::lround(mZoneAxis.y), std::lround(mZoneAxis.z), std::lround(zone.x),
                    std::lround(zone.y), std::lround(zone.z));
      PutMessage(text);
      return false;
    }
    made = CalculateMultisliceCBEDPattern(record, pattern, hooks.maxThreads);
  }
  if (!made || !pattern.pattern) return false;
  auto image = std::make_unique<TImage>(pattern.pattern.get(), 90.0f);
  image->SetName(pattern.name.empty() ? std::string("Calculated CBED Pattern") : pattern.name);
  DisplayInNewWindow(std::move(image));
  return true;
}
