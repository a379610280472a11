#pragma once
// Paths as scripts and the image, stack and series readers receive them, turned into files of
// this system. A relative path is taken against the script working folder (the folder of
// gTheScriptFileSpec); "/Users/<name>/..." is the home folder of the user who runs the program;
// any other absolute path is the operating system's. Symbolic links stand for the original's
// aliases and are followed. Each function returns a file result code (platform/FileResult.h)
// and never shows a message.

#include <filesystem>
#include <string>

#include "platform/FileResult.h"

// The folder that holds the named item and the item's name; for a path that names an existing
// folder, that folder and an empty name. kFileNotFound when a folder on the way is missing.
short CreateSplitFSRefFromPath(const char* path, std::filesystem::path* folder, std::string* name);
// The existing item the path names, links resolved; kFileNotFound when there is none.
short CreateFSRefFromPath(const char* path, std::filesystem::path* ref);
// The existing file the path names, links resolved. For a folder: an item inside it (its
// parent_path() is the folder), named after the path's last component ("Dummy" for a path
// without '/', empty for one ending in '/'). kBadName for a null, empty or over-long (more than
// 255 bytes) path; kFileNotFound when nothing is there (spec then left as it was).
short CreateFSSpecFromPath(const char* path, std::filesystem::path* spec);

// Forces a structure file name to end in ".at" (layered false) or ".lay": a name without a
// '.' gets the extension; a plain name whose extension begins ".at" (any case, so ".atom" too)
// keeps it and any other becomes ".at"; a layered name keeps any extension but ".at...", which
// becomes ".lay". The result is cut to 255 bytes.
void AdjustFileName(std::string& name, bool layered);
