/*
 * Builds and owns the state of one analysis; the objects that are given the session reach the
 * images, the grid and each other through it. The source image stays unchanged after construction,
 * so the display and work images can be restored from it, while a crop remakes the display from
 * the work image. Replacing the blob, grid, ellfit or wedge object destroys the old one, so a
 * reference to it must be fetched again afterwards.
 */
#include "latticeimage/NVSession.h"

#include "image/TImage.h"
#include "latticeimage/NVAspect.h"
#include "latticeimage/NVBlob.h"
#include "latticeimage/NVEllfit.h"
#include "latticeimage/NVGrid.h"
#include "latticeimage/NVMinMax.h"
#include "latticeimage/NVParafit.h"
#include "latticeimage/NVVector.h"
#include "latticeimage/NVWedge.h"
#include "latticeimage/NuvarReport.h"
#include "latticeimage/TNuvarCanvas.h"
#include "latticeimage/WindowSpiral.h"
#include "platform/FileReplace.h"

#include <cstdlib>
#include <string>
#include <utility>

NVSession::NVSession(const TImage& image, TNuvarCanvas& canvas, std::filesystem::path outputFolder)
    : mCanvas(&canvas),
      mOutputFolder(std::move(outputFolder)),
      mImageName(image.mName.substr(0, 63)),
      mDisplayImage(std::make_unique<TImage>(&image, nullptr)),
      mSourceImage(std::make_unique<TImage>(&image, nullptr)),
      mSpiral(MakeWindowSpiral()),
      mWorkImage(image) {
  // These constructors take *this, so they run in the body, when the images, parameters and spiral
  // are already built.
  mMinMax = std::make_unique<NVMinMax>(*this);
  mBlob = std::make_unique<NVBlob>(*this);
  mGrid = std::make_unique<NVGrid>(*this);
  mParafit = std::make_unique<NVParafit>(*this);
  mVector = std::make_unique<NVVector>(*this);
  mMinMax->Clear();
}

// Defined here, where the analysis classes are complete: unique_ptr cannot delete types that are
// only declared in the header.
NVSession::~NVSession() = default;

std::filesystem::path NVSession::DefaultOutputFolder(const TImage& image) {
  std::error_code error;
  if (!image.mFileSpec.empty()) {
    // A bare file name such as "scan.tif" has an empty parent path and falls through to HOME. The
    // error_code overload makes a failed query false instead of an exception.
    std::filesystem::path folder = image.mFileSpec.parent_path();
    if (!folder.empty() && std::filesystem::is_directory(folder, error)) return folder;
  }
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  return std::filesystem::current_path(error);
}

NVAspect& NVSession::MakeAspect() {
  if (!mAspect) mAspect = std::make_unique<NVAspect>(*this);
  return *mAspect;
}

NVEllfit& NVSession::NewEllfit() {
  mEllfit = std::make_unique<NVEllfit>();
  return *mEllfit;
}

NVWedge& NVSession::NewWedge() {
  mWedge = std::make_unique<NVWedge>(*this);
  return *mWedge;
}

std::filesystem::path NVSession::OutputPath(std::string_view fixedName) const {
  std::string name = mImageName;
  // An image name "a/b" with "ell.dat" gives "a_b_ell.dat"; a kept separator would lead into a
  // subfolder.
  for (char& c : name)
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  return mOutputFolder / (name + "_" + std::string(fixedName));
}

TOutputFile NVSession::CreateOutput(std::string_view fixedName) const {
  const std::filesystem::path path = OutputPath(fixedName);
  std::string why;
  TOutputFile file(platform::OpenReplacementFile(path, "w", &why), TFileCloser{path});
  if (!file) NuvarReport("Cannot create the file %s: %s\n", path.c_str(), why.c_str());
  return file;
}

void TFileCloser::operator()(std::FILE* f) const {
  if (f == nullptr) return;
  std::string why;
  // The stream's error flag is sticky, so one failed write since opening is enough to refuse the
  // replacement. It has to be read while the stream is still open.
  if (!platform::CommitReplacementFile(f, std::ferror(f) == 0, file, &why))
    NuvarReport("Cannot write the file %s: %s\n", file.c_str(), why.c_str());
}

void NVSession::MakeDisplayFromWork() {
  const int w = mWorkImage.GetSizeX(), h = mWorkImage.GetSizeY();
  auto display = std::make_unique<TImage>(w, h);
  float* p = display->Pixels();
  const std::uint8_t* q = mWorkImage.GetPointer();
  for (long k = 0; k < static_cast<long>(w) * h; ++k) p[k] = q[k];
  display->SetName(mImageName);
  // Swapped in only when filled, so a failed allocation leaves the old display image in place.
  mDisplayImage = std::move(display);
}

void NVSession::Reshape() {
  MakeDisplayFromWork();
  mMinMax->Clear();
  mMinMax->SetValid(false);
  RemoveBlobs();
  RemoveGrid();
}

bool NVSession::CropWorkImage(int x1, int y1, int x2, int y2) {
  if (!mWorkImage.Crop(x1, y1, x2, y2)) return false;
  Reshape();
  return true;
}

void NVSession::RemoveBlobs() { mBlob = std::make_unique<NVBlob>(*this); }

void NVSession::RemoveGrid() { mGrid = std::make_unique<NVGrid>(*this); }

void NVSession::RevertImageToOriginal() {
  mDisplayImage = std::make_unique<TImage>(mSourceImage.get(), nullptr);
  mWorkImage.RevertToOriginal(*mSourceImage);
  mMinMax->Clear();
  mMinMax->SetValid(false);
  RemoveBlobs();
  RemoveGrid();
}
