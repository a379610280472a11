/*
 * Turns masks into factor arrays and multiplies images by them, and gives the concrete masks their
 * shared notice, text and copy helpers. GetMask supplies the factors: Apply uses those of one
 * mask, while ApplyCombinedMasks first merges a whole list through CombinedMasks. Both paths reset
 * the image's statistics once the pixels have changed, and both clear the real-inverse flag only
 * on a transform in FFT order.
 */
#include "image/TMask.h"

#include "app/TMessage.h"
#include "app/TObjectList.h"
#include "image/FourierMaskArrays.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "platform/NumberText.h"

#include <cmath>
#include <cstdio>

TMask::~TMask() {
  if (mObjectList != nullptr) {
    mOwnedByList = false;
    mObjectList->RemoveObject(this);
    mObjectList = nullptr;
  }
  SendMaskChanged();
}

std::unique_ptr<TArray> TMask::GetMask(const TImage&) const { return nullptr; }

void TMask::Apply(TImage& image) const {
  std::unique_ptr<TArray> factors = GetMask(image);
  if (!factors) return;
  *image.mData *= *factors;
  image.mData->ResetStatistics();
  if (KeepsInverseComplex() && MaskGridOf(image).fftOrder) image.mInverseIsReal = false;
}

std::unique_ptr<TArray> TMask::CombinedMasks(const TObjectList& objects, const TImage& image, bool* keepsComplex) {
  std::unique_ptr<TArray> combined;
  if (keepsComplex != nullptr) *keepsComplex = false;
  for (int i = 0; i < objects.Count(); ++i) {
    const auto* mask = dynamic_cast<const TMask*>(objects.GetObject(i));
    if (mask == nullptr) continue;
    std::unique_ptr<TArray> factors = mask->GetMask(image);
    if (!factors) continue;
    // Masks without factors were skipped above, so a mask that contributes nothing cannot mark the
    // inverse as complex.
    if (keepsComplex != nullptr && mask->KeepsInverseComplex()) *keepsComplex = true;
    if (!combined) {
      // The result takes its size from the image and its storage mode from the first mask that
      // yields factors.
      combined = std::make_unique<TArray>(image.mData->mWidth, image.mData->mHeight);
      combined->mStorageMode = factors->mStorageMode;
    }
    combined->Max(factors.get());
  }
  return combined;
}

bool TMask::ApplyCombinedMasks(const TObjectList& objects, TImage& image) {
  bool keepsComplex = false;
  const std::unique_ptr<TArray> combined = CombinedMasks(objects, image, &keepsComplex);
  if (!combined) return false;
  *image.mData *= *combined;
  image.mData->ResetStatistics();
  if (keepsComplex && MaskGridOf(image).fftOrder) image.mInverseIsReal = false;
  return true;
}

void TMask::CloseOptionsWindows(const TObjectList& objects) {
  for (int i = 0; i < objects.Count(); ++i)
    if (auto* mask = dynamic_cast<TMask*>(objects.GetObject(i))) mask->CloseOptionsWindow();
}

void TMask::SendMaskChanged() {
  if (!IsAnyoneListeningToMessage(kMasksChanged)) return;
  TMessage message{kMasksChanged, nullptr};
  BroadCastMessage(message);
}

int TMask::InfoDecimals(double value) {
  // Written as a negation so that NaN, which fails every comparison, also ends here.
  if (!(value > 0) || !std::isfinite(value)) return 0;
  // 250 has a logarithm of about 2.4, cut to 2, and gets 1 decimal; 0.05 gives -1.3, cut to -1,
  // and gets 4.
  const int d = 3 - static_cast<int>(std::trunc(std::log10(value)));
  return d > 0 ? d : 0;
}

std::string TMask::InfoUnit(CalibrationUnit unit, bool compact) {
  switch (unit) {
    case CalibrationUnit::kPixels: return "Px";
    case CalibrationUnit::kAngstrom: return "Å";
    case CalibrationUnit::kNanometre: return "nm";
    case CalibrationUnit::kReciprocalPixels: return compact ? "Px-1" : "1/Px";
    case CalibrationUnit::kReciprocalAngstrom: return compact ? "Å-1" : "1/Å";
    case CalibrationUnit::kReciprocalNanometre: return compact ? "nm-1" : "1/nm";
    default: return {};
  }
}

std::string TMask::Fixed(double value, int decimals) {
  char text[128];
  // The cap matters for tiny values: InfoDecimals asks for 52 decimals for 5e-50.
  platform::FormatInto(text, sizeof text, "%.*f", decimals > 40 ? 40 : decimals, value);
  return text;
}

void TMask::CopyMaskFieldsTo(TMask& copy) const {
  copy.mObjectRect = mObjectRect;
  copy.mMagnification = mMagnification;
  copy.centerX = centerX;
  copy.centerY = centerY;
  copy.maskType = maskType;
  copy.edgeWidth = edgeWidth;
  copy.hitPart = 0;
  copy.SetInfo(GetObjectInfoText());
}
