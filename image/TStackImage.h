#pragma once
// An image of type 'stkI' that knows the stack it belongs to. It comes in two kinds:
//
// - The view, the image an image window shows for a stack (TStackImage(TImageStack*)): its pixel
//   array borrows the pixels of the stack's current image (TArray::mBorrowed), so writing its
//   pixels writes that image (for a stack on disk, the one reusable image: changes last until the
//   next step). It takes the current image's display state and hands it back before the stack
//   moves on, so every image of a stack in memory keeps its own contrast.
// - Free-standing stack images (every other constructor): they own their pixels, copies of the
//   image, array or data they were made from, and refer to their stack (possibly none) without
//   owning it. Nothing written to one of them reaches the image it was copied from, and a stack
//   that goes away first leaves them without a stack, never dangling.
//
// The arrow keys step through the stack, wrapping at both ends; Save and Save As write the whole
// stack as one MRC file (never onto the file a stack on disk reads: Save then asks for a new
// file); the right button opens the "ImageStack" menu (align, average, save as MRC, raw or TIFF
// series, extract a part).
//
// Ownership: while a window shows the view, the window owns the view and the view owns the stack
// (TImageStack::Display hands it over).

#include "image/TImage.h"

#include <filesystem>
#include <memory>
#include <string>

class TImageStack;

class TStackImage : public TImage {
public:
  static constexpr platform::FourCharCode kStackImageType = platform::FourChar("stkI");

  // The view of the stack's current image.
  explicit TStackImage(TImageStack* stack);
  // The view of the stack's first image, owning the stack, in no window: how the clipboard keeps
  // a whole stack. Null, with the stack gone, when its first image cannot be had.
  static std::unique_ptr<TStackImage> ViewHolding(std::unique_ptr<TImageStack> stack);
  // A copy of the image (the shown pixels of a view), belonging to the stack (or none); info
  // "ImageStack Position <n>" with the stack's current position + 1, empty without a stack.
  TStackImage(const TImage& image, TImageStack* stack);
  // A copy of the image, or of the rectangle r of it (clamped in place), without a stack; info
  // "ImageStack Position 1".
  TStackImage(const TImage& image, numeric::Rect* r);
  // A copy of the array, or of the rectangle r of it, cell angle 90, without a stack; info
  // "ImageStack Position 1".
  TStackImage(const TArray& array, numeric::Rect* r);
  // width × height pixels converted from data of the type (zero without data), cell angle 90,
  // belonging to the stack (or none); info "ImageStack Position <n>" with the stack's current
  // position + 1.
  TStackImage(TImageStack* stack, long width, long height, const void* data, ImageDataType type);
  // The same without a stack; info "StackImage".
  TStackImage(long width, long height, const void* data, ImageDataType type);
  // width × height zero pixels of the type, belonging to the stack (or none).
  TStackImage(TImageStack* stack, long width, long height, ImageDataType type);
  // Takes the place of the image, which goes: its pixels (moved, not copied), name, file,
  // calibration and display state, belonging to the stack (or none); info as above.
  TStackImage(std::unique_ptr<TImage> image, TImageStack* stack);
  ~TStackImage() override;
  TStackImage(const TStackImage&) = delete;

  // Takes over the other image's pixels (copied), size, calibration and display state; the name,
  // file, window, stack and survey mode stay this image's. The result is modified and tied to no
  // file. A view takes only pixels of its stack's size and kind (it writes them into the image it
  // shows); others are refused with a message and the view stays as it was.
  TStackImage& operator=(const TStackImage& other);

  TImageStack* Stack() const { return mStack; }

  // "ImageStack Position <n>: \n<name>\nWidth=<w>\nHeight=<h>\nDepth=<count>", n from 1.
  std::string GetObjectInfoText() const override;
  // A plain image holding a copy of the shown pixels.
  TImage* Copy() const override;
  // Shows the view in the window (or brings its window forward); the first time a stack on disk
  // is shown, says that its images are read one by one.
  void Display(TObjectWindow* window, const platform::Rect* rect) override;
  // Drawn from the shown image's pixels, borrowed again when an operation gave it new ones.
  void Draw(platform::TPort& port, bool redraw) override;
  void Draw(platform::TPort& port, const platform::Rect& destination, bool keepAspect) override;
  void Draw(platform::TPort& port, const platform::Rect& source, const platform::Rect& destination,
            bool keepAspect) override;
  bool DoKeyDown(const platform::TKeyEvent& key) override;
  // The view's and the stack's: every image shown afterwards starts in this mode.
  void SetSurveyMode(SurveyMode mode) override;
  bool DoMouseRightClick(const platform::Point& where, ToolType tool) override;
  // 'save' and 'svas' are the stack's: "Save Stack (MRC File)..." (enabled when modified and not
  // from a DigitalMicrograph file) and "Save Stack As (MRC File)...".
  bool UpdateCommandStatus(platform::FourCharCode command) override;
  bool HandleCommand(platform::FourCharCode command) override;
  // The stack as MRC at the image's file (".mrc" in place of its extension), or Save As when it
  // has none or the stack reads its images from that file. The mark is cleared only on success.
  bool Save() override;
  // The stack as MRC at a file chosen in the save panel, which becomes the image's file.
  bool SaveAs() override;

  // True for the view of a stack (pixels borrowed from the stack's current image).
  bool IsStackView() const;

  // Runs item `item` of the "ImageStack" menu; true when it did something.
  bool DoImageStackMenuItem(int item);
  // The name offered by the menu's panels and dialog: the image's name cut at its last '.'.
  std::string DefaultName() const;

private:
  friend class TImageStack;

  TStackImage(const TImage& image, std::unique_ptr<TArray> pixels, TImageStack* stack);

  // The type code, the link to the stack and the info text of a free-standing stack image.
  void InitialiseStackImage(TImageStack* stack, const std::string& info);
  // Belongs to the stack from now on (none: to no stack), leaving the one it belonged to.
  void LinkTo(TImageStack* stack);

  // Borrows the pixels of the stack's current image and takes its display state.
  void ShowStackImage();
  // Gives the display state back to the image shown (a stack in memory).
  void ReturnDisplayState();
  // Borrows the shown image's pixels again when they moved to a new block.
  void FollowShownPixels();
  bool SaveStackAt(const std::filesystem::path& path);

  TImageStack* mStack;                     // null once the stack is gone
  TImage* mShown = nullptr;                // the stack's image whose pixels are borrowed
  std::unique_ptr<TImageStack> mOwnedStack;  // while a window shows this view
};
