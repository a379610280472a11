#pragma once
// The user's list of microscopes: the predefined ones of the bundle's 'Mcrs' 1000 table, replaced
// at start-up by those saved in the preferences.

#include <cstdint>
#include <cstddef>
#include <span>

struct TUserMicroscope {
  char mName[32] = {};     // upper case, NUL-terminated
  float mVoltage = 0;      // accelerating voltage [kV]; 0 means 400
  float mCs = 0;           // spherical aberration [mm]
  float mFocusSpread = 0;  // spread of focus [Å]
  float mConvergence = 0;  // convergence angle [mrad]

  static std::int16_t mNumUserMicroscopes;
};

inline constexpr int kMaxUserMicroscopes = 20;
extern TUserMicroscope gUserMicroscope[kMaxUserMicroscopes];
// The selected microscope: 1-based index into gUserMicroscope.
extern std::int16_t gWhichMicroscope;

// Reloads the list from the 'Mcrs' 1000 table; an absent table leaves it empty.
void GetUserMicroscopes();

// The same from the table's bytes: a big-endian 16-bit count, then for each microscope five
// NUL-terminated texts (name, kV, mm, Å, mrad). Reading stops at the end of the data and at
// kMaxUserMicroscopes entries.
void ReadUserMicroscopes(std::span<const std::uint8_t> table);
