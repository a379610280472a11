/*
 * Turns a structure file into a finished crystal in three stages: the bytes are read under a size
 * limit, a parser chosen by the format makes a plain record of them, and FinishReadCrystal fills a
 * new crystal from the record. A stage that fails ends the reading with null, and a crystal under
 * construction is freed by its unique_ptr. FinishReadCrystal is also open to callers that bring
 * their own record.
 */
#include "crystal/StructureFileReaders.h"

#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "app/UserMessages.h"
#include "crystal/StructureTextParsers.h"
#include "crystal/TCrystal.h"
#include "crystal/TStructureRecord.h"
#include "numeric/Rounding.h"
#include "platform/Str255.h"
#include "platform/WholeFile.h"

namespace {

constexpr std::int16_t kReaderViewSize = 512;

std::unique_ptr<TCrystal> ReadStructureFile(const std::filesystem::path& file,
                                            TStructureFormat format) {
  std::string message;
  bool tooLarge = false;
  const auto text = ReadStructureFileBytes(file, MaxStructureFileBytes(kMaxBasisAtoms), &message, &tooLarge);
  if (!text) {
    // Only the size refusal reaches the user in its own words; other reasons for a failed read are
    // replaced by the general text.
    PutMessage(tooLarge ? message : "Failed to open the file");
    return nullptr;
  }
  auto crystal = ReadStructureText(*text, format, file.filename().string());
  if (crystal) crystal->mFileSpec = file;
  return crystal;
}

}  // namespace

std::uint64_t MaxStructureFileBytes(std::int64_t maxAtoms, bool cif) {
  // A count below 0 is taken as 0, since converted to unsigned it would become a huge limit. For
  // 1000 atoms the results are 1048576 + 128000 = 1176576 bytes, or 16777216 + 512000 = 17289216
  // for a CIF.
  const std::uint64_t atoms = maxAtoms > 0 ? static_cast<std::uint64_t>(maxAtoms) : 0;
  return cif ? (std::uint64_t{16} << 20) + 512 * atoms : (std::uint64_t{1} << 20) + 128 * atoms;
}

std::optional<std::string> ReadStructureFileBytes(const std::filesystem::path& file, std::uint64_t limitBytes,
                                                  std::string* message, bool* tooLarge) {
  std::string large;
  // The size refusal comes back in its own string, and a non-empty one is what sets *tooLarge.
  // That flag is written on every call, so tooLarge must not be null.
  auto bytes = platform::ReadWholeFileOfKind(file, {"a structure file", limitBytes}, message, &large);
  *tooLarge = !large.empty();
  if (*tooLarge) *message = std::move(large);
  return bytes;
}

std::unique_ptr<TCrystal> FinishReadCrystal(const TStructureRecord& record,
                                            const std::string& title, bool orthogonalBox,
                                            std::vector<std::string>* siteFindings) {
  try {
    auto crystal = std::make_unique<TCrystal>();
    TCrystal& c = *crystal;
    c.mReadFromFile = 1;
    const std::string cut = platform::CutToStr255(title);
    std::memcpy(c.mTitle.data(), cut.c_str(), cut.size() + 1);
    c.mSpaceGroup = record.spaceGroup;
    c.mHexagonalAxes = record.hexagonalAxes;
    c.mAlternateSetting = record.alternateSetting;
    c.mA = record.a, c.mB = record.b, c.mC = record.c;
    c.mNumSymops = record.numSymops;
    for (std::size_t i = 0; i < record.symopTexts.size() && i < kMaxSymops; ++i) {
      c.mSymopText[i] = record.symopTexts[i];
      DecodeGeneralSymop(c.mSymopText[i].data(), &c.mSymops[i]);
    }
    c.mBasisAtoms = record.atoms;
    c.mNumBasisAtoms = static_cast<std::int32_t>(record.atoms.size());

    c.SetAtomTypes();
    c.SortAtomsByType();
    // The caller's vector is lent for the ApplySymmops call alone. The pointer is cleared before
    // any return, so the crystal handed out does not point to a vector that may be gone.
    c.mSiteFindings = siteFindings;
    const bool generated = c.ApplySymmops();
    c.mSiteFindings = nullptr;
    if (!generated) return nullptr;

    if (orthogonalBox) {
      // The cosine of a rounded π/2 is a tiny number other than 0, so the values are set directly,
      // and the volume is the plain product of the edges.
      c.mAlpha = c.mBeta = c.mGamma = DegreeToRad(90.0f);
      c.mCosAlpha = c.mCosBeta = c.mCosGamma = 0;
      c.mSinAlpha = c.mSinBeta = c.mSinGamma = 1;
      c.mVolume = c.mA * c.mB * c.mC;
    } else {
      c.mAlpha = DegreeToRad(record.alpha);
      c.mBeta = DegreeToRad(record.beta);
      c.mGamma = DegreeToRad(record.gamma);
      c.mCosAlpha = std::cos(c.mAlpha), c.mCosBeta = std::cos(c.mBeta);
      c.mCosGamma = std::cos(c.mGamma);
      c.mSinAlpha = std::sin(c.mAlpha), c.mSinBeta = std::sin(c.mBeta);
      c.mSinGamma = std::sin(c.mGamma);
      // The volume of a general cell, computed in double. With a = b = 3, c = 5 and angles 90, 90
      // and 120 the root is √0.75 ≈ 0.866 and the volume 45 · 0.866 ≈ 38.97.
      const double ca = c.mCosAlpha, cb = c.mCosBeta, cg = c.mCosGamma;
      c.mVolume = static_cast<float>(static_cast<double>(c.mA) * c.mB * c.mC *
                                     std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg));
    }
    c.mSpecimenZone = TVector(0, 0, 1, 0);
    c.SetReciprocalSpace();
    if (!c.CreateView(1, 1, 1)) return nullptr;
    c.SetTMatrix();
    c.SetSMatrix();
    c.mViewWidth = c.mViewHeight = kReaderViewSize;
    c.mViewRect = platform::MakeRect(0, 0, kReaderViewSize, kReaderViewSize);
    c.ShowNewView();
    return crystal;
  } catch (const TOutOfMemory&) {
    return nullptr;
  } catch (const std::bad_alloc&) {
    PutMessage("Assertion Failure in TCrystal. We ran out of memory");
    return nullptr;
  }
}

std::unique_ptr<TCrystal> ReadStructureText(std::string_view text, TStructureFormat format,
                                            const std::string& title) {
  std::string error;
  std::vector<std::string> warnings;
  std::optional<TStructureRecord> record;
  try {
    switch (format) {
      case TStructureFormat::kStructureFile:
        record = ParseStructureFileText(text, &error, &warnings);
        break;
      case TStructureFormat::kXYZ: record = ParseXYZText(text, &error, &warnings); break;
      case TStructureFormat::kEMS: record = ParseEMSText(text, &error, &warnings); break;
    }
  } catch (const std::bad_alloc&) {
    PutMessage("Pointer == 0");
    return nullptr;
  }
  // Warnings are shown before the record is tested, so they reach the user even when the parser
  // refuses the file.
  for (const std::string& warning : warnings) PutMessage(warning);
  if (!record) {
    PutMessage(error);
    return nullptr;
  }
  return FinishReadCrystal(*record, title, format == TStructureFormat::kXYZ);
}

std::unique_ptr<TCrystal> ReadFromStructFile(const std::filesystem::path& file) {
  return ReadStructureFile(file, TStructureFormat::kStructureFile);
}

std::unique_ptr<TCrystal> ReadFromXYZFile(const std::filesystem::path& file) {
  return ReadStructureFile(file, TStructureFormat::kXYZ);
}

std::unique_ptr<TCrystal> ReadFromEMSFile(const std::filesystem::path& file) {
  return ReadStructureFile(file, TStructureFormat::kEMS);
}
