/*
 * Keeps the microscopes in a fixed global array with a separate count, and only the entries below
 * the count belong to the list. Loading takes the saved file or, failing that, the bundle's table,
 * and both go through the same parser. Saving writes the layout that parser expects. Adding and
 * deleting change memory only, so UpdateMicroscopes must be called to keep the changes.
 */
#include "app/ui/TUserMicroscope.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>

#include <cstdio>
#include <cstring>

#include "app/UserMessages.h"
#include "platform/FilePaths.h"
#include "platform/FileReplace.h"
#include "platform/Resources.h"
#include "platform/WholeFile.h"
#include "platform/NumberText.h"

std::int16_t TUserMicroscope::mNumUserMicroscopes = 0;
TUserMicroscope gUserMicroscope[kMaxUserMicroscopes];
std::int16_t gWhichMicroscope = 1;
bool gChangedMicroscope = false;

namespace {

std::optional<std::string> NextText(std::span<const std::uint8_t>& rest) {
  const auto end = std::find(rest.begin(), rest.end(), std::uint8_t{0});
  // Without a terminator `rest` is not moved, so later calls on it fail too. An empty text is a
  // valid result, distinct from nullopt.
  if (end == rest.end()) return std::nullopt;
  std::string text(rest.begin(), end);
  rest = rest.subspan(static_cast<std::size_t>(end - rest.begin()) + 1);
  return text;
}

}  // namespace

void ReadUserMicroscopes(std::span<const std::uint8_t> table) {
  // Reset before the size check, so a table too short to hold a count empties the list.
  TUserMicroscope::mNumUserMicroscopes = 0;
  if (table.size() < 2) return;
  // The high byte comes first: 0x01 0x04 gives 260, which is cut to 20 to stay within the array.
  const int count = std::min((table[0] << 8) | table[1], kMaxUserMicroscopes);
  auto rest = table.subspan(2);
  for (int i = 0; i < count; ++i) {
    std::optional<std::string> fields[5];
    for (auto& field : fields) field = NextText(rest);
    // Testing the last field is enough, since after one failure the following ones fail as well.
    // An incomplete entry ends the reading, and the entries before it stay.
    if (!fields[4]) break;
    TUserMicroscope& scope = gUserMicroscope[i];
    // Clearing the entry supplies the name's terminator: at most 31 of the 32 characters are
    // filled below, and std::copy adds none.
    scope = {};
    std::string name = fields[0]->substr(0, sizeof(scope.mName) - 1);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    std::copy(name.begin(), name.end(), scope.mName);
    scope.mVoltage = platform::ReadFloat(fields[1]->c_str(), nullptr);
    scope.mCsMm = platform::ReadFloat(fields[2]->c_str(), nullptr);
    scope.mFocusSpread = platform::ReadFloat(fields[3]->c_str(), nullptr);
    scope.mConvergenceMrad = platform::ReadFloat(fields[4]->c_str(), nullptr);
    TUserMicroscope::mNumUserMicroscopes = static_cast<std::int16_t>(i + 1);
  }
}

std::filesystem::path UserMicroscopesFile() { return platform::PreferencesFolder() / "Microscopes"; }

void GetUserMicroscopes(bool tellRefusal) {
  // A file that cannot be read (a folder of its name among them) counts as no file.
  std::string why, tooLarge;
  const auto text = platform::ReadWholeFileOfKind(UserMicroscopesFile(), kMicroscopesFileKind, &why, &tooLarge);
  if (!tooLarge.empty() && tellRefusal) PutMessage(tooLarge + "; the predefined microscopes are used");
  // A saved list with no entries is two bytes long and counts as a list, so a user who deleted
  // every microscope does not get the predefined ones back.
  if (text && text->size() >= 2) {
    const std::vector<std::uint8_t> bytes(text->begin(), text->end());
    ReadUserMicroscopes(bytes);
    return;
  }
  const auto table = platform::GetResource("Mcrs", 1000);
  ReadUserMicroscopes(table ? std::span<const std::uint8_t>(*table)
                            : std::span<const std::uint8_t>());
}

std::vector<std::uint8_t> WriteUserMicroscopes() {
  const int count = std::clamp<int>(TUserMicroscope::mNumUserMicroscopes, 0, kMaxUserMicroscopes);
  std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count)};
  auto text = [&bytes](const char* t) {
    bytes.insert(bytes.end(), t, t + std::strlen(t));
    bytes.push_back(0);
  };
  for (int i = 0; i < count; ++i) {
    const TUserMicroscope& scope = gUserMicroscope[i];
    char name[sizeof scope.mName];
    std::memcpy(name, scope.mName, sizeof name);
    // Forces a terminator into the copy, so the strlen in `text` stays within the buffer even when
    // mName is full.
    name[sizeof name - 1] = '\0';
    text(name);
    // The order must match the one ReadUserMicroscopes assigns. Two decimals are kept, so 0.127
    // comes back as 0.13.
    for (float value : {scope.mVoltage, scope.mCsMm, scope.mFocusSpread, scope.mConvergenceMrad}) {
      char number[64];
      platform::FormatInto(number, sizeof number, "%.2f", double(value));
      text(number);
    }
  }
  return bytes;
}

bool UpdateMicroscopes(std::string* why) {
  const std::vector<std::uint8_t> bytes = WriteUserMicroscopes();
  // The length is passed explicitly because the bytes contain zeros, at which a plain C string
  // would end.
  return platform::ReplaceFileContents(
      UserMicroscopesFile(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), why);
}

bool AddUserMicroscope(const char* name, float voltage, float csMm, float focusSpread, float convergenceMrad) {
  const int count = TUserMicroscope::mNumUserMicroscopes;
  if (count < 0 || count >= kMaxUserMicroscopes) return false;
  TUserMicroscope& scope = gUserMicroscope[count];
  scope = {};
  const char* text = name != nullptr && name[0] != '\0' ? name : "Untitled";
  // Copies at most 31 characters; the last byte stays zero from the clearing above.
  std::strncpy(scope.mName, text, sizeof scope.mName - 1);
  scope.mVoltage = voltage, scope.mCsMm = csMm, scope.mFocusSpread = focusSpread, scope.mConvergenceMrad = convergenceMrad;
  TUserMicroscope::mNumUserMicroscopes = static_cast<std::int16_t>(count + 1);
  return true;
}

bool DeleteUserMicroscope(int index) {
  const int count = TUserMicroscope::mNumUserMicroscopes;
  if (index < 0 || index >= count || count > kMaxUserMicroscopes) return false;
  // The ranges overlap, which std::copy allows because the destination starts before the source.
  // With 4 entries and index 1, entries 2 and 3 move to 1 and 2, and entry 3 is then cleared.
  std::copy(gUserMicroscope + index + 1, gUserMicroscope + count, gUserMicroscope + index);
  gUserMicroscope[count - 1] = {};
  TUserMicroscope::mNumUserMicroscopes = static_cast<std::int16_t>(count - 1);
  return true;
}

int GetMicroscopeByName(const char* name) {
  if (name == nullptr) return -1;
  const int count = std::clamp<int>(TUserMicroscope::mNumUserMicroscopes, 0, kMaxUserMicroscopes);
  // The length test rejects names of 32 characters or more, whose tail strncmp would not look at.
  // Upper and lower case count as different.
  for (int i = 0; i < count; ++i)
    if (std::strncmp(gUserMicroscope[i].mName, name, sizeof gUserMicroscope[i].mName) == 0 &&
        std::strlen(name) < sizeof gUserMicroscope[i].mName)
      return i;
  return -1;
}
