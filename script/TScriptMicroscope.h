#pragma once
// The microscope a script holds in a "microscope" variable: the program's microscope record,
// copied whole when the value is copied. Its member functions come with the script's member
// calls.

#include "numeric/TReciprocalCell2D.h"
#include "specimen/TMicroscope.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace qrvs::script {

class TScriptMicroscope : public TMicroscope {
public:
  // The program's defaults, 1024 x 1024 pixels of 0.2 A and an outer aperture of 2.5 1/A.
  TScriptMicroscope();
  // The parameters and phase plate of a simulation's microscope, with the default size and
  // sampling; its aperture is kept, so the microscope can be given back unchanged.
  explicit TScriptMicroscope(const TMicroscope& source);
  // A whole copy: parameters, size, sampling and the cached images.
  TScriptMicroscope(const TScriptMicroscope& other);
  TScriptMicroscope& operator=(const TScriptMicroscope&) = delete;
  ~TScriptMicroscope() override = default;

  // Changes the voltage (wavelength and interaction constant) only when it differs.
  bool SetVoltage(float kilovolts) override;

  // The parameter summary in the log window.
  void Print() const;

  // Brings the lens function up to date for a size, sampling and angle γ [degrees] between the
  // pixel axes (nx 0 keeps the current values; a zero dx', ny' or dy' takes dx, nx' or dx'). False
  // when the size or sampling is not usable.
  bool CreateLensFunction(long nx, float dx, long ny, float dy, float gamma = 90.0f);
  // The phase plate's transmission for a size, sampling and angle (as above); null without a plate.
  const std::vector<float>* GetPhasePlate(long nx, float dx, long ny, float dy, float gamma = 90.0f);
  // Marks the lens function, or also the frequency images, to be computed again.
  void ParametersChanged(bool frequencyGrid) {
    mLensStale = true;
    if (frequencyGrid) mFrequencyStale = true;
  }
  bool SetImageSize(long nx, long ny);
  bool SetImageSampling(float dx, float dy);

  // The frequency grid is the transform of nx × ny pixels of dx × dy [Å] on axes at γ.
  long mNx = 1024, mNy = 1024;
  float mDx = 0.2f, mDy = 0.2f;
  float mGamma = 90.0f;
  // The grid's reciprocal cell as its frequency images count it, k upwards: a* and −b* [1/Å per
  // frequency pixel], which meet at γ (a* and b* of the image's transform meet at 180° − γ, k
  // counted down its rows). Pixel (h, k) from the centre lies at |g|² = G2(h, k), and at
  // ImageVector(h, k) in the Cartesian frame, y upwards.
  TReciprocalCell2D<double> FrequencyCell() const;
  bool mLensStale = false;
  bool mFrequencyStale = false;
  // Frequency images (display order, row by row): q^2, q^3, q^4, azimuth, aperture mask; the
  // phase plate's transmission (complex pairs); the aberration function; the lens function
  // (complex pairs). Empty until computed.
  std::vector<float> mQ2, mQ3, mQ4, mAzimuth, mApertureMask, mPhasePlateImage, mChi, mLens;
  // How often the lens function was computed (cached lens functions are reused).
  long mLensComputations = 0;

private:
  void UpdateFrequencyImages();
  void CalculateFrequencyImages();
  void CalculateLensFunction();
};

// The file a script holds in a "file" variable: which file it designates, and the stream while
// it is open. A new one designates nothing and is closed; a copy designates the same file,
// closed. The stream is closed when the value goes.
class TScriptFile {
public:
  TScriptFile() = default;
  TScriptFile(const TScriptFile& other) : mPath(other.mPath) {}
  TScriptFile& operator=(const TScriptFile&) = delete;
  ~TScriptFile() {
    if (mStream != nullptr) std::fclose(mStream);
  }

  std::filesystem::path mPath;
  std::FILE* mStream = nullptr;
};

}  // namespace qrvs::script
