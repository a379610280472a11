/*
 * Copies the text up to its first NUL, steps over three words and gathers whole triples of floats
 * into one flat array, which becomes a three-column image. The path variant reads the file under a
 * size limit and passes its text on.
 */
#include "fileformats/PeakListFile.h"

#include "app/UserMessages.h"
#include "fileformats/FileUtilities.h"
#include "platform/NumberText.h"

#include <cctype>
#include <cstdlib>
#include <vector>

std::unique_ptr<TImage> ReadPeakList(std::string_view text, const std::string& fileName) {
  // A NUL-terminated copy for strtof, which stops at the first character it cannot take.
  const std::string copy(text.substr(0, text.find('\0')));
  const char* p = copy.c_str();
  auto skipSpace = [&] {
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
  };
  for (int word = 0; word < 3; ++word) {
    skipSpace();
    if (*p == '\0') {
      PutMessage("Error Reading the file " + fileName);
      return nullptr;
    }
    while (*p != '\0' && !std::isspace(static_cast<unsigned char>(*p))) ++p;
  }
  std::vector<float> values;
  for (;;) {
    float triple[3];
    int got = 0;
    for (; got < 3; ++got) {
      skipSpace();
      char* end = nullptr;
      triple[got] = platform::ReadFloat(p, &end);
      if (end == p) break;
      p = end;
    }
    // An incomplete triple is dropped: "1 2 3 4 5" after the header gives one peak, and trailing
    // words end the list without a message.
    if (got < 3) break;
    values.insert(values.end(), triple, triple + 3);
  }
  // No peaks gives null silently, unlike a short header.
  if (values.empty()) return nullptr;
  return std::make_unique<TImage>(3, static_cast<long>(values.size() / 3), values.data());
}

std::unique_ptr<TImage> ReadPeakListFromFile(const std::filesystem::path& path) {
  std::string tooLarge;
  const auto text = ReadFileContent(path, kPeakListFileKind, tooLarge);
  if (!text) {
    if (!tooLarge.empty()) PutMessage(tooLarge);
    return nullptr;
  }
  return ReadPeakList(*text, path.filename().string());
}
