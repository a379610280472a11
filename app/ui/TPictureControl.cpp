/*
 * Draws a button by copying one of two ready-made pictures into its bounds, chosen by the selected
 * flag, and falls back to the plain control when that picture is absent.
 */
#include "app/ui/TPictureControl.h"

#include "app/ui/ControlPictures.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/Port.h"

TPictureControl::TPictureControl(const platform::Rect& bounds_, short normalId, short selectedId, Callback callback_)
    : TControl(bounds_, "", callback_) {
  SetPictures(normalId, selectedId);
}

TPictureControl::~TPictureControl() = default;

// The pictures are made for the size the bounds have now; if the bounds change later, Draw
// stretches them until this is called again.
void TPictureControl::SetPictures(short normalId, short selectedId) {
  normalPicture = MakeControlPicture(normalId, bounds.Width(), bounds.Height());
  selectedPicture = MakeControlPicture(selectedId, bounds.Width(), bounds.Height());
}

void TPictureControl::Draw(platform::TPort& port) {
  const auto& picture = selected ? selectedPicture : normalPicture;
  if (!picture) {
    TControl::Draw(port);
    return;
  }
  platform::CopyBits(picture->Port(), port, picture->Bounds(), bounds, platform::TransferMode::Copy);
  // Painting the grey pattern in Bic mode turns the pattern's set pixels white and leaves the
  // others, which fades the picture. The one-pixel inset keeps its edge at full strength.
  if (dimmed) {
    const auto saved = port.SaveState();
    port.PenNormal();
    port.BackColor(platform::kWhite);
    port.PenPattern(platform::kGrayPattern);
    port.PenMode(platform::TransferMode::Bic);
    port.PaintRect(platform::MakeRect(bounds.left + 1, bounds.top + 1, bounds.right - 1, bounds.bottom - 1));
    port.RestoreState(*saved);
  }
}
