#pragma once
// Everything one analysis window analyses: the display and source images, the 8-bit work image,
// the spiral, the parameters and every analysis object, with the canvas they draw through and
// the folder their text files go to. Each window owns one; no state is shared between windows.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "latticeimage/NVFilter.h"
#include "latticeimage/NVImage.h"
#include "latticeimage/NVParam.h"
#include "numeric/NVSpiral.h"

class TImage;
class TNuvarCanvas;
class NVMinMax;
class NVBlob;
class NVGrid;
class NVParafit;
class NVAspect;
class NVVector;
class NVEllfit;
class NVWedge;

// An output file is written through a temporary beside it, which takes the file's place when it
// is closed with every write gone through; otherwise the failure is logged with the system's
// reason and the old file stays as it was.
struct TFileCloser {
  std::filesystem::path file;
  void operator()(std::FILE* f) const;
};
using TOutputFile = std::unique_ptr<std::FILE, TFileCloser>;

class NVSession {
public:
  // Copies the image twice (display and source) and makes the work image from it. Output files
  // go to outputFolder.
  NVSession(const TImage& image, TNuvarCanvas& canvas, std::filesystem::path outputFolder);
  ~NVSession();
  NVSession(const NVSession&) = delete;
  NVSession& operator=(const NVSession&) = delete;

  // The folder beside the image's file, else the home folder, else the current one.
  static std::filesystem::path DefaultOutputFolder(const TImage& image);

  TNuvarCanvas& Canvas() { return *mCanvas; }
  NVParam& Param() { return mParam; }
  const NVSpiral& Spiral() const { return mSpiral; }
  NVImage& WorkImage() { return mWorkImage; }
  NVFilter& Filter() { return mFilter; }
  NVMinMax& MinMax() { return *mMinMax; }
  NVBlob& Blob() { return *mBlob; }
  NVGrid& Grid() { return *mGrid; }
  NVParafit& Parafit() { return *mParafit; }
  NVVector& Vector() { return *mVector; }
  NVEllfit* Ellfit() { return mEllfit.get(); }
  NVWedge* Wedge() { return mWedge.get(); }
  NVAspect& MakeAspect();
  NVEllfit& NewEllfit();
  NVWedge& NewWedge();
  TImage& DisplayImage() { return *mDisplayImage; }
  const std::string& ImageName() const { return mImageName; }
  const std::filesystem::path& OutputFolder() const { return mOutputFolder; }

  // "<image name>_<fixed name>" in the output folder; separators in the image name become '_'.
  std::filesystem::path OutputPath(std::string_view fixedName) const;
  // Opens that file for writing (through its temporary); logs a failure with the system's reason
  // and gives null.
  TOutputFile CreateOutput(std::string_view fixedName) const;

  // The display image made from the work image's grey values.
  void MakeDisplayFromWork();
  // Work image changed size: the display image is made from it, and peaks, extremum map and
  // grid (all in the old coordinates) are cleared.
  void Reshape();
  // Crops the work image (two corners) and reshapes; false when the rectangle is empty.
  bool CropWorkImage(int x1, int y1, int x2, int y2);
  void RemoveBlobs();
  void RemoveGrid();
  // Display image and work image from the source image again; peaks and grid cleared.
  void RevertImageToOriginal();

private:
  TNuvarCanvas* mCanvas;
  std::filesystem::path mOutputFolder;
  std::string mImageName;
  std::unique_ptr<TImage> mDisplayImage;
  std::unique_ptr<TImage> mSourceImage;
  NVParam mParam;
  NVSpiral mSpiral;
  NVImage mWorkImage;
  NVFilter mFilter;
  std::unique_ptr<NVMinMax> mMinMax;
  std::unique_ptr<NVBlob> mBlob;
  std::unique_ptr<NVGrid> mGrid;
  std::unique_ptr<NVParafit> mParafit;
  std::unique_ptr<NVVector> mVector;
  std::unique_ptr<NVAspect> mAspect;
  std::unique_ptr<NVEllfit> mEllfit;
  std::unique_ptr<NVWedge> mWedge;
};
