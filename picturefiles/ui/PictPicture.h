#pragma once
// PICT pictures played into recorded pictures: the operations read by PictFile drawn, in their
// order and with their pen, colours, text and clip, into a picture of the PICT's frame.

#include <filesystem>
#include <memory>
#include <string>

#include "fileformats/PictFile.h"
#include "platform/ui/RecordedPicture.h"

namespace platform {
class TPort;
}

// Draws the picture's operations into the port, whose local coordinates are the picture's.
void PlayPict(const TPictPicture& picture, platform::TPort& port);
// The recorded picture of the PICT, its frame the PICT's frame.
std::unique_ptr<platform::TRecordedPicture> RecordPict(const TPictPicture& picture);
// A picture file read and recorded; null, with the reason in `why`, when it is refused.
std::unique_ptr<platform::TRecordedPicture> ReadPictPicture(const std::filesystem::path& path, std::string& why);
