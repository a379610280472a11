#pragma once
// The start-up check for a newer version: the server answers three lines, each one decimal
// number (major, minor, incremental). Only a newer release of the running major version is
// offered; a new major version is a different product line and is never offered.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct TVersionNumber {
  int mMajor = 0;
  int mMinor = 0;
  int mIncremental = 0;
};

// The version of the running program.
TVersionNumber RunningVersion();

// The largest answer the check accepts; a longer one fails the download.
inline constexpr std::size_t kMaxVersionAnswerBytes = 1024;

// Reads the server's answer into *current (fields read so far; a missing or unreadable line ends
// the reading) and returns whether it names a later release of the running major version.
bool IsLaterVersion(std::string_view answer, const TVersionNumber& running,
                    TVersionNumber* current);

// Downloads the version text from the address, with a 20-second time-out; nothing on any failure
// (no network, an error status, a non-HTTP address, an answer over kMaxVersionAnswerBytes).
std::optional<std::string> DownloadVersionText(const std::string& address);

// The address of the version text: $QUORVALIS_UPDATE_URL; nothing when it is unset or empty,
// which turns the check off.
std::optional<std::string> UpdateCheckAddress();

// The page that offers the newer version: the folder of the version text's address (where the
// downloads lie); nothing without an address.
std::optional<std::string> UpdatePageAddress();
