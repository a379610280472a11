#pragma once
// The microscope a script holds in a "microscope" variable: the program's microscope record,
// copied whole when the value is copied. Its member functions come with the script's member
// calls.

#include "crystal/TMicroscope.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace qrvs::script {

class TScriptMicroscope : public TMicroscope {
public:
  TScriptMicroscope() = default;
  TScriptMicroscope(const TScriptMicroscope&) = default;
  TScriptMicroscope& operator=(const TScriptMicroscope&) = default;
  ~TScriptMicroscope() override = default;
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
