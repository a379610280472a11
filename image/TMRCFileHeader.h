#pragma once
// The MRC file header (MRC2014) through which every MRC reader and writer goes: volumes, image
// stacks, per-image output files and single images.
//
// File layout: the 1024-byte header, nsymbt bytes of extended header, then nx × ny × nz values
// of the mode's element type, x fastest, then y, then z (a stack image after image, a volume
// section after section). Complex values are a real part followed by an imaginary part.
//
// Byte order: we write the machine's order and stamp it (0x44 0x44 little-endian, 0x11 0x11
// big-endian). Reading swaps only for a stamp of the other order whose header is not plausible
// in the machine's order, so files stamped big-endian over little-endian data read right; a
// blank or unknown stamp takes the order whose header is plausible. Plausible: every size at
// least 1, a known mode, nsymbt ≥ 0, and the data within the file.
//
// Reading never trusts the header: Decode refuses, naming the file, the field and its value,
// sizes below 1, products that overflow, a negative nsymbt, data past the end of the file,
// modes other than 0–4, 6 and 12, and headers shorter than 1024 bytes. Once a header has been
// decoded, its data offset plus its data size fit inside the file, so a reader may allocate
// what the header asks.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "image/ImageTypes.h"

class TImage;
class TImage3D;
namespace platform {
class TInputFile;
}

class TMRCFileHeader {
public:
  static constexpr std::size_t kHeaderSize = 1024;
  static constexpr std::int32_t kVersion = 20140;
  static constexpr std::size_t kLabelSize = 80;
  static constexpr int kLabelCount = 10;

  // Element types by mode.
  enum Mode : std::int32_t {
    kInt8 = 0,
    kInt16 = 1,
    kFloat32 = 2,
    kComplexInt16 = 3,
    kComplexFloat32 = 4,
    kUInt16 = 6,
    kFloat16 = 12,
  };

  // Defaults of a new file: sizes and cell zero, angles 90, axis order 1 2 3, ispg 1, "MAP ",
  // the machine's stamp, version 20140, no labels.
  TMRCFileHeader();
  // A single image: mode 2 or 4, nz = mz = 1, ispg 0, cell in Ångström (pixels count as 1 Å),
  // the image's cell angle, statistics of the whole image (for complex data only rms, the
  // others marked undetermined).
  explicit TMRCFileHeader(const TImage& image);
  // A volume: ispg 1, mz = nz; statistics of all voxels; STEM detector volumes carry their
  // labels and keep their z extent (a scattering angle) unscaled.
  explicit TMRCFileHeader(const TImage3D& volume);

  // ---- Reading ---------------------------------------------------------------------------------
  // Decodes the first bytes of a file of fileLength bytes. False, with `error` naming the file
  // (`name`), the field and its value, when the header is short or implausible; the header is
  // then unchanged.
  bool Decode(std::span<const std::uint8_t> bytes, std::uint64_t fileLength, const std::string& name,
              std::string* error);
  // Reads and decodes the header of the file: empty when it was read, else why the file is
  // refused ("Unable to open %s" for a file that cannot be opened or read, a refused header's
  // reason), untold.
  std::string Load(const std::filesystem::path& path);
  // The same from a file already open, whose size when opened is the length the header is
  // checked against.
  std::string Load(platform::TInputFile& file);

  // ---- Writing ---------------------------------------------------------------------------------
  // The 1024 bytes in the machine's order with the machine's stamp.
  std::array<std::uint8_t, kHeaderSize> Encode() const;
  // Whole-data statistics of floats (values per element 2: complex, statistics undetermined).
  void SetStatistics(const float* values, std::size_t elements, bool complex);
  void SetUndeterminedStatistics();

  // ---- Derived values ----------------------------------------------------------------------------
  static bool KnownMode(std::int32_t mode);
  static std::size_t ElementBytes(std::int32_t mode);  // 0 for an unknown mode
  bool IsComplex() const { return mode == kComplexInt16 || mode == kComplexFloat32; }
  std::uint64_t DataOffset() const { return kHeaderSize + static_cast<std::uint64_t>(nsymbt); }
  std::uint64_t SectionBytes() const;  // one image or section
  std::uint64_t DataBytes() const;     // all of them
  std::int32_t Version() const;
  // The axis (0 X, 1 Y, 2 Z) that runs along the file's columns, rows and sections: mapc, mapr
  // and maps less one, or 0, 1, 2 when they are not an order of 1, 2, 3 (older files leave them
  // blank).
  std::array<int, 3> AxisOrder() const;
  bool StoredInAxisOrder() const { return AxisOrder() == std::array<int, 3>{0, 1, 2}; }
  // The cell over the sampling (mx, my, mz; where those are below 1, the size of the file's
  // dimension that runs along the axis), in Å per pixel along X, Y and Z; empty when the cell is
  // not positive (pixels).
  std::optional<float> AxisScale(int axis) const;
  std::optional<float> XScale() const { return AxisScale(0); }
  std::optional<float> YScale() const { return AxisScale(1); }
  std::optional<float> ZScale() const { return AxisScale(2); }
  // Å per pixel along the file's columns and rows: the x and y of a section shown as an image.
  std::optional<float> ColumnScale() const { return AxisScale(AxisOrder()[0]); }
  std::optional<float> RowScale() const { return AxisScale(AxisOrder()[1]); }

  // ---- Labels ----------------------------------------------------------------------------------
  std::string Label(int index) const;  // up to the first zero byte or the slot's end, trailing blanks cut
  void AddLabel(const std::string& text);  // in the next free slot; nothing when all are used
  // STEM detector data: the maker's label and the description in labels 1 and 2.
  bool IsSTEMData() const;
  // The electron wavelength [Å] of label 3 of STEM detector data, when it holds one.
  std::optional<double> STEMWavelength() const;
  void SetSTEMLabels(double wavelength);
  // A Fourier transform (or power spectrum) is written over the real-space cell it belongs to
  // (extent 1 / reciprocal pixel size, the real cell angle 180° − γ*), which any reader takes as
  // a valid cell, with a label naming its reciprocal unit; this reads that unit back
  // (kReciprocalPixels, kReciprocalAngstrom or kReciprocalNanometre), empty for other files.
  std::optional<CalibrationUnit> TransformUnit() const;
  void SetTransformLabel(CalibrationUnit unit);
  // An image in reciprocal space says so in a label, with the order its values are stored in
  // (Fourier order: zero frequency first) and whether it is the transform of a real image.
  struct TReciprocalSpace {
    bool fourierOrder = false;
    bool ofReal = false;
  };
  std::optional<TReciprocalSpace> ReciprocalSpace() const;
  void SetReciprocalSpaceLabel(TReciprocalSpace space);
  // The transform's pixel size in its unit from the cell's Å per pixel along an axis of count
  // pixels, the cell's axes meeting at gamma [degrees]: 1 / (count × cellScale × sin γ), times 10
  // for 1/nm. Nothing when that is no finite size above 0 (a cell below float's normal range gives
  // an infinite one) or the count pixels of it make no finite extent: the file then has no
  // calibration.
  static std::optional<float> TransformScale(float cellScale, long count, CalibrationUnit unit, float gamma = 90.0f);

  // ---- Fields, in file order ----------------------------------------------------------------------
  bool needsSwap = false;  // set by Decode: the file's words are in the other byte order
  std::int32_t nx = 0, ny = 0, nz = 0;
  std::int32_t mode = kFloat32;
  std::int32_t nxstart = 0, nystart = 0, nzstart = 0;
  std::int32_t mx = 0, my = 0, mz = 0;
  float xlen = 0, ylen = 0, zlen = 0;
  float alpha = 90.0f, beta = 90.0f, gamma = 90.0f;
  std::int32_t mapc = 1, mapr = 2, maps = 3;
  float dmin = 0, dmax = 0, dmean = 0;
  std::int32_t ispg = 1;
  std::int32_t nsymbt = 0;
  std::array<std::uint8_t, 100> extra{};  // exttyp at 8, nversion at 12 (words in file order)
  float originX = 0, originY = 0, originZ = 0;
  std::array<char, 4> map{'M', 'A', 'P', ' '};
  std::array<std::uint8_t, 4> machst{};
  float rms = 0;
  std::int32_t nlabl = 0;
  std::array<std::array<char, kLabelSize>, kLabelCount> labels{};

  static constexpr const char* kSTEMMaker = "Zembrith Optics LLC";
  static constexpr const char* kSTEMDescription = "STEM Images as a function of scattering angle";

private:
  void SetVersion(std::int32_t version);
};

// The machine stamp of the machine's byte order.
std::array<std::uint8_t, 4> MachineStamp();

// Converts `elements` values of the mode from file bytes into floats (two per complex element),
// swapping byte order first when `swap` is set. Modes must be known (KnownMode).
void ConvertMRCValues(const std::uint8_t* bytes, std::int32_t mode, std::size_t elements, bool swap,
                      float* out);

// The nz of the file's header, 0 when it cannot be read or is refused (reported).
std::int32_t numberOfImagesInMRCFile(const std::filesystem::path& path);

// The name a saved MRC file takes: ".mrc" replaces any other extension (".MRC" and ".mrc…" kept).
std::filesystem::path MRCFileName(const std::filesystem::path& path);

// Reads `elements` values of the header's mode starting at byte `offset` of the open file into
// floats (two per complex element), converting and swapping in blocks so that no more than a
// block of raw bytes is held beside the result. False when the file ends early or cannot be read.
bool ReadMRCValues(platform::TInputFile& file, const TMRCFileHeader& header, std::uint64_t offset, std::size_t elements,
                   float* out);
