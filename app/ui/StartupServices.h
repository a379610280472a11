#pragma once
// The script interpreter's working folder, set at start-up.

#include <filesystem>

// The folder against which scripts resolve relative paths: an item inside it names it.
extern std::filesystem::path gTheScriptFileSpec;

// Makes the user's home folder the working folder of the process and of scripts; nothing when
// the folder cannot be found.
void InitializeWorkingDirectory();
