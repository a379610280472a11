#pragma once
// The calls through which the rest of the program reaches the one application object. Each is
// safe before the application exists (during start-up and in tests without one): it does
// nothing and answers null, 0 or false.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/Geometry.h"

class TCrystal;
class TListener;
class TWindow;
class TWindowList;

// Whether the application object has been made (start-up has finished).
bool ApplicationExists();
// Registers a window with the application's window list, or unregisters it.
void AddWindow(TWindow* window);
void RemoveWindow(TWindow* window);
TWindowList* GetApplicationWindowList();
// The program windows in front: of all layers, and of the document layer.
TWindow* GetFrontWindow();
TWindow* GetFrontDocumentWindow();
// The current mouse tool, -1 without a tool palette.
int GetToolIndex();
// Attaches a listener to the application's commander, both ways.
void AddListener(TListener* listener);
// Runs a menu command as if it had been chosen (scripts and dialogs use it).
bool HandleQuorvalisCommand(std::uint32_t id);
// The text settings of the Text menu for new text objects: font family, style bits, point
// size, transfer mode and justification (0, 1, 2). Before the application exists: the plain
// 12-point default.
std::string GetCurrentFontID();
void SetCurrentFontID(const std::string& family);
std::string GetSystemFontID();
std::uint8_t GetCurrentTextStyle();
std::int16_t GetCurrentFontSize();
std::int32_t GetCurrentTextMode();
std::int32_t GetCurrentJustification();
// The document's file and its unsaved mark (nothing, empty and false without a document).
const std::filesystem::path* GetFileSpec();
void SetFileSpec(const std::filesystem::path& file);
void FileIsDirty(bool dirty);
bool IsFileDirty();
// Saves the document; false when there is none or the save failed.
bool SaveSimulationFile();
// Opens a structure file as if the desktop had handed it to the program.
void OpenStructureFile(const std::filesystem::path& file);
// A script's request for a structure: the open panel for null, else that file.
void OpenScriptSimulationFile(const std::filesystem::path* file);
// Removes the menu item carrying the command from the first of the program's menus that has it.
void RemoveMenuItem(long command);
// The application colour table; empty before the application exists.
const platform::ColorTable* GetAppColorTable();
int GetAppNumColorTableEntries();
// The symmetry-conversion window ('sytc') on the open document's crystal, connected at start-up
// by the crystal windows; until then the command stays disabled.
void InstallSymmetryConversion(std::function<void(TCrystal&)> open);
