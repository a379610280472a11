#pragma once
// Reads and writes the preferences file for one load or one save. A missing, empty or damaged
// file (one whose main window has no size, a file a crash left filled with zeros) is replaced by
// a record made from the bundle's default tables; a damaged one is told.

#include <filesystem>

#include "app/ui/Preference.h"

class CPreferences {
public:
  enum class Missing { kCreate, kLeave };
  // A missing file is created at once with the default record, unless it is to be left (for a
  // save that follows).
  explicit CPreferences(std::filesystem::path file, Missing missing = Missing::kCreate);

  // Reads the file into the record. The tool palette always comes back 24 x 288; a count that
  // only makes sense byte-reversed is taken as a little-endian count and microscope numbers. An
  // old 1,052-byte record is converted and rewritten at once. A file of any other short length,
  // or whose count stays outside 0 to 10, is damaged and replaced by the defaults. A file that
  // cannot be read, or is larger than the record, is reported and left alone (a larger one
  // unread); the record gets the defaults.
  void LoadPreferences();
  // Writes the record beside the file and renames it over it, so a failed write leaves the old
  // file whole. False after reporting the failure.
  bool SavePreferences();
  // The default record, written to the file.
  void CreateDefaultPreference(bool createFile);

  void GetPreferences(Preference& out) const { out = mPrefsRecord; }
  void SetPreferences(const Preference& in) { mPrefsRecord = in; }

  // "QuorvalisV2 Prefs" in the user's preferences folder.
  static std::filesystem::path DefaultFile();

private:
  // Window places of 'pref' 128, the user microscope list, and the bundle's fit tables, element
  // colours and radii.
  void BuildDefaultRecord();

  Preference mPrefsRecord;
  std::filesystem::path mFile;
};

// Restore one part of a record from the bundle's default tables.
void ResetElectronScatteringFactors(Preference& record);
void ResetXRayScatteringFactors(Preference& record);
void ResetDefaultAtomicRadii(Preference& record);
void ResetDefaultColors(Preference& record);
