#include "graph/TGraphWindow.h"

#include "app/UserMessages.h"
#include "app/ui/ClipboardTransfer.h"
#include "app/ui/TClipBoard.h"
#include "app/ui/TCursorWindow.h"
#include "graph/TGraphOptionsWindow.h"
#include "image/ImageDisplayServices.h"
#include "image/TImage.h"
#include "imagewindow/TImageWindow.h"
#include "numeric/TArray.h"
#include "platform/FileReplace.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Printing.h"
#include "platform/ui/SystemBeep.h"

#include <cstdio>
#include <fstream>

using platform::FourChar;

namespace {

bool IsGraphKind(ImageDisplayMode kind) {
  return kind == ImageDisplayMode::kLineGraphDisplay || kind == ImageDisplayMode::kXYGraphDisplay ||
         kind == ImageDisplayMode::kComplexGraphDisplay;
}

// The statistics texts go to the log and the status line.
void ShowGraphStatistics(const std::string& text) {
  Report(text);
  WriteStatus(text);
}

// Writes the text through a replacement file, so a failed write leaves the old file as it was.
bool WriteGraphTextFile(const std::filesystem::path& file, const std::string& text) {
  return platform::ReplaceFileContents(file, text);
}

// The conversion of complex data to one of its real forms, with the image's bookkeeping.
void ConvertComplexGraph(TImage& image, std::uint32_t cmd) {
  TArray& a = *image.mData;
  if (cmd == FourChar("cvim"))
    a.ImaginaryPart(false);
  else if (cmd == FourChar("cvm2"))
    a.Intensity(false);
  else if (cmd == FourChar("cvmo"))
    a.Modulus(false);
  else if (cmd == FourChar("cvph"))
    a.Phase(false);
  else
    a.RealPart(false);
  image.mIsComplex = false;
  image.mInverseIsReal = true;
  image.mFixedLimits = false;
  image.mComplexDisplay = ComplexDisplay::kModulus;
  a.ResetStatistics();
  image.mContrast = 1.0f;
  image.mBrightness = 0.5f;
  if (cmd == FourChar("cvph")) image.mLogDisplay = false;
  image.mWidth = a.mWidth;
  image.mHeight = a.mHeight;
}

}  // namespace

void TGraphWindow::ProcessImage(const std::string& copyPrefix, const std::function<bool(TImage&)>& operation,
                                bool alwaysCopy) {
  TImage* image = mGraph.mGraphImage.get();
  if (image == nullptr) return;
  if (TImageWindow::mProcessInPlace && !alwaysCopy) {
    DeleteMarker();
    if (!operation(*image)) return;
    UpdateData();
    DoUpdate(true);
    return;
  }
  auto copy = std::make_unique<TImage>(image, nullptr);
  copy->mDisplayType = image->mDisplayType;
  if (!operation(*copy)) return;
  copy->SetName(copyPrefix + image->mName);
  copy->mWindowTag = -1;
  auto* window = new TGraphWindow(copy.release());
  window->DoUpdate(false);
}

bool TGraphWindow::UpdateCommandStatus(std::uint32_t cmd) {
  const TImage* image = mGraph.mGraphImage.get();
  const bool complex = image != nullptr && image->mData->mIsComplex;
  bool enabled = false;
  switch (cmd) {
    case FourChar("acrl"): enabled = image != nullptr && image->mIsRealSpace && !complex; break;
    case FourChar("avST"): enabled = image != nullptr && image->GetObjectType() == FourChar("stkI"); break;
    case FourChar("clos"):
      enabled = true;
      if (mOptionsWindow != nullptr) platform::SetMenuCommandText(cmd, "Close Graph Options Window");
      else platform::SetMenuCommandText(cmd, "Close");
      break;
    case FourChar("conv"): enabled = image != nullptr && !complex; break;
    case FourChar("copy"):
    case FourChar("mndv"):
    case FourChar("mnmx"):
    case FourChar("stat"):
    case FourChar("prnt"):
    case FourChar("stmn"): enabled = true; break;
    case FourChar("cvim"):
    case FourChar("cvm2"):
    case FourChar("cvmo"):
    case FourChar("cvph"):
    case FourChar("cvrl"): enabled = complex; break;
    case FourChar("fft "):
    case FourChar("pwsp"): enabled = image != nullptr && image->mIsRealSpace; break;
    case FourChar("ifft"): enabled = image != nullptr && !image->mIsRealSpace && complex; break;
    // Peak search and lattices come with the peak and lattice tools.
    case FourChar("fpks"):
    case FourChar("edla"):
    case FourChar("ftla"):
    case FourChar("kPkL"):
    case FourChar("rPkL"):
    case FourChar("sPkT"):
    case FourChar("lapl"):
    case FourChar("shrp"):
    case FourChar("smth"):
    case FourChar("sobl"): enabled = false; break;
    case FourChar("obin"):
      enabled = true;
      platform::SetMenuCommandText(cmd, "Edit Graph Properties...");
      break;
    case FourChar("sall"): enabled = mDisplayObjects.Count() > 0; break;
    case FourChar("save"):
      enabled = true;
      platform::SetMenuCommandText(cmd, "Save Graph Data...");
      break;
    case FourChar("svas"):
      enabled = false;
      platform::SetMenuCommandText(cmd, "Save As...");
      break;
    default: return TWindow::UpdateCommandStatus(cmd);
  }
  platform::EnableMenuCommand(cmd, enabled);
  return true;
}

bool TGraphWindow::HandleCommand(std::uint32_t cmd) {
  char text[256];
  switch (cmd) {
    case FourChar("acrl"):
      ProcessImage("Autocorrelation of ", [](TImage& image) {
        image.mData->AutoCorrelation();
        image.mData->ConvertStorage(kReciprocalSpaceStorage);
        image.mData->ResetStatistics();
        return true;
      }, true);
      return true;
    case FourChar("clos"): OnCommandClose(); return true;
    case FourChar("copy"): OnCommandCopy(); return true;
    case FourChar("past"): OnCommandPaste(); return true;
    case FourChar("cvim"):
    case FourChar("cvm2"):
    case FourChar("cvmo"):
    case FourChar("cvph"):
    case FourChar("cvrl"): {
      const char* prefix = cmd == FourChar("cvim")   ? "Imaginary Part of "
                           : cmd == FourChar("cvm2") ? "Modulus Squared of "
                           : cmd == FourChar("cvmo") ? "Modulus of "
                           : cmd == FourChar("cvph") ? "Phase of "
                                                     : "Real Part of ";
      ProcessImage(prefix, [cmd](TImage& image) {
        if (!image.mData->mIsComplex) return false;
        ConvertComplexGraph(image, cmd);
        if (image.mDisplayType == ImageDisplayMode::kComplexGraphDisplay)
          image.mDisplayType = ImageDisplayMode::kLineGraphDisplay;
        return true;
      });
      return true;
    }
    case FourChar("fft "):
      ProcessImage("FFT of ", [](TImage& image) {
        if (!image.mIsRealSpace) return false;
        image.mInverseIsReal = image.mTransformOfReal = image.mIsRealSpace && !image.mData->mIsComplex;
        image.mComplexDisplay = ComplexDisplay::kIntensity;
        image.mData->FFT();
        image.SetForwardTransformState();
        if (image.mDisplayType == ImageDisplayMode::kLineGraphDisplay)
          image.mDisplayType = ImageDisplayMode::kComplexGraphDisplay;
        return true;
      });
      return true;
    case FourChar("ifft"):
      ProcessImage("FFT of ", [](TImage& image) {
        if (image.mIsRealSpace || !image.mData->mIsComplex) return false;
        image.mTransformOfReal = false;
        image.mData->IFFT(!image.mInverseIsReal, true);
        image.SetInverseTransformState();
        image.mComplexDisplay = ComplexDisplay::kModulus;
        if (!image.mData->mIsComplex && image.mDisplayType == ImageDisplayMode::kComplexGraphDisplay)
          image.mDisplayType = ImageDisplayMode::kLineGraphDisplay;
        return true;
      });
      return true;
    case FourChar("nvrt"):
      ProcessImage("", [](TImage& image) {
        image.Invert();
        return true;
      });
      return true;
    case FourChar("pwsp"): {
      if (!mGraph.mGraphImage) return true;
      std::unique_ptr<TImage> spectrum = mGraph.mGraphImage->PowerSpectrum();
      if (!spectrum) return true;
      spectrum->SetName("Power Spectrum of " + mGraph.mGraphImage->mName);
      spectrum->mDisplayType = ImageDisplayMode::kLineGraphDisplay;
      spectrum->mWindowTag = -1;
      auto* window = new TGraphWindow(spectrum.release());
      window->DoUpdate(false);
      return true;
    }
    case FourChar("mndv"):
      std::snprintf(text, sizeof text, "Mean = %f\nStd Dev = %f", static_cast<double>(mGraph.mMeanY),
                    static_cast<double>(mGraph.mStdvY));
      ShowGraphStatistics(text);
      return true;
    case FourChar("mnmx"):
      std::snprintf(text, sizeof text, "Min = %f \nat (%ld)\nMax = %f \nat (%ld)", static_cast<double>(mGraph.mMinY),
                    static_cast<long>(mGraph.mMinYPosition), static_cast<double>(mGraph.mMaxY),
                    static_cast<long>(mGraph.mMaxYPosition));
      ShowGraphStatistics(text);
      return true;
    case FourChar("stat"):
      std::snprintf(text, sizeof text, "Min = %f\nMax = %f\nMean = %f\nStd Dev = %f", static_cast<double>(mGraph.mMinY),
                    static_cast<double>(mGraph.mMaxY), static_cast<double>(mGraph.mMeanY),
                    static_cast<double>(mGraph.mStdvY));
      ShowGraphStatistics(text);
      return true;
    case FourChar("obin"): {
      for (int i = mDisplayObjects.Count() - 1; i >= 0; --i) {
        TObject* object = mDisplayObjects.GetObject(i);
        if (object->IsEditable() && object->IsSelected()) {
          object->Edit();
          DoUpdate(false);
          return true;
        }
      }
      OpenOptionsWindow();
      DoUpdate(false);
      return true;
    }
    case FourChar("prnt"): OnCommandPrint(); return true;
    case FourChar("sall"): OnCommandSelectAll(); return true;
    case FourChar("save"): OnCommandSave(); return true;
    default: break;
  }
  return TWindow::HandleCommand(cmd);
}

void TGraphWindow::OnCommandCopy() {
  if (!mGraph.mGraphImage) return;
  AddObjectToClipBoard(mGraph.mGraphImage->Copy());
  SetClipBoardIsConverted(false);
  // Other programs get the plot itself as a PNG picture.
  const platform::Rect bounds = PortBounds();
  platform::TOffscreenWorld world(bounds, 32);
  DrawPlot(world.Port(), bounds);
  platform::PutClipboardImage(world);
  SetClipBoardIsConverted(true);
}

void TGraphWindow::PasteGraph(const TImage* image) {
  if (!IsGraphKind(image->mDisplayType)) return;
  if (mLineTrace != nullptr) {
    WriteStatus("Cannot Paste Graph into an active line trace");
    platform::Beep();
    return;
  }
  if (mGraph.mGraphImage && image->mIsRealSpace == mGraph.mGraphImage->mIsRealSpace)
    AddGraph(image);
  else
    platform::Beep();
}

void TGraphWindow::OnCommandPaste() {
  TObject* object = GetClipBoardObject(0);
  if (object == nullptr || object->GetObjectType() != TImage::kImageType) return;
  const auto* image = static_cast<const TImage*>(object);
  if (platform::OptionKeyDown() && IsGraphKind(image->mDisplayType)) {
    PasteGraph(image);
    return;
  }
  std::unique_ptr<TImage> copy(image->Copy());
  copy->SetName("untitled");
  DisplayInNewWindow(std::move(copy));
}

void TGraphWindow::OnCommandPrint() {
  platform::PrintPage(mName, [this](platform::TPort& port, const platform::Rect& page) { Print(page, port); });
}

void TGraphWindow::OnCommandSave() {
  platform::TSavePanel panel;
  panel.prompt = "Save Graph Data as Text File:";
  panel.defaultName = "graph_data.txt";
  const std::optional<platform::TSaveChoice> choice = platform::ChooseSaveFile(panel);
  if (!choice) return;
  SaveGraphData(choice->file);
}

bool TGraphWindow::SaveGraphData(const std::filesystem::path& file) {
  if (!WriteGraphTextFile(file, mGraph.SaveText())) {
    PutMessage("Unable to create " + file.filename().string());
    return false;
  }
  return true;
}

bool TGraphWindow::SaveContent(const std::filesystem::path& file) {
  if (!WriteGraphTextFile(file, mGraph.SaveContentText())) {
    PutMessage("Failed to create the file");
    return false;
  }
  return true;
}
