#pragma once
// The background image of the canvas: a PICT picture, one of our SVG picture files, a TIFF image
// (through CImage, the small 8-bit grey image its samples are scaled into) or a DigitalMicrograph
// or EBN image, recorded as one picture that every repaint of the canvas draws first, under the
// atoms. A new background replaces the old one only once it has been read in full; a refused
// file leaves the old one as it was.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "builder/BackgroundMapping.h"
#include "platform/Geometry.h"

namespace platform {
class TOffscreenWorld;
class TPort;
class TRecordedPicture;
}  // namespace platform

namespace qrvs::builder {

class TBuilderState;
class TViewWindow;

// An 8-bit grey image: width × height bytes, row by row from the top, and the 8-bit offscreen
// world (grey ramp, 0 black) that holds them for drawing once they are set.
class CImage {
public:
  // Null, after a message, when a side lies outside 1 to 32767 (its sides are 16-bit) or the
  // pixels and their picture would not fit in memory.
  static std::unique_ptr<CImage> Create(std::int64_t width, std::int64_t height);
  ~CImage();
  CImage(const CImage&) = delete;
  CImage& operator=(const CImage&) = delete;

  std::int16_t Width() const { return mWidth; }
  std::int16_t Height() const { return mHeight; }
  // Fills the pixels from the samples (MapSamplesToBytes) and copies them into the world, made
  // first when there is none.
  void SetData(const float* samples, int perPixel, const TStoredSamples& stored);
  // Copies the whole world to the same rectangle of the port.
  void Draw(platform::TPort& port) const;

private:
  CImage(std::int16_t width, std::int16_t height);
  std::int16_t mWidth, mHeight;
  std::vector<std::uint8_t> mPixels;
  std::unique_ptr<platform::TOffscreenWorld> mWorld;
};

// The first page of a TIFF file as a picture of frame (0, 0, width, height) through a CImage;
// null after the reader's or CImage's message.
std::unique_ptr<platform::TRecordedPicture> CreatePictureFromTiffFile(const std::filesystem::path& file);

// Reads the file as the background, by its kind (BackgroundFileKind), and places it on a canvas
// whose port is `port`. True when it replaced the background; false, after a message, with the
// old background kept, when the file was refused (a file of no known kind changes nothing and
// says nothing).
bool LoadBackgroundImage(TBuilderState& state, const std::filesystem::path& file, const platform::Rect& port);
// The menu command: the open panel (every file listed), then the file loaded for the canvas of
// the view. False when cancelled or refused.
bool LoadBackgroundImage(TBuilderState& state, TViewWindow& view);
// No background from now on.
void RemoveBackgroundImage(TBuilderState& state);
// The background picture, when there is one, drawn at its place into the port.
void DrawBackgroundImage(const TBuilderState& state, platform::TPort& port);

}  // namespace qrvs::builder
