#include "image/PastedImage.h"

#include <memory>

#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "image/TImageStack.h"
#include "image/TStackImage.h"

namespace {

void ShowCopyOf(const TImage& image) {
  auto copy = std::unique_ptr<TImage>(image.Copy());
  copy->SetName("untitled");
  DisplayInNewWindow(std::move(copy));
}

}  // namespace

bool ShowPastedImage(const TObject& object) {
  // Objects of other kinds may derive from images too (peak lists): the type decides.
  const platform::FourCharCode type = object.GetObjectType();
  if (type == TImage3D::kImage3DType) {
    const auto* volume = dynamic_cast<const TImage3D*>(&object);
    if (volume == nullptr) return false;
    // The copy and its section are named "untitled".
    auto copy = std::make_unique<TImage3D>(*volume, nullptr);
    TImage3D::Display(copy, nullptr);
    return true;
  }
  if (type == TStackImage::kStackImageType) {
    const auto* view = dynamic_cast<const TStackImage*>(&object);
    if (view == nullptr) return false;
    // A stack image that has lost its stack comes back as the image it shows.
    if (view->Stack() == nullptr) {
      ShowCopyOf(*view);
      return true;
    }
    std::unique_ptr<TImageStack> stack = TImageStack::CopyOf(*view->Stack());
    if (!stack) return true;  // the copy has said why
    stack->mName = "untitled";
    if (TImage* current = stack->GetImage(stack->mCurrentPosition)) current->SetName("untitled");
    TImageStack::Display(stack);
    return true;
  }
  if (type == TImage::kImageType || type == platform::FourChar("simg")) {
    const auto* image = dynamic_cast<const TImage*>(&object);
    if (image == nullptr) return false;
    ShowCopyOf(*image);
    return true;
  }
  return false;
}
