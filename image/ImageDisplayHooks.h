#pragma once
// What showing an image needs of the window layer, which installs these at start-up
// (InstallImageWindowHooks in image/ui) and tests install capturing ones. Until then
// images render into their own pictures but draw nothing, open no window and use the grey ramp
// of the application's colours.

#include "image/ImageTypes.h"
#include "image/TPeak3D.h"
#include "numeric/TListArray.h"
#include "platform/Geometry.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

class TImage;
class TObject;
struct TExtractStackRecord;
class TImageStack;
class TObjectWindow;
struct TIndexedPicture;
namespace platform {
class TPort;
struct TModifiers;
}  // namespace platform

// The state of one item of a pop-up menu.
struct TMenuItemState {
  bool enabled = true;
  bool checked = false;
};

struct TImageDisplayHooks {
  // The application's colour table (194 entries), or null when there is none yet.
  std::function<const platform::ColorTable*()> appColorTable;
  // Copies the source rectangle of the picture, shown through the colours, onto the target.
  std::function<void(const TIndexedPicture&, const platform::ColorTable&, platform::TPort&,
                     const platform::Rect& source, const platform::Rect& target)>
      copyPicture;
  // Draws the polyline of a one-row image's profile, in picture coordinates width × height,
  // stretched onto the target, in the port's pen colour.
  std::function<void(platform::TPort&, const std::vector<platform::Point>& points,
                     std::int32_t width, std::int32_t height, const platform::Rect& target)>
      drawProfile;
  // The red frame and green corner handles of a selected image.
  std::function<void(platform::TPort&, const platform::Rect&)> drawSelectionFrame;
  // The window showing the image redraws it (it adapts to a changed size first).
  std::function<void(TImage&)> updateWindow;
  // The window showing the image takes its values again and redraws: a graph window rebuilds
  // its graphs from the image's rows, and its axes too unless keepAxes; other windows redraw as
  // updateWindow does.
  std::function<void(TImage&, bool keepAxes)> updateWindowData;
  // Opens a new window of the kind for the image and gives it the image; null when none.
  std::function<TObjectWindow*(TImage&, ImageDisplayMode, const std::string& title)> openWindow;
  // The image's window comes to the front and is selected.
  std::function<void(TImage&)> selectWindow;
  // Follows the mouse while its button is down: calls onMove with each position (window
  // coordinates) and the modifier keys; returns when it is released.
  std::function<void(TObjectWindow*,
                     const std::function<void(platform::Point, const platform::TModifiers&)>&)>
      trackMouse;
  // The modifier keys held now.
  std::function<platform::TModifiers()> modifiers;
  // Pops up the menu of the nib file at the screen point with the item checked and under the
  // pointer; the chosen item, 0 for none, −1 when the menu cannot be made.
  std::function<int(const std::string& nib, const std::string& menu, int checked,
                    platform::Point where)>
      popUpMenu;
  // As popUpMenu, with item n (from 1) enabled and checked as items[n − 1] says and underItem
  // under the pointer; a disabled item is never chosen.
  std::function<int(const std::string& nib, const std::string& menu,
                    const std::vector<TMenuItemState>& items, int underItem, platform::Point where)>
      popUpMenuItems;
  // Draws each cross (two lines, from (h − 3, v) to (h + 3, v) and from (h, v − 3) to (h, v + 3))
  // in the colour, then sets the pen back to black.
  std::function<void(platform::TPort&, const std::vector<platform::Point>& centres, platform::RGBColor)>
      drawCrosses;
  // Shows a table window of the image's values (cells 60 × 16) with the title and the labels of
  // its rows and columns (from 1); the window keeps a copy of the image.
  std::function<void(const TImage&, const std::string& title, const std::vector<std::string>& rowLabels,
                     const std::vector<std::string>& columnLabels)>
      showTable;
  // The user draws a line profile on the image from the point (window coordinates) while the
  // button is down; the drawn trace, or null when no line was drawn.
  std::function<std::unique_ptr<TObject>(TImage&, platform::Point)> drawLineTrace;
  // The window redraws the area (window coordinates).
  std::function<void(TObjectWindow*, const platform::Rect&)> invalidate;
  // The save panel: the path chosen under the prompt, starting from the default file name;
  // empty when the user cancelled.
  std::function<std::optional<std::filesystem::path>(const std::string& prompt, const std::string& defaultName)>
      askSavePath;
  // The "ExtractStack" dialog on the record; true when the user accepted (the record then holds
  // the answers).
  std::function<bool(TExtractStackRecord&)> askExtractStack;
  // The menu item of the command gets the text and is enabled or disabled, unchecked.
  std::function<void(platform::FourCharCode command, const std::string& text, bool enabled)> setMenuCommand;
  // Moves the image's window clear of where new windows open: an edge less than 40 pixels past
  // the next window's position goes 100 pixels past it.
  std::function<void(TImage&)> moveWindowAside;
  // The align item of a stack's menu: asks how, then aligns the stack's images to each other;
  // true when they were aligned.
  std::function<bool(TImageStack&)> alignStack;
  // Writes the stack's images as the frames of a movie file, each shown for the given seconds;
  // true when the whole movie was written.
  std::function<bool(TImageStack&, const std::filesystem::path&, float frameSeconds)> saveStackMovie;
  // The rectangle (image pixels) of the selection on the image's window, when there is one.
  std::function<std::optional<platform::Rect>(const TImage&)> selectionRect;
  // Opens a progress dialog with the title; the function it gives shows each step's percentage,
  // text and estimated seconds left (−1: none), and the dialog closes when that function is
  // destroyed.
  using ProgressStep = std::function<void(float percent, const std::string& text, double secondsLeft)>;
  std::function<ProgressStep(const std::string& title)> openProgress;
  // Item 6 of a section's menu: histograms of the values and phases of the volume's 3-D peaks.
  std::function<void(TListArray<TPeak3D>&)> peakHistogram;
};

// Set by a mouse handler that opened a new window, so that the old window's handling of the
// event stops; the event loop clears it after every event.
extern bool gEventCreatedNewWindow;

// Installs new hooks and returns the previous ones.
TImageDisplayHooks InstallImageDisplayHooks(TImageDisplayHooks hooks);
const TImageDisplayHooks& ImageDisplayHooks();

// The application's colour table, or the table of the same layout made here when the window
// layer has installed none.
const platform::ColorTable& AppColors();

// The largest rectangle of the source's aspect (sw × sh) centred in the destination, or the
// destination itself without keepAspect.
platform::Rect AspectTargetRect(std::int32_t sw, std::int32_t sh, const platform::Rect& destination,
                                bool keepAspect);
// The profile of a one-row image as a polyline over a picture of its width and the height: the
// maximum on the top row, the minimum on the bottom row.
std::vector<platform::Point> ProfilePoints(const TImage& image, std::int32_t height);

// Shows a new image in a window of its own, which then owns it; a failure is reported and the
// image deleted.
void DisplayInNewWindow(std::unique_ptr<TImage> image);
