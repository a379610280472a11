/*
 * Builds the info records of projected potentials, with a fixed title or a given text, and shows
 * them through ShowImageInfo.
 */
#include "image/TPotentialInfo.h"

#include "image/TImageInfo.h"

TPotentialInfo::TPotentialInfo(std::int32_t number, float thickness)
    : TObjectInfo("Projected Potential"), mNumber(number), mThickness(thickness) {
  mInfoKind = kPotentialInfo;
}

TPotentialInfo::TPotentialInfo(std::string_view text) : TObjectInfo(text) {
  mInfoKind = kPotentialInfo;
}

void TPotentialInfo::Show() { ShowImageInfo(*this); }
