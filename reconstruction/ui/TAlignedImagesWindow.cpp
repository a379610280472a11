/*
 * Steps through, plays and saves the images of an aligned series. HandleCommand does the work for
 * the buttons; stepping moves mCurrentImage and redraws, while playing stays inside PlayLoop,
 * which processes events itself so that a second press or a close can arrive as a nested
 * HandleCommand call. For those two the nested call raises flags, and the loop ends once it reads
 * mStopRequested. Saving beside the series follows the record's format, type and byte order,
 * whereas the raw export follows controls 10 and 11. The code relies on the image list not being
 * empty.
 */
#include "reconstruction/ui/TAlignedImagesWindow.h"

#include "app/UserMessages.h"
#include "app/ui/TNibDialog.h"
#include "app/ui/FilePanels.h"
#include "fileformats/ImageFiles.h"
#include "fileformats/RawData.h"
#include "picturefiles/ui/MovieFiles.h"
#include "image/TImage.h"
#include "platform/TickClock.h"
#include "platform/ui/Commands.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PlatformWindow.h"
#include "reconstruction/ui/SeriesImageView.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

using platform::FourChar;

namespace {

// Pads with zeros to one place more than digits, up to ten places: 7 with digits 3 becomes "0007".
// With digits zero or negative the width is 1, so the number appears unpadded. A number wider than
// the field is written in full.
std::string NumberText(long number, int digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*ld", digits <= 0 ? 1 : std::min(digits + 1, 10), number);
  return text;
}

}  // namespace

TAlignedImagesWindow::TAlignedImagesWindow(const TIERecord& record, std::vector<std::unique_ptr<TImage>> images)
    : TWindow("Reconstruction", "AlignedImages"), mImages(std::move(images)), mSeriesRecord(record) {
  // The record's count is replaced by the number of images actually handed over.
  mSeriesRecord.numberOfImages = static_cast<std::int16_t>(mImages.size());
  SetControlValue(10, std::clamp(static_cast<int>(record.dataType), 1, 7));
  SetControlValue(11, record.byteSwap ? 1 : 2);
  SetDialogItemText(7, std::to_string(mFrameDelay));
  // The window opens on image 0, so there is no previous image, and with a single image no next
  // one either.
  DisableControlByID(platform::QrvsId(2));
  if (mImages.size() <= 1) DisableControlByID(platform::QrvsId(1));
  ShowLabel();
  Show();
  DoUpdate();
}

TAlignedImagesWindow::~TAlignedImagesWindow() = default;

std::string TAlignedImagesWindow::ImageLabel(int k) const {
  // With first number 10 and increment 2, image 3 gets 10 + 3 × 2 = 16.
  const long number = mSeriesRecord.firstNumber + static_cast<long>(k) * mSeriesRecord.numberIncrement;
  return mSeriesRecord.baseName + NumberText(number, mSeriesRecord.numberDigits) + mSeriesRecord.extension;
}

std::string TAlignedImagesWindow::AlignedFileName(int k) const {
  const long number = mSeriesRecord.firstNumber + static_cast<long>(k) * mSeriesRecord.numberIncrement;
  std::string name = mSeriesRecord.baseName + "aligned_" + NumberText(number, mSeriesRecord.numberDigits);
  // DigitalMicrograph, EBN and SER series are saved as raw data without an extension.
  const SourceFileFormat format = mSeriesRecord.fileFormat;
  if (format == SourceFileFormat::kRaw || format == SourceFileFormat::kTiff || format == SourceFileFormat::kMRC)
    name += mSeriesRecord.extension;
  return name;
}

void TAlignedImagesWindow::ShowLabel() { SetDialogItemText(20, ImageLabel(mCurrentImage)); }

bool TAlignedImagesWindow::TakeDelayField() {
  // At most a minute a frame: a longer delay would leave the loop beyond stopping for hours.
  const std::optional<double> typed =
      TypedNumber(*this, 7, 0, 3600, true, "The delay must be a whole number of ticks (1/60 s) from 0 to 3600");
  // A refused entry leaves the earlier delay in force, and the callers then give up the command.
  if (!typed) return false;
  mFrameDelay = static_cast<int>(*typed);
  return true;
}

void TAlignedImagesWindow::Draw() {
  TWindow::Draw();
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr || mCurrentImage < 0 || mCurrentImage >= static_cast<int>(mImages.size())) return;
  TImage& image = *mImages[static_cast<std::size_t>(mCurrentImage)];
  if (image.mWidth < 1 || image.mHeight < 1) return;
  DrawSeriesImageFitted(*this, image, 3);
}

void TAlignedImagesWindow::Step(int by) {
  const int n = static_cast<int>(mImages.size());
  // Stepping stops at both ends instead of wrapping round. The upper bound n - 1 must not fall
  // below 0, which is why an empty list may not reach this window.
  mCurrentImage = std::clamp(mCurrentImage + by, 0, n - 1);
  DoUpdate();
  ShowLabel();
  if (mCurrentImage == n - 1) DisableControlByID(platform::QrvsId(1));
  else EnableControlByID(platform::QrvsId(1));
  if (mCurrentImage == 0) DisableControlByID(platform::QrvsId(2));
  else EnableControlByID(platform::QrvsId(2));
}

// Begins with the image after the current one and wraps from the last to the first. It returns
// only after mStopRequested is set, which happens in commands handled through ProcessEvents.
void TAlignedImagesWindow::PlayLoop() {
  const int n = static_cast<int>(mImages.size());
  while (!mStopRequested) {
    mCurrentImage = (mCurrentImage + 1) % n;
    DoUpdate();
    ShowLabel();
    const std::uint32_t start = platform::TickCount();
    // The body runs before the delay is tested, so even a delay of 0 handles events once per frame
    // and the loop can still be stopped.
    do {
      ProcessEvents();
      if (mStopRequested) break;
      // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFFE to 3 it
      // gives 5. The short sleep keeps the wait from using a whole processor core, and is left out
      // while the tick clock is frozen.
      if (platform::TickCount() - start < static_cast<std::uint32_t>(mFrameDelay) && !platform::TickClockIsFrozen())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (platform::TickCount() - start < static_cast<std::uint32_t>(mFrameDelay));
  }
  mIsPlaying = false;
  SetControlTitle(4, "Play Loop");
}

bool TAlignedImagesWindow::SaveAlignedSeries() {
  // The first image's own folder is preferred; the record's folder path serves when no first image
  // is given.
  const std::filesystem::path folder = mSeriesRecord.firstImageSpec.empty()
                                           ? std::filesystem::path(mSeriesRecord.folderPath)
                                           : mSeriesRecord.firstImageSpec.parent_path();
  for (int k = 0; k < static_cast<int>(mImages.size()); ++k) {
    const std::filesystem::path path = folder / AlignedFileName(k);
    const TImage& image = *mImages[static_cast<std::size_t>(k)];
    bool written = false;
    switch (mSeriesRecord.fileFormat) {
      case SourceFileFormat::kTiff: written = WriteImageFile(image, path, PrintFileType::kTiffFloat); break;
      case SourceFileFormat::kMRC: written = WriteImageFile(image, path, PrintFileType::kMRC); break;
      // Every format other than TIFF and MRC is written raw, in the record's element type and byte
      // order rather than those chosen in the window.
      default: written = ExportRawImage(image, path, mSeriesRecord.dataType, mSeriesRecord.byteSwap); break;
    }
    // Files written before the failure stay on disk.
    if (!written) return false;
  }
  return true;
}

bool TAlignedImagesWindow::ExportSeries(const std::filesystem::path& base, ImageDataType type, bool swap) {
  for (int k = 0; k < static_cast<int>(mImages.size()); ++k) {
    const long number = mSeriesRecord.firstNumber + static_cast<long>(k) * mSeriesRecord.numberIncrement;
    std::filesystem::path path = base;
    // Appending with += extends the file name itself and adds no separator: base "Series_" with
    // number 7 and three digits gives "Series_0007.raw".
    path += NumberText(number, mSeriesRecord.numberDigits) + ".raw";
    if (!ExportRawImage(*mImages[static_cast<std::size_t>(k)], path, type, swap)) return false;
  }
  return true;
}

bool TAlignedImagesWindow::SaveMovie(const std::filesystem::path& path) {
  MyMovieRecord movie;
  SetMovieFile(path, &movie);
  movie.frameDuration = static_cast<std::int32_t>(std::lround(10.0 * mFrameDelay));
  const TImage& first = *mImages.front();
  // The order is top, left, bottom, right, so height comes before width. The first image sets the
  // frame size for the whole movie.
  movie.frameRect = platform::Rect{0, 0, static_cast<std::int32_t>(first.mHeight), static_cast<std::int32_t>(first.mWidth)};
  if (!OpenVideoTracks(&movie)) return false;
  for (auto& image : mImages)
    if (!AddImageToMovie(&movie, image.get())) return false;
  return CloseVideoTracks(&movie) && CloseMovie(&movie);
}

bool TAlignedImagesWindow::HandleCommand(std::uint32_t cmd) {
  switch (cmd) {
    case FourChar("dg01"): Step(1); return true;
    case FourChar("dg02"): Step(-1); return true;
    case FourChar("dg04"):
      if (mIsPlaying) {
        // This runs nested inside PlayLoop, which is still on the call stack; the flag makes it
        // leave both of its loops.
        mStopRequested = true;
        mIsPlaying = false;
        SetControlTitle(4, "Play Loop");
        return true;
      }
      if (!TakeDelayField()) return true;
      // The flag is still set from an earlier stop and would end the new loop before its first
      // frame.
      mStopRequested = false;
      mIsPlaying = true;
      SetControlTitle(4, "Stop Playing");
      PlayLoop();
      // A close asked for while the loop ran happens now that it has returned.
      if (mCloseRequested) TWindow::HandleCommand(FourChar("clos"));
      return true;
    case FourChar("dg05"): SaveAlignedSeries(); return true;
    case FourChar("dg06"): {
      // The control's value is held to 1 to 7 before it is turned into an element type.
      const ImageDataType type = static_cast<ImageDataType>(std::clamp(GetControlValue(10), 1, 7));
      const bool swap = GetControlValue(11) == 1;
      const auto base = ChooseSaveFile("Image Series Base name", "Series_", FourChar("BIN "), FourChar("QRVS"));
      if (base) ExportSeries(*base, type, swap);
      return true;
    }
    case FourChar("dg40"): {
      // SaveMovie takes its frame duration from mFrameDelay, so the field is read first.
      if (!TakeDelayField()) return true;
      MyMovieRecord chosen;
      if (CreateNewMovie("movie.mov", &chosen)) SaveMovie(chosen.movieFile);
      return true;
    }
    case FourChar("clos"):
      // PlayLoop is still using this object's members, so the close is put off until the loop has
      // returned to the play command.
      if (mIsPlaying) {
        mStopRequested = true;
        mIsPlaying = false;
        mCloseRequested = true;
        return true;
      }
      return TWindow::HandleCommand(cmd);
    default: return TWindow::HandleCommand(cmd);
  }
}

bool TAlignedImagesWindow::UpdateCommandStatus(std::uint32_t cmd) {
  if (cmd == FourChar("clos")) {
    platform::EnableMenuCommand(cmd, true);
    return true;
  }
  return TWindow::UpdateCommandStatus(cmd);
}

void ShowAlignedImages(const TIERecord& record, std::vector<std::unique_ptr<TImage>> images) {
  // Stepping, looping (a remainder by the count) and the movie's first frame all need at least one
  // image.
  if (images.empty()) return;
  new TAlignedImagesWindow(record, std::move(images));  // the window list owns it
}
