#pragma once
// The user's list of microscopes: the predefined ones of the bundle's 'Mcrs' 1000 table, replaced
// at start-up by those saved in the preferences.

#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/WholeFile.h"

struct TUserMicroscope {
  char mName[32] = {};     // upper case, NUL-terminated
  float mVoltage = 0;      // accelerating voltage [kV]; 0 means 400
  float mCsMm = 0;         // spherical aberration [mm]
  float mFocusSpread = 0;  // spread of focus [Å]
  float mConvergenceMrad = 0;  // convergence angle [mrad]

  static std::int16_t mNumUserMicroscopes;
};

inline constexpr int kMaxUserMicroscopes = 20;
// The user's file of microscopes: a two-byte count, then for each of at most kMaxUserMicroscopes
// microscopes five texts of at most 255 characters and their terminators.
inline constexpr platform::TFileKind kMicroscopesFileKind{"a list of microscopes",
                                                          2 + std::uint64_t{kMaxUserMicroscopes} * 5 * 256};
extern TUserMicroscope gUserMicroscope[kMaxUserMicroscopes];
// The selected microscope: 1-based index into gUserMicroscope.
extern std::int16_t gWhichMicroscope;

// Set when the list dialog changed the list.
extern bool gChangedMicroscope;

// Reloads the list: from the user's file (UserMicroscopesFile) when there is one, else from the
// bundle's 'Mcrs' 1000 table; with neither the list is empty. A file too large to be a list of
// microscopes is refused from its size, unread, and said when `tellRefusal`.
void GetUserMicroscopes(bool tellRefusal = true);
// Writes the list back to the user's file, whole or not at all; false, with the system's reason,
// when it cannot be written.
bool UpdateMicroscopes(std::string* why = nullptr);
// $XDG_CONFIG_HOME/QuorvalisX/Microscopes (else under ~/.config).
std::filesystem::path UserMicroscopesFile();

// The table's bytes of the list: the count big-endian, then per entry the name and the four
// numbers written "%.2f", each NUL-terminated.
std::vector<std::uint8_t> WriteUserMicroscopes();

// Appends an entry (the name cut to 31 characters, "Untitled" when empty). False, nothing
// changed, when the list already holds kMaxUserMicroscopes.
bool AddUserMicroscope(const char* name, float voltage, float csMm, float focusSpread, float convergenceMrad);
// Removes entry `index` (0-based); the later ones move up. False for an index out of range.
bool DeleteUserMicroscope(int index);
// The 0-based index of the first entry named exactly `name`, or -1.
int GetMicroscopeByName(const char* name);

// The same from the table's bytes: a big-endian 16-bit count, then for each microscope five
// NUL-terminated texts (name, kV, mm, Å, mrad). Reading stops at the end of the data and at
// kMaxUserMicroscopes entries.
void ReadUserMicroscopes(std::span<const std::uint8_t> table);
