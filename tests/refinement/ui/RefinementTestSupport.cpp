/*
 * Dumps an image's floats to a scratch raw file, which a python3 one-liner reshapes and saves as
 * TIFF; the flip variant only picks the numpy expression for the general writer.
 */
#include "tests/refinement/ui/RefinementTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include "image/TImage.h"

std::filesystem::path SiliconExample() {
  return std::filesystem::path(QRVS_TEST_DATA_DIR) / ".." / ".." / "examples" / "Si110.at";
}

bool WriteTiffWithTifffile(const TImage& image, const std::filesystem::path& folder, const std::string& name, bool flip) {
  return WriteTiffOfExpression(image, folder, name, flip ? "numpy.flipud(a)" : "a");
}

bool WriteTiffOfExpression(const TImage& image, const std::filesystem::path& folder, const std::string& name,
                           const std::string& expression) {
  const std::filesystem::path raw = folder / (name + ".raw"), tiff = folder / name;
  {
    // The enclosing block closes the stream, so the pixels are flushed before python reads them.
    std::ofstream out(raw, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.Pixels()),
              static_cast<std::streamsize>(sizeof(float) * static_cast<std::size_t>(image.mWidth * image.mHeight)));
  }
  // numpy takes rows first: an image 4 wide and 3 high becomes reshape(3, 4).
  const std::string command = "/usr/bin/python3 -c \"import numpy, tifffile; a = numpy.fromfile('" + raw.string() +
                              "', dtype='<f4').reshape(" + std::to_string(image.mHeight) + ", " +
                              std::to_string(image.mWidth) + "); tifffile.imwrite('" + tiff.string() + "', " +
                              expression + ")\" 2>/dev/null";
  // The exit status is tested too, so a TIFF left from an earlier call cannot pass for success.
  const bool written = std::system(command.c_str()) == 0 && std::filesystem::exists(tiff);
  std::filesystem::remove(raw);
  return written;
}
