#pragma once
// What the image model tells the windows around it, without depending on them. The window layer
// installs the hooks at start-up (tests install capturing ones); until then every call is inert.
// Also the two global images of image matching and refinement, which an image clears when it is
// deleted.

#include <cstdint>
#include <filesystem>
#include <functional>

class TImage;
class TObjectList;

struct TImageHooks {
  // The image is being deleted: the image-control window forgets it when it shows it.
  std::function<void(TImage*)> imageRemoved;
  // The image-control window redraws the image's display limits and histogram.
  std::function<void(TImage*, bool)> drawDisplaySettings;
  // Runs the image properties dialog on the image (TImage::Edit).
  std::function<void(TImage*)> editImage;
  // The display objects (selections, masks, annotations) of the window showing the image; null
  // when it has none.
  std::function<const TObjectList*(const TImage*)> displayObjects;
  // Writes the image to its file (asking for one when it has none, or always when asNewFile);
  // true when it was written.
  std::function<bool(TImage*, bool asNewFile)> saveImage;
  // Writes the image to the file in the save format (an image's mFileFormat: 2 raw, 3 to 5
  // TIFF of 8, 16 bits and floats) as Save As writes it (8- and 16-bit TIFF rescaled to their
  // grey levels), the image unchanged; false, reported, when it was not.
  std::function<bool(const TImage&, const std::filesystem::path&, std::int32_t format)> writeImageFile;
};

// Installs new hooks and returns the previous ones, so a caller can restore them.
TImageHooks InstallImageHooks(TImageHooks hooks);

void NotifyImageRemoved(TImage* image);
void DrawImageDisplaySettings(TImage* image, bool redraw);
void EditImageProperties(TImage* image);
// The installed writer's answer; without one the image cannot be saved, which is reported.
bool SaveImage(TImage* image, bool asNewFile);
// The installed writer's answer; without one the file cannot be written, which is reported.
bool WriteImageFileAs(const TImage& image, const std::filesystem::path& path, std::int32_t format);
// Null when the image is on no window or the window keeps no display objects.
const TObjectList* DisplayObjectsOf(const TImage* image);

// The experimental image and its standard-deviation image used for comparison and refinement;
// not owned here.
extern TImage* gExperimentalImage;
extern TImage* gStandardDeviationImage;
// The mean and standard deviation of the experimental image's pixels, taken when it was chosen.
extern float gMeanOfExperiment;
extern float gSigmaOfExperiment;

// Makes the image the experimental image (null: none): the mean and standard deviation of its
// whole pixel array go into its cached statistics and into gMeanOfExperiment and
// gSigmaOfExperiment. Every command that installs an experimental image goes through here.
void InstallExperimentalImage(TImage* image);
// Makes the image the standard-deviation image (null: none); no statistics are taken.
void InstallStandardDeviationImage(TImage* image);
bool HasExperimentalImage();
bool HasStandardDeviationImage();
