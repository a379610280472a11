#pragma once
// The built-ins of image files and the script working folder (BuiltinFiles.cpp), and the
// file-name rules they share with the other file built-ins. No built-in changes the process
// directory: names without "/" and relative paths resolve against the script working folder,
// and a path of the original system's "/Users/<name>/..." means the home folder of the user who
// runs the program (platform::ResolvePath), so scripts written there run here unchanged.

#include <filesystem>
#include <memory>
#include <string>

class TCrystal;

namespace qrvs::script {

class TBuiltinCall;

// The working folder the names resolve against (the process directory while none is set).
std::filesystem::path ResolvingFolder();
// A file a script reads: a path (relative to the working folder) whose folder and file must
// exist ("Failed to set path to the file", "File does not exist"), or a bare name looked up in
// the working folder ("<name> was not found in <folder>", then "I/O Error").
std::filesystem::path ScriptFileOfName(const std::string& name, bool& hasFolder);
// A file a script writes: the folder must exist (else "Failed to set path to the file"); the
// file need not.
std::filesystem::path ScriptOutputFileOfName(const std::string& name);

// The crystal of a structure file by the extension of its name: ".cel" or ".ems" (EMS), ".xyz",
// ".cif", ".at" (compared over their length, any case). Null for other names and for files the
// reader refuses (it has said why).
std::unique_ptr<TCrystal> ReadScriptCrystalFile(const std::filesystem::path& file);

bool call_openimage(TBuiltinCall& call);
bool call_openstack(TBuiltinCall& call);
bool call_saveimage(TBuiltinCall& call);
bool call_exportimage(TBuiltinCall& call);
bool call_setdirectory(TBuiltinCall& call);
bool call_getdirectory(TBuiltinCall& call);
bool call_PathExtractBaseName(TBuiltinCall& call);

}  // namespace qrvs::script
