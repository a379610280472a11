#include "builder/ui/BackgroundImage.h"

#include <cstring>
#include <new>
#include <string>

#include "app/UserMessages.h"
#include "builder/TBuilderState.h"
#include "builder/ui/ViewWindow.h"
#include "fileformats/ImageFiles.h"
#include "fileformats/RawData.h"
#include "fileformats/TiffReader.h"
#include "picturefiles/ui/PictPicture.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "platform/FolderListing.h"
#include "platform/SystemMemory.h"
#include "platform/WholeFile.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PictureFile.h"
#include "platform/ui/Port.h"
#include "platform/ui/RecordedPicture.h"

namespace qrvs::builder {
namespace {

constexpr std::int64_t kMaxImageSide = 32767;
// Bytes a pixel takes while its picture is made: the grey byte, the world's byte, the recording
// world's byte and the recorded copy's four, with room to spare.
constexpr std::uint64_t kBytesPerRecordedPixel = 12;

// An image of that size can be laid under the atoms: its sides within 1 to 32767 and its
// picture within the memory left. Said when not.
bool BackgroundSizeAllowed(std::int64_t width, std::int64_t height) {
  if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) {
    PutMessage("The image of " + std::to_string(width) + " × " + std::to_string(height) +
               " pixels cannot be a background: its sides must lie within 1 to " + std::to_string(kMaxImageSide));
    return false;
  }
  const std::uint64_t need =
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * kBytesPerRecordedPixel;
  const std::uint64_t available = ::AvailableMemoryBytes();
  if (available != 0 && need > available) {
    PutMessage("Out of Memory");
    return false;
  }
  return true;
}

// The image's pixels recorded as a picture of frame (0, 0, width, height) in an 8-bit world.
template <typename Draw>
std::unique_ptr<platform::TRecordedPicture> RecordImage(std::int32_t width, std::int32_t height, Draw draw) {
  return platform::RecordPicture(platform::MakeRect(0, 0, width, height), 8, draw);
}

}  // namespace

// ---- CImage ------------------------------------------------------------------------------------

CImage::CImage(std::int16_t width, std::int16_t height) : mWidth(width), mHeight(height) {}
CImage::~CImage() = default;

std::unique_ptr<CImage> CImage::Create(std::int64_t width, std::int64_t height) {
  if (!BackgroundSizeAllowed(width, height)) return nullptr;
  std::unique_ptr<CImage> image(new CImage(static_cast<std::int16_t>(width), static_cast<std::int16_t>(height)));
  try {
    image->mPixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  } catch (const std::bad_alloc&) {
    PutMessage("Out of Memory");
    return nullptr;
  }
  return image;
}

void CImage::SetData(const float* samples, int perPixel, const TStoredSamples& stored) {
  MapSamplesToBytes(samples, mPixels.size(), perPixel, stored, mPixels.data());
  if (!mWorld) {
    // An empty table gives the grey ramp, entry i = 257·i in each channel.
    mWorld = std::make_unique<platform::TOffscreenWorld>(platform::MakeRect(0, 0, mWidth, mHeight), 8);
  }
  platform::TPort& port = mWorld->Port();
  std::uint8_t* base = port.BaseAddress();
  const auto w = static_cast<std::size_t>(mWidth);
  for (std::size_t y = 0; y < static_cast<std::size_t>(mHeight); ++y)
    std::memcpy(base + y * static_cast<std::size_t>(port.RowBytes()), mPixels.data() + y * w, w);
}

void CImage::Draw(platform::TPort& port) const {
  if (!mWorld) return;
  const platform::Rect all = platform::MakeRect(0, 0, mWidth, mHeight);
  port.ForeColor(platform::kBlack);
  port.BackColor(platform::kWhite);
  platform::CopyBits(mWorld->Port(), port, all, all, platform::TransferMode::Copy);
}

namespace {

// The samples of the array as grey bytes in a CImage, recorded as a picture of (0, 0, w, h).
std::unique_ptr<platform::TRecordedPicture> PictureOfSamples(const TArray& data, const TStoredSamples& stored) {
  std::unique_ptr<CImage> image = CImage::Create(data.mWidth, data.mHeight);
  if (!image) return nullptr;
  image->SetData(data.mData, data.mIsComplex ? 2 : 1, stored);
  return RecordImage(image->Width(), image->Height(), [&](platform::TPort& port) { image->Draw(port); });
}

}  // namespace

std::unique_ptr<platform::TRecordedPicture> CreatePictureFromTiffFile(const std::filesystem::path& file) {
  std::vector<TTiffSampleLayout> layouts;
  std::vector<std::unique_ptr<TImage>> pages = ReadTiffFilePages(file, nullptr, &layouts);
  if (pages.empty() || layouts.empty()) return nullptr;
  return PictureOfSamples(*pages.front()->mData, {layouts.front().bitsPerSample, layouts.front().sampleFormat});
}

// ---- The background ----------------------------------------------------------------------------

namespace {

// A microscope image's values scaled from their smallest to their largest onto the grey bytes,
// as its display shows them at the start.
std::unique_ptr<platform::TRecordedPicture> PictureOfImage(std::unique_ptr<TImage> image) {
  if (!image) return nullptr;
  return PictureOfSamples(*image->mData, {32, 3});
}

std::unique_ptr<platform::TRecordedPicture> ReadPictureFile(TBuilderState& state, const std::filesystem::path& file,
                                                            TBackgroundFileKind kind) {
  std::string why;
  std::unique_ptr<platform::TRecordedPicture> picture;
  if (kind == TBackgroundFileKind::kPict) {
    picture = ReadPictPicture(file, why);
  } else if (const auto bytes = platform::ReadWholeFile(file, platform::kMaxPictureFileBytes, &why)) {
    picture = platform::PictureFromSvg(*bytes, &why);
  } else {
    why = "it " + why;
  }
  if (!picture) state.PutMessage("Error reading File " + file.string() + ": " + why);
  return picture;
}

}  // namespace

bool LoadBackgroundImage(TBuilderState& state, const std::filesystem::path& file, const platform::Rect& port) {
  // One message for a file that gives no background: the file and why.
  const std::string named = "The file " + file.string() + " ";
  if (const std::string instead = platform::NotAFileReason(file); !instead.empty()) {
    state.PutMessage(named + instead);
    return false;
  }
  std::unique_ptr<platform::TRecordedPicture> picture;
  switch (BackgroundFileKind(file)) {
    case TBackgroundFileKind::kNone:
      state.PutMessage(named + "is not a picture, TIFF, DM3/DM4 or EBN file");
      return false;
    case TBackgroundFileKind::kPict:
    case TBackgroundFileKind::kSvg: picture = ReadPictureFile(state, file, BackgroundFileKind(file)); break;
    case TBackgroundFileKind::kTiff: picture = CreatePictureFromTiffFile(file); break;
    case TBackgroundFileKind::kDM: picture = PictureOfImage(ImportGatanFile(file)); break;
    case TBackgroundFileKind::kEbn: picture = PictureOfImage(ImportEBNFile(file)); break;
  }
  if (!picture) return false;
  TBackgroundPlacement& background = state.background;
  PlaceBackground(background, picture->Frame(), port.right, port.bottom);
  background.picture = std::move(picture);
  background.present = true;
  return true;
}

bool LoadBackgroundImage(TBuilderState& state, TViewWindow& view) {
  platform::TOpenPanel panel;
  panel.prompt = "Load Background Image";
  const auto file = platform::ChooseOpenFile(panel);
  if (!file) return false;
  return LoadBackgroundImage(state, *file, view.Window().Port().Bounds());
}

void RemoveBackgroundImage(TBuilderState& state) { state.background = TBackgroundPlacement{}; }

void DrawBackgroundImage(const TBuilderState& state, platform::TPort& port) {
  if (state.background.present && state.background.picture) state.background.picture->Draw(port, state.background.rect);
}

}  // namespace qrvs::builder
