#pragma once
// Which keys stand for the Mac's Option key, as the user chose it in the program's Preferences.
// Alt is Option by default. Many window managers (openbox, Xfce, Cinnamon among them) take
// Alt-click and Alt-drag for moving and resizing windows, so the program never sees them; for
// them Super+Alt (the Windows key with Alt) is Option as well: none of those window managers
// binds that pair to a mouse button, and the Super key alone stays Control. Alt alone is Option
// under either choice, for keys and for the clicks a window manager lets through.
//
// The choice is kept beside each program's preferences record (whose layout has no room for it),
// in the file "Option Key" of the program's preferences folder: the word "Alt" or "Super+Alt".
// Qt-free.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class OptionKey {
  kAlt,       // Alt is Option; Super+Alt is Option and Control
  kSuperAlt,  // Alt and Super+Alt are Option (Super+Alt is not Control)
};

// "Alt" or "Super+Alt".
std::string_view OptionKeyName(OptionKey key);
// The name, blanks and a line end around it allowed, upper and lower case alike; nothing for any
// other text.
std::optional<OptionKey> ParseOptionKey(std::string_view text);

// The file in the folder that keeps the choice.
std::filesystem::path OptionKeyFile(const std::filesystem::path& preferencesFolder);

struct TOptionKeyReading {
  OptionKey key = OptionKey::kAlt;
  // Why the file was not taken, for one message; empty when it was, or when there is none.
  std::string problem;
};
// The choice kept in the folder; Alt when there is no file or it cannot be used.
TOptionKeyReading ReadOptionKeyFile(const std::filesystem::path& preferencesFolder);
// Keeps the choice in the folder (made when missing); false, with the reason in why, when the
// file could not be written (the old file then stays as it was).
bool WriteOptionKeyFile(const std::filesystem::path& preferencesFolder, OptionKey key, std::string* why = nullptr);

}  // namespace platform
