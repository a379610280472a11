// The stack image shown in a window, showing a stack through it, and saving a stack as image
// series.

#include "image/TStackImage.h"

#include "app/FileSaving.h"
#include "app/UserMessages.h"
#include "image/ImageDisplayHooks.h"
#include "image/ImageServices.h"
#include "image/TImageInfo.h"
#include "image/TImageStack.h"
#include "platform/EventRecords.h"

#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace {

// What a stack image shows of an image besides its pixels: calibration and display state.
void CopyStackImageDisplayState(const TImage& from, TImage& to) {
  // Used in both directions: ShowStackImage copies from the shown image to the view, and
  // ReturnDisplayState copies back. A display setting left out of this list does not follow its
  // image when the user steps through the stack.
  to.mGamma = from.mGamma;
  to.mCalibrationUnit = from.mCalibrationUnit;
  to.mComplexDisplay = from.mComplexDisplay;
  to.mDisplayType = from.mDisplayType;
  to.mPaletteKind = from.mPaletteKind;
  to.mXScale = from.mXScale;
  to.mYScale = from.mYScale;
  to.mXUnit = from.mXUnit;
  to.mYUnit = from.mYUnit;
  to.mDisplaySettings = from.mDisplaySettings;
  to.mMinimum = from.mMinimum;
  to.mBlackLimit = from.mBlackLimit;
  to.mWhiteLimit = from.mWhiteLimit;
  to.mMaximum = from.mMaximum;
  to.mContrast = from.mContrast;
  to.mBrightness = from.mBrightness;
  to.mDisplayHistogram = from.mDisplayHistogram;
  to.mZeroMean = from.mZeroMean;
  to.mIsRealSpace = from.mIsRealSpace;
  to.mInverseIsReal = from.mInverseIsReal;
  to.mTransformOfReal = from.mTransformOfReal;
  to.mFixedLimits = from.mFixedLimits;
  to.mLogDisplay = from.mLogDisplay;
  to.mMean = from.mMean;
  to.mStandardDeviation = from.mStandardDeviation;
}

void RedrawStackWindow(TImage& image) {
  // Does nothing when no redraw hook is installed or the image has no window, so callers need not
  // check either.
  if (const auto& redraw = ImageDisplayHooks().updateWindow; redraw && image.GetWindow() != nullptr) redraw(image);
}

}  // namespace

// ---- The view -------------------------------------------------------------------------------------

TStackImage::TStackImage(TImageStack* stack) : TImage(1, 1), mStack(stack) {
  // This constructor makes the stack's view and needs a stack that is not null. The view registers
  // itself in mView and stays out of mLinkedImages, which is for free-standing images only.
  mObjectType = kStackImageType;
  mStack->mView = this;
  mName = mStack->mName;
  // A stack that came from a file passes its path on, so that Save can write there without asking
  // for a name.
  if (!mStack->mFilePath.empty()) {
    mFilePath = mStack->mFilePath;
    mFileSpec = mStack->mFilePath;
    mHasFile = true;
    mSourceFormat = SourceFileFormat::kMRC;
  }
  ShowStackImage();
}

// Takes the stack by value, so a stack that is refused here is destroyed on return. The first
// image is fetched before the view is built, because ShowStackImage quietly keeps the old pixels
// when it gets no image.
std::unique_ptr<TStackImage> TStackImage::ViewHolding(std::unique_ptr<TImageStack> stack) {
  if (!stack || stack->mView != nullptr || stack->ImageCount() == 0) return nullptr;
  stack->mCurrentPosition = 0;
  if (stack->GetImage(0) == nullptr) return nullptr;
  auto view = std::make_unique<TStackImage>(stack.get());
  // The view was built with the raw address, which stays valid when ownership moves into the view.
  view->mOwnedStack = std::move(stack);
  return view;
}

TStackImage::~TStackImage() {
  // The view hands its display settings back while the shown image still exists, then unregisters.
  // Other images take themselves off the stack's list, which would otherwise keep a dangling
  // pointer.
  if (mStack != nullptr && mStack->mView == this) {
    ReturnDisplayState();
    mStack->mView = nullptr;
  } else {
    LinkTo(nullptr);
  }
  if (mData->mBorrowed) {
    // The pixel array borrows the stack's pixels: it lets go of them before the stack goes.
    if (mDisplayArray == mData.get()) mDisplayArray = nullptr;
    mData = std::make_unique<TArray>(1, 1);
  }
  mShown = nullptr;
  // If the view owns the stack, this runs the stack's destructor. mView is already null by then,
  // so that destructor does not write into this half-destroyed object.
  mOwnedStack.reset();
}

// ---- Free-standing stack images ---------------------------------------------------------------

namespace {

std::string StackPositionInfo(const TImageStack* stack) {
  // Positions count from 0 and are shown from 1; without a stack the text says position 1.
  return "ImageStack Position " + std::to_string((stack != nullptr ? stack->mCurrentPosition : 0) + 1);
}

}  // namespace

// mStack starts as null in all the free-standing constructors, because LinkTo compares it with the
// new stack before it enters the image in the list. Without a stack this constructor sets an empty
// info text, unlike the ones below.
TStackImage::TStackImage(const TImage& image, TImageStack* stack) : TImage(&image, nullptr), mStack(nullptr) {
  InitialiseStackImage(stack, stack != nullptr ? StackPositionInfo(stack) : std::string());
}

TStackImage::TStackImage(const TImage& image, numeric::Rect* r) : TImage(&image, r), mStack(nullptr) {
  InitialiseStackImage(nullptr, StackPositionInfo(nullptr));
}

TStackImage::TStackImage(const TArray& array, numeric::Rect* r) : TImage(array, r), mStack(nullptr) {
  InitialiseStackImage(nullptr, StackPositionInfo(nullptr));
}

TStackImage::TStackImage(TImageStack* stack, long width, long height, const void* data, ImageDataType type)
    : TImage(width, height, data, 90.0f, type), mStack(nullptr) {
  InitialiseStackImage(stack, StackPositionInfo(stack));
}

TStackImage::TStackImage(long width, long height, const void* data, ImageDataType type)
    : TImage(width, height, data, 90.0f, type), mStack(nullptr) {
  InitialiseStackImage(nullptr, "StackImage");
}

TStackImage::TStackImage(TImageStack* stack, long width, long height, ImageDataType type)
    : TImage(width, height, nullptr, 90.0f, type), mStack(nullptr) {
  InitialiseStackImage(stack, StackPositionInfo(stack));
}

namespace {

// The image's pixels, taken away (it keeps one pixel until it goes).
std::unique_ptr<TArray> DetachStackImagePixels(TImage& image) {
  // The one-pixel array is made before the exchange, so the image is never without an array. A
  // display pointer to the old array is cleared, since that array now belongs to the caller.
  auto pixels = std::exchange(image.mData, std::make_unique<TArray>(1, 1));
  if (image.mDisplayArray == pixels.get()) image.mDisplayArray = nullptr;
  return pixels;
}

}  // namespace

// Takes over the pixels without copying them. The source image is a parameter of this constructor
// and so outlives the delegated one, which still reads its fields.
TStackImage::TStackImage(std::unique_ptr<TImage> image, TImageStack* stack)
    : TStackImage(*image, DetachStackImagePixels(*image), stack) {}

TStackImage::TStackImage(const TImage& image, std::unique_ptr<TArray> pixels, TImageStack* stack)
    : TImage(image, nullptr), mStack(nullptr) {
  // The base was copied from an image already down to one pixel. The real array is put in here,
  // and the complex flag is taken from it, not from the base copy.
  mData = std::move(pixels);
  mIsComplex = mData->mIsComplex;
  mDisplayType = image.mDisplayType;
  mName = image.mName;
  mFileSpec = image.mFileSpec;
  mFilePath = image.mFilePath;
  mHasFile = image.mHasFile;
  mFileFormat = image.mFileFormat;
  mSourceFormat = image.mSourceFormat;
  mModified = image.mModified;
  mSurveyMode = image.mSurveyMode;
  mKeepSimulationSampling = image.mKeepSimulationSampling;
  mLut = image.mLut;
  InitialiseStackImage(stack, StackPositionInfo(stack));
}

void TStackImage::InitialiseStackImage(TImageStack* stack, const std::string& info) {
  mObjectType = kStackImageType;
  LinkTo(stack);
  TObject::SetInfo(std::string_view(info));
}

// Keeps the rule that a free-standing image is in the list of exactly the stack it points to,
// once. The stack's destructor relies on this to clear the pointers of its images.
void TStackImage::LinkTo(TImageStack* stack) {
  // Linking again to the same stack would enter the image twice.
  if (mStack == stack) return;
  // The view is not in mLinkedImages, so there is nothing to erase for it.
  if (mStack != nullptr && mStack->mView != this) std::erase(mStack->mLinkedImages, this);
  mStack = stack;
  if (mStack != nullptr) mStack->mLinkedImages.push_back(this);
}

bool TStackImage::IsStackView() const { return mStack != nullptr && mStack->mView == this; }

TStackImage& TStackImage::operator=(const TStackImage& other) {
  if (this == &other) return *this;
  const TArray& from = *other.mData;
  // A view or a borrowed array means that the pixels belong to the stack, so assigning changes one
  // of the stack's images and not just this object.
  const bool view = IsStackView() || mData->mBorrowed;
  std::unique_ptr<TArray> pixels;
  if (view) {
    // The pixels go into the image the view shows: they must fit it.
    if (from.mWidth != mData->mWidth || from.mHeight != mData->mHeight || from.mIsComplex != mData->mIsComplex) {
      PutMessage("Only an image of the stack's size and kind can take the place of one of its images.");
      return *this;
    }
  } else {
    // The new array first: if it cannot be made, the image stays as it was.
    pixels = std::make_unique<TArray>(from);
  }
  mObjectType = kStackImageType;
  mOffscreen.reset();
  mLineTrace.reset();
  // mDisplayArray is freed only when this image owns it; otherwise it may be an alias of mData or
  // belong elsewhere. Both are reset before the pixels change, so no old display array outlives
  // them.
  if (mOwnsDisplayArray) delete mDisplayArray;
  mDisplayArray = nullptr;
  mOwnsDisplayArray = false;

  mWidth = other.mWidth;
  mHeight = other.mHeight;
  mGamma = other.mGamma;
  SetObjectRect(other.mObjectRect);
  CopySharedFields(other);
  mDisplayType = other.mDisplayType;
  mDisplaySettings = other.mDisplaySettings;
  mZeroMean = other.mZeroMean;
  mFixedLimits = other.mFixedLimits;

  mSelected = false;
  // The content no longer matches a file, so the image counts as modified and without one.
  mHasFile = false;
  mModified = true;
  if (!mInfo) SetInfo(CopyImageInfo(other.mInfo.get(), false));

  // A view writes into the array it has, because giving it a new one would cut it off from the
  // stack's pixels. A free-standing image just swaps in the copy made above.
  if (view)
    *mData = from;
  else
    mData = std::move(pixels);
  mIsComplex = mData->mIsComplex;
  TakeColorTableOf(other);
  return *this;
}

// Points the view at the stack's current image. It overwrites the view's display settings, so a
// caller that wants to keep changes made in the view must call ReturnDisplayState first.
void TStackImage::ShowStackImage() {
  TImage* shown = mStack != nullptr ? mStack->GetImage(mStack->mCurrentPosition) : nullptr;
  // When the image cannot be had, the view keeps what it showed before.
  if (shown == nullptr) return;
  mShown = shown;
  // The old array is freed two steps below, and a display pointer to it would then dangle.
  if (mDisplayArray == mData.get()) mDisplayArray = nullptr;
  TArray& pixels = *shown->mData;
  mData = std::make_unique<TArray>(TArray::Borrowing(pixels.mData, pixels.mWidth, pixels.mHeight, pixels.mIsComplex));
  mData->mStorageMode = pixels.mStorageMode;
  mIsComplex = pixels.mIsComplex;
  CopyStackImageDisplayState(*shown, *this);
  // The survey mode belongs to the whole stack: SetSurveyMode stores it there, and each image
  // shown picks it up here.
  mSurveyMode = mStack->mSurveyMode;
  // ReturnDisplayState skips file-backed stacks, so the log setting cannot be kept with each
  // image. The stack's own flag carries it from one image to the next.
  if (mStack->mFileBacked) mLogDisplay = mLogDisplay || mStack->mDisplayLogScale;
  Update(true);  // takes the sizes and renders an existing picture again
  char text[64];
  std::snprintf(text, sizeof text, "ImageStack Position %d", mStack->mCurrentPosition + 1);
  if (mInfo) TObject::SetInfo(std::string_view(text));
}

void TStackImage::SetSurveyMode(SurveyMode mode) {
  TImage::SetSurveyMode(mode);
  if (mStack != nullptr) mStack->mSurveyMode = mode;
}

// The shown image may have been given a new pixel array since it was last shown, which leaves the
// view with a stale address. Every Draw calls this first, so that the picture comes from the
// present block.
void TStackImage::FollowShownPixels() {
  if (mStack == nullptr || mShown == nullptr) return;
  // A new block may take the freed one's address: its shape tells it apart then.
  const TArray& shown = *mShown->mData;
  if (shown.mData != mData->mData || shown.mWidth != mData->mWidth || shown.mHeight != mData->mHeight ||
      shown.mIsComplex != mData->mIsComplex)
    ShowStackImage();
}

void TStackImage::Draw(platform::TPort& port, bool redraw) {
  FollowShownPixels();
  TImage::Draw(port, redraw);
}

void TStackImage::Draw(platform::TPort& port, const platform::Rect& destination, bool keepAspect) {
  FollowShownPixels();
  TImage::Draw(port, destination, keepAspect);
}

void TStackImage::Draw(platform::TPort& port, const platform::Rect& source, const platform::Rect& destination,
                       bool keepAspect) {
  FollowShownPixels();
  TImage::Draw(port, source, destination, keepAspect);
}

void TStackImage::ReturnDisplayState() {
  // For a file-backed stack nothing is written back, so changes made in the view do not stick to
  // the image. For a stack in memory this must run while mShown is still the image the settings
  // belong to.
  if (mStack == nullptr || mStack->mFileBacked || mShown == nullptr) return;
  CopyStackImageDisplayState(*this, *mShown);
}

std::string TStackImage::GetObjectInfoText() const {
  if (mStack == nullptr) return TImage::GetObjectInfoText();
  return "ImageStack Position " + std::to_string(mStack->mCurrentPosition + 1) + ": \n" + mName + "\nWidth=" +
         std::to_string(mWidth) + "\nHeight=" + std::to_string(mHeight) + "\nDepth=" +
         std::to_string(mStack->ImageCount());
}

TImage* TStackImage::Copy() const {
  // Made as a plain TImage, so the copy has no tie to the stack. The caller owns it.
  auto* copy = new TImage(*this, nullptr);
  copy->mName.clear();
  return copy;
}

void TStackImage::Display(TObjectWindow* window, const platform::Rect* rect) {
  TImage::Display(window, rect);
  // The warning waits until a window really shows the view. Its flag is kept in the stack and set
  // before the message, so it appears once for each stack.
  if (mStack == nullptr || GetWindow() == nullptr) return;
  if (mStack->mFileBacked && !mStack->mLargeFileWarningShown) {
    mStack->mLargeFileWarningShown = true;
    PutMessage(
        "File is too large to hold in memory. Images will be loaded one by one from file. Save individual "
        "Images if you make changes to any of them");
  }
}

bool TStackImage::DoKeyDown(const platform::TKeyEvent& key) {
  const bool back = key.charCode == 28 || key.charCode == 31;
  const bool forward = key.charCode == 29 || key.charCode == 30;
  if (mStack == nullptr || (!back && !forward)) return TImage::DoKeyDown(key);
  const std::int32_t count = mStack->ImageCount();
  // An empty stack must not reach the remainder below; the key is still used up.
  if (count == 0) return true;
  const std::int32_t position = mStack->mCurrentPosition;
  // Wraps at both ends: with 5 images, back from 0 gives (0 + 4) % 5 = 4, and forward from 4 gives
  // 5 % 5 = 0. If the image cannot be read, the position stays and the same image is drawn again.
  mStack->SetCurrentPosition(back ? (position + count - 1) % count : (position + 1) % count);
  RedrawStackWindow(*this);
  DrawImageDisplaySettings(this, true);
  return true;
}

// ---- Saving -------------------------------------------------------------------------------------------

bool TStackImage::UpdateCommandStatus(platform::FourCharCode command) {
  // Returns true for the two save commands even when no menu hook is set: the result says that the
  // command is known here, not that it is enabled.
  if (mStack == nullptr) return TImage::UpdateCommandStatus(command);
  const auto& set = ImageDisplayHooks().setMenuCommand;
  if (command == platform::FourChar("save")) {
    if (set)
      set(command, "Save Stack (MRC File)...", mSourceFormat != SourceFileFormat::kDigitalMicrograph && mModified);
    return true;
  }
  if (command == platform::FourChar("svas")) {
    if (set) set(command, "Save Stack As (MRC File)...", true);
    return true;
  }
  return false;
}

bool TStackImage::HandleCommand(platform::FourCharCode command) {
  if (mStack == nullptr) return TImage::HandleCommand(command);
  // The command counts as handled even if the user cancels or the save fails; the outcome of Save
  // is not passed on.
  if (command == platform::FourChar("save")) {
    Save();
    return true;
  }
  if (command == platform::FourChar("svas")) {
    SaveAs();
    return true;
  }
  return false;
}

bool TStackImage::SaveStackAt(const std::filesystem::path& path) {
  // The modified flag is cleared only after a successful write, so a failed save leaves the view
  // marked as changed.
  if (!mStack->Save(path)) return false;
  mModified = false;
  return true;
}

bool TStackImage::Save() {
  if (mStack == nullptr) return TImage::Save();
  if (mSourceFormat == SourceFileFormat::kDigitalMicrograph) return false;
  // Asks for a new name when there is none, or when a file-backed stack still loads its images
  // from the target file, because writing there would replace the data it reads. The check uses
  // the name MRCFileName gives, as SaveAs does for its records.
  if (mFilePath.empty() || TImageStack::IsReadByFileBackedStack(MRCFileName(mFilePath))) return SaveAs();
  return SaveStackAt(mFilePath);
}

bool TStackImage::SaveAs() {
  if (mStack == nullptr) return TImage::SaveAs();
  const auto& ask = ImageDisplayHooks().askSavePath;
  if (!ask) {
    PutMessage("Stacks cannot be saved yet");
    return false;
  }
  const auto path = ask("Save as MRC File:", "untitled.mrc");
  if (!path || !SaveStackAt(*path)) return false;
  // The file fields change only after the write has succeeded, and they take the name from
  // MRCFileName, which may differ from the one the user typed.
  const std::filesystem::path written = MRCFileName(*path);
  mFilePath = written.string();
  mFileSpec = written;
  mHasFile = true;
  mFileFormat = 7;
  mSourceFormat = SourceFileFormat::kMRC;
  RedrawStackWindow(*this);
  return true;
}

// ---- The "ImageStack" menu ------------------------------------------------------------------------------

std::string TStackImage::DefaultName() const {
  std::string name = mName;
  // Cuts at the last dot only: "run.01.mrc" becomes "run.01", and a name without a dot stays
  // whole.
  if (const auto dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
  return name;
}

bool TStackImage::DoMouseRightClick(const platform::Point& where, ToolType tool) {
  gEventCreatedNewWindow = false;
  const auto& popUp = ImageDisplayHooks().popUpMenuItems;
  if (mStack == nullptr) return TImage::DoMouseRightClick(where, tool);
  if (!popUp) return false;
  // The stack decides what its state allows; the tests below only take items away whose hooks are
  // not installed. Item n is entry n - 1, so entry 8 is item 9.
  std::vector<TMenuItemState> items = mStack->ImageStackMenuItems();
  if (!ImageDisplayHooks().askSavePath)
    for (int item : {4, 5, 6}) items[static_cast<std::size_t>(item - 1)].enabled = false;
  if (!ImageDisplayHooks().askExtractStack || GetWindow() == nullptr) items[8].enabled = false;
  if (!ImageDisplayHooks().alignStack) items[0].enabled = false;
  if (!ImageDisplayHooks().saveStackMovie || !ImageDisplayHooks().askSavePath) items[6].enabled = false;
  const int item = popUp("Processing2", "ImageStack", items, 1, where);
  // Guards the index against a result outside the list, such as 0, and does not run an item that
  // is disabled.
  if (item >= 1 && item <= static_cast<int>(items.size()) && items[static_cast<std::size_t>(item - 1)].enabled)
    DoImageStackMenuItem(item);
  return gEventCreatedNewWindow;
}

bool TStackImage::DoImageStackMenuItem(int item) {
  if (mStack == nullptr) return false;
  TImageStack& stack = *mStack;
  const TImageDisplayHooks& sinks = ImageDisplayHooks();
  const std::string base = DefaultName();
  switch (item) {
    case 1: {
      // The hook runs as the last part of this condition, so it is not called for a file-backed
      // stack. Display then shows the view again with the changed pixels.
      if (!sinks.alignStack || stack.mFileBacked || !sinks.alignStack(stack)) return false;
      stack.Display();
      return true;
    }
    case 2: {
      TImageDisplayHooks::ProgressStep show;
      if (sinks.openProgress) show = sinks.openProgress("Averaging Image Stack");
      std::unique_ptr<TImage> average =
          stack.Average([&show](std::int32_t done, std::int32_t count, double seconds) {
            if (!show) return;
            // The time left follows from the share done: 2 of 8 images in 10 seconds give f =
            // 0.25, so 25 percent and 10 * 0.75 / 0.25 = 30 seconds to go.
            const double f = static_cast<double>(done) / count;
            show(static_cast<float>(100.0 * f),
                 "Processed Image " + std::to_string(done) + " of " + std::to_string(count),
                 seconds * (1.0 - f) / f);
          });
      // Done before the result is tested, so that the dialog also closes when averaging fails.
      show = nullptr;  // closes the dialog
      if (!average) return false;
      gEventCreatedNewWindow = true;
      DisplayInNewWindow(std::move(average));
      return true;
    }
    case 4: {
      if (!sinks.askSavePath) return false;
      const auto path = sinks.askSavePath("Save as MRC File:", base + ".mrc");
      if (!path) return false;
      const bool saved = stack.Save(*path);
      RedrawStackWindow(*this);
      return saved;
    }
    case 5:
    case 6: {
      if (!sinks.askSavePath) return false;
      const auto path = sinks.askSavePath(item == 5 ? "Save as RAW sequential images: basename"
                                                    : "Save as TIFF sequential images: basename",
                                          base);
      if (!path) return false;
      return item == 5 ? stack.SaveAsImageSeries(*path) : stack.SaveAsTIFFImageSeries(*path);
    }
    case 7: {
      // Movies are made only from stacks held in memory; the frames last 0.1 seconds each.
      if (!sinks.askSavePath || stack.mFileBacked) return false;
      const auto path = sinks.askSavePath("Save as QuickTime movie:", base + ".mov");
      if (!path) return false;
      return stack.SaveAsMovie(*path, 0.1f);
    }
    case 9: {
      if (!sinks.askExtractStack || GetWindow() == nullptr || stack.mFileBacked) return false;
      TExtractStackRecord record;
      // The record starts out with the full image and is then narrowed by a selection, if there is
      // one. The bounds are inclusive: a width of 64 gives right = 63.
      record.name = "Extracted Stack from " + base;
      record.right = mWidth - 1;
      record.bottom = mHeight - 1;
      if (sinks.selectionRect)
        if (const auto box = sinks.selectionRect(*this)) {
          record.left = box->left;
          record.top = box->top;
          record.right = box->right;
          record.bottom = box->bottom;
        }
      record.last = stack.ImageCount() - 1;
      // The hook edits the record in place, so the values used below are the user's. False means
      // that nothing is extracted.
      if (!sinks.askExtractStack(record)) return false;
      std::unique_ptr<TImageStack> part = stack.Extract(record.left, record.top, record.right, record.bottom,
                                                        record.first, record.last, record.name);
      if (!part) return false;
      gEventCreatedNewWindow = true;
      // On success the new view owns the extracted stack. Otherwise `part` still holds it and
      // destroys it on return.
      const bool shown = TImageStack::Display(part);
      if (shown && sinks.moveWindowAside) sinks.moveWindowAside(*this);
      return shown;
    }
    default:
      return false;
  }
}

// ---- Showing a stack --------------------------------------------------------------------------------------

TImageStack::~TImageStack() {
  ForgetLiveStack();
  // Cuts the links from the images back to this stack, so that their destructors do not reach into
  // it. When the view itself destroys the stack, mView is already null.
  if (mView != nullptr) {
    mView->mStack = nullptr;
    mView->mShown = nullptr;
  }
  // Sets the pointer directly: LinkTo(nullptr) would erase entries from the list while this loop
  // walks through it.
  for (TStackImage* image : mLinkedImages) image->mStack = nullptr;
  mLinkedImages.clear();
}

// True means that the view owns the stack and the caller's pointer is empty; on false the caller
// still has it. A stack that already has a view is refused, since mView can hold only one.
bool TImageStack::Display(std::unique_ptr<TImageStack>& stack) {
  TImageStack* s = stack.get();
  if (s == nullptr || s->mView != nullptr) return false;
  if (s->ImageCount() == 0) {
    PutMessage("The stack '" + s->mName + "' has no images to show");
    return false;
  }
  s->mCurrentPosition = 0;
  if (s->GetImage(0) == nullptr) return false;
  auto* view = new TStackImage(s);
  // The view must own the stack before a window takes the view. An exception from Display is
  // caught below, so that the stack can still be handed back.
  view->mOwnedStack = std::move(stack);
  try {
    view->Display(nullptr, nullptr);
  } catch (const std::exception& e) {
    PutMessage(e.what());
  }
  if (view->GetWindow() == nullptr) {
    // No window took the view: the stack stays with the caller.
    stack = std::move(view->mOwnedStack);
    // The stack was moved out first, or deleting the view would destroy it too. The view's
    // destructor clears mView, so the caller can try to show the stack again.
    delete view;
    return false;
  }
  // A stack read from a file is unchanged until something changes it.
  view->mModified = s->mFilePath.empty();
  DrawImageDisplaySettings(view, true);
  return true;
}

// Refreshes an existing view after the stack has changed; it opens no window and does nothing
// without a view.
void TImageStack::Display() {
  if (mView == nullptr) return;
  const TImageDisplayHooks& sinks = ImageDisplayHooks();
  const bool keepAxes = sinks.modifiers && sinks.modifiers().option;
  // The settings go back to the shown image first, because ShowStackImage overwrites the view's
  // copy of them.
  mView->ReturnDisplayState();
  mView->ShowStackImage();
  if (!mName.empty() && mView->mName != mName) mView->SetName(mName);
  // A graph window plots copies of the values: it rebuilds its graphs from the image shown.
  if (sinks.updateWindowData && mView->GetWindow() != nullptr)
    sinks.updateWindowData(*mView, keepAxes);
  else
    RedrawStackWindow(*mView);
  DrawImageDisplaySettings(mView, true);
}

bool TImageStack::SetCurrentPosition(std::int32_t position) {
  if (position < 0 || position >= ImageCount()) return false;
  // Saves the settings of the image being left while mShown still points at it. For a file-backed
  // stack the fetch below may reuse that same image.
  if (mView != nullptr) mView->ReturnDisplayState();
  if (GetImage(position) == nullptr) {
    // The reusable image may hold part of the unread image: show the current one again.
    if (mView != nullptr) mView->ShowStackImage();
    return false;
  }
  // Changed only once the image is there, so a failed read leaves the old position. ShowStackImage
  // reads it, so it has to be set before that call.
  mCurrentPosition = position;
  if (mView != nullptr) mView->ShowStackImage();
  return true;
}

void TImageStack::TakeBackViewState() {
  if (mView != nullptr) mView->ReturnDisplayState();
}

void TImageStack::ShowCurrentImageAgain() {
  // Going through a file-backed stack loads other images over the one on view, so the current one
  // is read again. A stack in memory keeps its images and needs nothing.
  if (!mFileBacked || mCurrentPosition >= ImageCount()) return;
  if (GetImage(mCurrentPosition) != nullptr && mView != nullptr) mView->ShowStackImage();
}

void TImageStack::DisplayLogScale(bool on) {
  mDisplayLogScale = on;
  // Comes before the loop, because copying the view's settings back later would undo the new log
  // flag on the shown image.
  if (mView != nullptr) mView->ReturnDisplayState();
  // A file-backed stack has just its loaded image to change, so one pass is enough and nothing is
  // read. Images loaded later get the setting from mDisplayLogScale in ShowStackImage.
  const std::int32_t count = mFileBacked ? std::min<std::int32_t>(ImageCount(), 1) : ImageCount();
  for (std::int32_t k = 0; k < count; ++k) {
    TImage* image = mFileBacked ? mCurrentImage : GetImage(k);
    if (image == nullptr) continue;
    image->mLogDisplay = on;
    image->Update(true);
  }
  if (mView != nullptr) {
    // The view holds its own copy of the flag, so changing the stack's images alone would not
    // alter what it shows.
    mView->mLogDisplay = on;
    mView->Update(true);
    RedrawStackWindow(*mView);
  }
}

// ---- Image series -------------------------------------------------------------------------------------------

std::filesystem::path TImageStack::SeriesFileName(const std::filesystem::path& path, std::int32_t index,
                                                  const std::string& extension) {
  char number[16];
  // Numbers start at 1 with at least three digits: "run.mrc" with index 4 and ".raw" gives
  // "run_005.raw", and index 999 gives "_1000". The buffer has room for any positive 32-bit
  // number.
  std::snprintf(number, sizeof number, "_%03d", index + 1);
  return path.parent_path() / (path.stem().string() + number + extension);
}

// Writes the images one by one and stops at the first failure; files already written stay on disk.
bool TImageStack::SaveSeries(const std::filesystem::path& path, const std::string& extension,
                             const std::function<bool(const TImage&, const std::filesystem::path&)>& write) {
  const std::int32_t count = ImageCount();
  bool written = count > 0;
  if (!written) PutMessage("The stack has no images to save.");
  for (std::int32_t k = 0; written && k < count; ++k) {
    WriteStatus("Saving Image # " + std::to_string(k + 1));
    const TImage* image = GetImage(k);
    const std::filesystem::path file = SeriesFileName(path, k, extension);
    // The order of the tests matters: the file name is checked before writing, so that a file some
    // stack still reads from is not overwritten.
    written = image != nullptr && CheckNotReadByAStack(file) && write(*image, file);
  }
  WriteStatus("IDLE");
  // Runs after a failure too, since the loop may already have loaded another image of a
  // file-backed stack.
  ShowCurrentImageAgain();
  return written;
}

bool TImageStack::SaveAsImageSeries(const std::filesystem::path& path) {
  return SaveSeries(path, ".raw", [](const TImage& image, const std::filesystem::path& file) {
    const auto* bytes = reinterpret_cast<const char*>(image.mData->mData);
    // The file holds nothing but the floats as they lie in memory, without a header or sizes: 4096
    // floats make 16384 bytes. A reader has to know the dimensions and the byte order.
    const std::size_t size = static_cast<std::size_t>(image.mData->FloatCount()) * sizeof(float);
    return SaveWholeFile(file, std::string_view(bytes, size), "Unable to write " + file.filename().string());
  });
}

bool TImageStack::SaveAsMovie(const std::filesystem::path& path, float frameSeconds) {
  const auto& write = ImageDisplayHooks().saveStackMovie;
  if (!write) {
    PutMessage("Movies cannot be written: no movie writer is installed");
    return false;
  }
  const bool written = write(*this, path, frameSeconds);
  // The writer gets the whole stack and may have loaded other images on the way, so the current
  // one is restored whether it succeeded or not.
  ShowCurrentImageAgain();
  return written;
}

bool TImageStack::SaveAsTIFFImageSeries(const std::filesystem::path& path) {
  return SaveSeries(path, ".tif", [](const TImage& image, const std::filesystem::path& file) {
    return WriteImageFileAs(image, file, 4);
  });
}
