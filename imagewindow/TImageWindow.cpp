#include "imagewindow/TImageWindow.h"

#include "image/TImage.h"
#include "app/ui/Prompts.h"
#include "app/ui/TCursorWindow.h"
#include "app/ui/TTextWindow.h"
#include "app/UserMessages.h"
#include "app/WindowTags.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

namespace {

platform::TWindowSpec ImageWindowSpec(const platform::Rect& rect) {
  platform::TWindowSpec spec;
  spec.layer = platform::WindowLayer::Document;
  const std::int32_t width = std::max(rect.Width(), 1);
  const std::int32_t height = std::max(rect.Height(), 1);
  spec.bounds = platform::MakeRect(0, 0, width, height);
  return spec;
}

}  // namespace

TImageWindow::TImageWindow(const platform::Rect& rect, const std::string& title, TImage* image,
                           TCommander* commander)
    : TWindow(ImageWindowSpec(rect), commander), mImage(image) {
  SetWindowType(kWindowType);
  if (const auto tag = AssignWindowTag(mImage->mWindowTag)) mWindowTag = *tag;
  mImage->mWindowTag = static_cast<std::int16_t>(mWindowTag);
  mImage->SetWindow(this);
  if (mImage->mName.empty()) mImage->mName = title;
  if (PlatformWindow() != nullptr)
    PlatformWindow()->SetTitle(WindowTagText(mWindowTag) + " : " + title);
  // An image given a place opens there; the others step down from the last one.
  if (const platform::Point at = mImage->WindowPosition(); at.h != -1)
    MoveTopLeftOfContentTo(at.h, at.v);
  else
    CascadeWindow(*this);
  Show();
}

TImageWindow::~TImageWindow() {
  if (mImage) mImage->SetWindow(nullptr);
  mImage.reset();
  if (mWindowTag >= 0) ReleaseWindowTag(mWindowTag);
}

void TImageWindow::SetImage(std::unique_ptr<TImage> image) {
  if (mImage) mImage->SetWindow(nullptr);
  mImage = std::move(image);
  if (!mImage) return;
  mImage->SetWindow(this);
  mImage->mWindowTag = static_cast<std::int16_t>(mWindowTag);
  Retitle();
  DoUpdate();
}

void TImageWindow::Retitle() {
  if (PlatformWindow() != nullptr && mImage)
    PlatformWindow()->SetTitle(WindowTagText(mWindowTag) + " : " + mImage->mName);
}

void TImageWindow::DoUpdate() {
  if (!mImage || PlatformWindow() == nullptr) return;
  if (mImage->mSizeChanged) {
    const platform::Rect r = mImage->GetImageDisplayRect();
    mImage->SetObjectRect(r);
    SetContentSize(std::max(r.Width(), 1), std::max(r.Height(), 1));
    mImage->mSizeChanged = false;
  }
  Draw();
}

void TImageWindow::DoMouseMoved(platform::Point where) {
  TWindow::DoMouseMoved(where);
  if (!mImage || gCursorWindow == nullptr) return;
  // The image fills its object rectangle, which may be magnified: scale back to whole pixels.
  const platform::Rect shown = mImage->GetObjectRect();
  if (!shown.Contains(where) || shown.Width() <= 0 || shown.Height() <= 0) return;
  const long x = static_cast<long>(where.h - shown.left) * mImage->mWidth / shown.Width();
  const long y = static_cast<long>(where.v - shown.top) * mImage->mHeight / shown.Height();
  const auto h = static_cast<short>(x);
  const auto v = static_cast<short>(y);
  if (mImage->mIsComplex)
    gCursorWindow->WriteCursorInfo(h, v, mImage->GetPixelAmplitude(x, y, 0),
                                   mImage->GetPixelPhase(x, y, 0));
  else
    gCursorWindow->WriteCursorInfo(h, v, mImage->GetPixelReal(x, y, 0));
}

void TImageWindow::Draw() {
  if (!mImage || PlatformWindow() == nullptr) return;
  platform::TPort& port = PlatformWindow()->Port();
  port.EraseRect(port.Bounds());
  mImage->Draw(port, true);
}

bool TImageWindow::AttemptClose() {
  SetContentChanged(mImage && mImage->mModified);
  return TWindow::AttemptClose();
}

int TImageWindow::AskSaveContent() {
  const std::string name = mImage ? mImage->mName : std::string();
  switch (SaveDialog("Save changes to the image \"" + name + "\" before closing?")) {
    case SaveAnswer::kDontSave:
      return 2;
    case SaveAnswer::kSave:
      // Until images can be written, keeping the window open is the only answer that keeps the
      // user's data.
      PutMessage("Images cannot be saved yet: the window stays open");
      return 3;
    default:
      return 3;
  }
}

platform::Rect TImageWindow::PortBounds() const {
  return PlatformWindow() != nullptr ? PlatformWindow()->Port().Bounds() : platform::Rect{};
}

void TImageWindow::ObjectRenamed(TObject&, std::string_view) { Retitle(); }

void TImageWindow::DetachAndClose(TObject& object) {
  if (mImage.get() == &object) (void)mImage.release();
  Close();
}

void TImageWindow::ObjectDestroyed(TObject& object) {
  if (mImage.get() == &object) (void)mImage.release();
}
