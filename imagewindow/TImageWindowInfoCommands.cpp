// The statistics, palette, edit, raw-export and file commands of the image menu, and the
// in-place switch.

#include "imagewindow/ImageMenuActions.h"

#include "app/TDisplayObjectList.h"
#include "app/TObject.h"
#include "app/ui/FilePanels.h"
#include "app/ui/TCursorWindow.h"
#include "fileformats/RawData.h"
#include "image/ImageTypes.h"
#include "image/TImage.h"
#include "image/TPalette.h"
#include "imagewindow/TImageWindow.h"
#include "numeric/TArray.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/FormatText.h"

#include <cstdio>
#include <string>

namespace imagemenu {

namespace {

}  // namespace

// Reports values only, so Max and Min may write their positions into the same x and y;
// MinimumAndMaximum prints positions and therefore keeps a separate pair for each.
bool Statistics(TImageWindow& window) {
  TArray& a = *window.Image()->mData;
  long x = 0, y = 0;
  const double mean = a.Mean(nullptr);
  const float maximum = a.Max(&x, &y);
  const float minimum = a.Min(&x, &y);
  const double deviation = a.Stdv(nullptr);
  WriteImageStatistics(platform::FormatText("Min = %f\nMax = %f\nMean = %f\nStdv = %.2f", static_cast<double>(minimum),
                                            static_cast<double>(maximum), mean, deviation));
  return true;
}

bool MinimumAndMaximum(TImageWindow& window) {
  TArray& a = *window.Image()->mData;
  long maxX = 0, maxY = 0, minX = 0, minY = 0;
  const float maximum = a.Max(&maxX, &maxY);
  const float minimum = a.Min(&minX, &minY);
  WriteImageStatistics(platform::FormatText(
      "Min = %f \nat (%d,%d)\nMax = %f \nat (%d,%d)", static_cast<double>(minimum), static_cast<int>(minX),
      static_cast<int>(minY), static_cast<double>(maximum), static_cast<int>(maxX), static_cast<int>(maxY)));
  return true;
}

bool MeanAndDeviation(TImageWindow& window) {
  TArray& a = *window.Image()->mData;
  const double mean = a.Mean(nullptr);
  const double deviation = a.Stdv(nullptr);
  WriteImageStatistics(platform::FormatText("Mean = %f\nStd Dev = %f", mean, deviation));
  return true;
}

// An id other than the three named ones resets the image to its indexed palette. The redraw
// follows in each case.
bool Palette(TImageWindow& window, platform::FourCharCode id) {
  TImage* image = window.Image();
  if (id == platform::FourChar("Gray"))
    SetGrayScalePalette(image);
  else if (id == platform::FourChar("Rain"))
    SetRainbowPalette(image);
  else if (id == platform::FourChar("BlkB"))
    SetBlackBodyPalette(image);
  else
    image->ResetIndexedPalette();
  window.DoUpdate();
  return true;
}

// Edits one thing per call: the first object in list order that is both selected and editable,
// otherwise the image itself. Selected objects that cannot be edited are passed over.
bool EditObjectOrImage(TImageWindow& window) {
  const TDisplayObjectList& objects = window.DisplayObjects();
  for (int i = 0; i < objects.Count(); ++i)
    if (TObject* object = objects.GetObject(i); object->IsEditable() && object->IsSelected()) {
      object->Edit();
      window.DoUpdate();
      return true;
    }
  TImage* image = window.Image();
  if (!image->IsEditable()) return true;
  // Copied before Edit, so that a rename during the edit can be detected afterwards.
  const std::string name = image->mName;
  image->Edit();
  // The identity test comes first, so the name is read through the old pointer only while the
  // window still holds that image.
  if (window.Image() == image && image->mName != name && window.PlatformWindow() != nullptr)
    window.PlatformWindow()->SetTitle(window.WindowTagText() + " : " + image->mName);
  window.DoUpdate();
  return true;
}

// type must be the number of an ImageDataType, as the cast does not check it. A cancelled panel
// writes nothing and still returns true.
bool ExportRaw(TImageWindow& window, int type) {
  const auto path =
      ChooseSaveFile("Export Raw Data as", "Untitled", platform::FourChar("BIN "), platform::FourChar("QRVS"));
  if (!path) return true;
  ExportRawImage(*window.Image(), *path, static_cast<ImageDataType>(type), false);
  return true;
}

bool SaveCommand(TImageWindow& window, bool as) {
  // The unsaved mark goes only when the image was written.
  if (!(as ? window.SaveAs() : window.Save())) return true;
  // Only a plain Save refreshes the image and redraws here; Save As skips this step.
  if (!as) {
    window.UpdateImage(true);
    window.DoUpdate();
  }
  if (window.Image() != nullptr) window.Image()->mModified = false;
  return true;
}

// The flag is static, so one switch holds for all image windows. ApplyImageOperation reads it to
// choose between changing the image and showing a new one.
bool ToggleProcessInPlace(TImageWindow&) {
  TImageWindow::mProcessInPlace = !TImageWindow::mProcessInPlace;
  return true;
}

}  // namespace imagemenu
