#pragma once
// The info record every crystal carries: "Crystal <title> Zone = [u,v,w]", shown on the status
// line when the crystal is clicked.

#include "app/TObjectInfo.h"

#include <string>
#include <string_view>

struct TVector;

class TCrystalInfo : public TObjectInfo {
public:
  explicit TCrystalInfo(std::string_view text) : TObjectInfo(text) { mInfoKind = kCrystalInfo; }
};

// The record's text for a crystal of this title looking down this zone axis; the components
// are truncated to integers.
std::string CrystalInfoText(const char* title, const TVector& zoneAxis);
