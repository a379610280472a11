#include "app/ui/TPicture.h"

#include "platform/ui/OffscreenWorld.h"

namespace {

std::unique_ptr<platform::TOffscreenWorld> CopyOf(const platform::TOffscreenWorld& source) {
  const platform::Rect bounds = source.Bounds();
  auto copy = std::make_unique<platform::TOffscreenWorld>(
      platform::MakeRect(0, 0, bounds.Width(), bounds.Height()), 32);
  platform::CopyBits(source.Port(), copy->Port(), bounds, copy->Bounds(),
                     platform::TransferMode::Copy);
  return copy;
}

}  // namespace

TPicture::TPicture(const platform::TOffscreenWorld& picture) : mPicture(CopyOf(picture)) {
  mObjectType = kPictureType;
  SetObjectRect(mPicture->Bounds());
}

TPicture::~TPicture() = default;

void TPicture::Draw(platform::TPort& port, bool) {
  platform::CopyBits(mPicture->Port(), port, mPicture->Bounds(), GetObjectRect(),
                     platform::TransferMode::Copy);
}

TPicture* TPicture::Copy() const {
  auto* copy = new TPicture(*mPicture);
  copy->SetObjectRect(GetObjectRect());
  if (mInfo) copy->SetInfo(GetObjectInfoText());
  return copy;
}
