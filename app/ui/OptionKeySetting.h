#pragma once
// The user's choice of the keys that stand for Option (platform/OptionKey.h), as both programs'
// Preferences offer it: kept in the program's preferences folder and applied to all input.

#include <filesystem>
#include <functional>
#include <string_view>

#include "platform/OptionKey.h"

// Reads the choice kept in the folder at start-up and applies it. A file that cannot be used is
// said through `say` (one line naming the file) and Alt is taken.
void LoadOptionKeySetting(const std::filesystem::path& preferencesFolder,
                          const std::function<void(std::string_view)>& say);

// Applies the choice and keeps it in the folder; false, said through PutMessage, when it could
// not be kept (it still holds for this run).
bool SetOptionKeySetting(const std::filesystem::path& preferencesFolder, platform::OptionKey key);
