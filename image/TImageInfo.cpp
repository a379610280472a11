/*
 * Builds the records that describe an image in words, shows them, and makes new ones for copies of
 * images. The constructors tag their record with kImageInfo, and CopyImageInfo switches on such
 * tags to choose the class of the new record.
 */
#include "image/TImageInfo.h"

#include "app/UserMessages.h"
#include "image/ImageServices.h"
#include "image/TExitWaveInfo.h"
#include "image/TImage.h"
#include "image/TPotentialInfo.h"
#include "platform/FormatText.h"

#include <cstdio>
#include <string>

namespace {

}  // namespace

void ShowImageInfo(const TObjectInfo& info) {
  WriteStatus(info.mInfoText);
  // A record whose object is null or not a TImage only has its text written.
  if (auto* image = dynamic_cast<TImage*>(info.mObject)) DrawImageDisplaySettings(image, true);
}

TImageInfo::TImageInfo(std::int32_t number, float thickness, float focus)
    : TObjectInfo(platform::FormatText("Image # %ld F = %.0fA T = %.0fA", static_cast<long>(number),
                                       static_cast<double>(focus), static_cast<double>(thickness))),
      mNumber(number),
      mThickness(thickness),
      mFocus(focus) {
  mInfoKind = kImageInfo;
}

TImageInfo::TImageInfo(std::string_view text) : TObjectInfo(text) { mInfoKind = kImageInfo; }

void TImageInfo::Show() { ShowImageInfo(*this); }

// Only text passes to the new record: an image record made here keeps mNumber, mThickness and
// mFocus at 0, even if its text names other values.
std::unique_ptr<TObjectInfo> CopyImageInfo(const TObjectInfo* source, bool plainForOtherKinds) {
  if (source == nullptr) return std::make_unique<TImageInfo>();
  switch (source->mInfoKind) {
    case TObjectInfo::kExitWaveInfo:
      return std::make_unique<TExitWaveInfo>(source->mInfoText);
    case TObjectInfo::kPotentialInfo:
      return std::make_unique<TPotentialInfo>(source->mInfoText);
    case TObjectInfo::kImageInfo:
      return std::make_unique<TImageInfo>(source->mInfoText);
    default:
      return std::make_unique<TImageInfo>(plainForOtherKinds ? std::string_view("Image")
                                                             : std::string_view(source->mInfoText));
  }
}
