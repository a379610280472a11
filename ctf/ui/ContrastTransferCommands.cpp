/*
 * Ties command codes to the functions that carry them out, and hooks up the two-dimensional CTF
 * window and the live phase correlation window in the same way. The handlers keep no window or
 * document between calls: the image command is handed its window, and the document command looks
 * up the front document as it runs. One hook runs the other way, closing the CTF window when the
 * data it shows is destroyed.
 */
#include "ctf/ui/ContrastTransferCommands.h"

#include <memory>

#include "app/ui/ApplicationCommands.h"
#include "app/ui/TSelection.h"
#include "app/ui/TDisplayWindow.h"
#include "ctf/ui/FocusCommands.h"
#include "ctf/ui/TCTF2DWindow.h"
#include "ctf/ui/TCTFWindow.h"
#include "ctf/ui/TLivePhaseCorrelationWindow.h"
#include "reconstruction/ImageAlignment.h"
#include "document/ui/SimulationDocumentCommands.h"
#include "document/TCTFDataObject.h"
#include "document/TQuorvalisDataObject.h"
#include "image/TImage.h"
#include "imagewindow/ImageCommandTable.h"
#include "imagewindow/TImageWindow.h"
#include "numeric/Rect.h"
#include "platform/Geometry.h"

namespace {

// A copy of the window's image, or of its selected rectangle, named like the image.
std::unique_ptr<TImage> ImageOrSelectionCopy(TImageWindow& window) {
  TImage* image = window.Image();
  if (image == nullptr) return nullptr;
  std::unique_ptr<TImage> copy;
  if (const TSelection* selection = window.Selection()) {
    const platform::Rect& r = selection->mSelectionRect;
    // The corners go in the order top, left, bottom, right; swapping a pair would cut out the
    // wrong area.
    numeric::Rect area{r.top, r.left, r.bottom, r.right};
    copy = std::make_unique<TImage>(*image, &area);
  } else {
    copy = std::make_unique<TImage>(*image);
  }
  copy->SetName(image->mName);
  return copy;
}

}  // namespace

void InstallContrastTransferCommands() {
  using platform::FourChar;
  // The search owns a copy, so it cannot alter the window's image. A null copy makes
  // FindFocusFromImage return at once.
  InstallImageCommand(FourChar("fndf"), [](TImageWindow& window) {
    FindFocusFromImage(ImageOrSelectionCopy(window));
    return true;
  });
  InstallApplicationCommand(FourChar("fcpr"), [] { ChangeFindFocusParameters(); });
  InstallApplicationCommand(FourChar("FcSr"), [] { FindFocusOfImageSeries(); });
  // The transfer function is the open document's: offered with a document only.
  const auto openDocument = [] {
    // The cast gives null for a document of another type, which greys the command out just as a
    // missing window does.
    return gDisplayWindow ? dynamic_cast<TQuorvalisDataObject*>(gDisplayWindow->Document()) : nullptr;
  };
  InstallApplicationCommand(
      FourChar("dctf"),
      [openDocument] {
        if (TQuorvalisDataObject* document = openDocument()) ShowCTFWindow(document->CTFData());
      },
      [openDocument] { return openDocument() != nullptr; });
  InstallTwoDimensionalCTFCommand([](TQuorvalisDataObject& document) {
    OpenTwoDimensionalCTFWindow(document.GetMicroscope());
  });
  InstallLivePhaseCorrelationWindow([](const TArray& spectrum1, const TArray& spectrum2, float du2, float dv2,
                                       float focusDifference, float wavelength) {
    new TLivePhaseCorrelationWindow(spectrum1, spectrum2, du2, dv2, focusDifference, wavelength);
  });
  // The CTF window closes with its document's record.
  TCTFDataObject::SetDestroyedHook([](TCTFDataObject* data) {
    // Comparing the data leaves the window open when some other document's record is destroyed.
    if (gCTFWindow != nullptr && gCTFWindow->Data() == data) DeleteWindow(gCTFWindow);
  });
}
