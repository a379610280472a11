// Choosing the first image of a focal series: the first byte says whether a MAL file is chosen
// itself or taken (when the user agrees) beside the numbered raw file chosen; the rest is the MAL
// file's text. Both read the files the MAL file names in a scratch folder. A refusal, or a
// series whose counts and sizes are in range.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "fuzz/FuzzSupport.h"
#include "reconstruction/ReconstructionHooks.h"
#include "reconstruction/SeriesSelection.h"
#include "reconstruction/TIERecord.h"

namespace {

const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    auto path = std::filesystem::temp_directory_path() / ("fuzz_series_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    // Four 4 × 4 images of 16-bit values, as the MAL files of the seeds describe them.
    for (int k = 3; k <= 6; ++k) {
      std::ofstream out(path / ("series_00" + std::to_string(k) + ".dat"), std::ios::binary);
      for (int i = 0; i < 32; ++i) out.put(static_cast<char>(k + i));
    }
    return path;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceMessages();
  TReconstructionHooks hooks;
  hooks.ask = [](std::string_view) { return true; };
  InstallReconstructionHooks(hooks);
  Folder();  // made before the clean-up is registered, so it is still there when that runs
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::filesystem::path mal = Folder() / "series.mal";
  {
    std::ofstream out(mal, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  TIERecord record;
  const RawLayoutAsker layout = [](const RawImageFileRecord& proposed) {
    RawImageFileRecord answer = proposed;
    answer.width = answer.height = 4;
    answer.headerOffset = 0;
    answer.dataType = ImageDataType::kUnsigned16;
    answer.bytesPerElement = 2;
    answer.swapBytes = false;
    return std::optional<RawImageFileRecord>(answer);
  };
  const TFirstImageChoice choice =
      data[0] % 2 == 0 ? SelectFirstImage(record, mal, SeriesDialogKind::kAlign)
                       : SelectFirstImage(record, Folder() / "series_003.dat", SeriesDialogKind::kAlign, layout);
  if (choice.taken) {
    FUZZ_CHECK(record.numberOfImages >= 0 && record.numberOfImages <= 32767);
    FUZZ_CHECK(record.imageWidth >= 1 && record.imageHeight >= 1);
    CheckNumberedSeries(record, record.numberOfImages);
  }
  return 0;
}
