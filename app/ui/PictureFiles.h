#pragma once
// Saving a window's picture as a picture file (SVG): the save panel, then the picture, written
// whole or not at all.

#include <functional>
#include <memory>
#include <string>

namespace platform {
class TRecordedPicture;
}

// Asks for the file with the prompt and default name, makes the picture and writes it. False
// when cancelled, or when there is no picture or it cannot be written (said, naming the file).
bool SavePictureFile(const std::string& prompt, const std::string& defaultName,
                     const std::function<std::unique_ptr<platform::TRecordedPicture>()>& makePicture);
