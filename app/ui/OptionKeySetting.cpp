/*
 * Passes the Option key choice between the preferences folder and the running input layer,
 * reporting a failure as text instead of stopping the program.
 */
#include "app/ui/OptionKeySetting.h"

#include <string>

#include "app/UserMessages.h"
#include "platform/ui/Events.h"

void LoadOptionKeySetting(const std::filesystem::path& preferencesFolder,
                          const std::function<void(std::string_view)>& say) {
  const platform::TOptionKeyReading reading = platform::ReadOptionKeyFile(preferencesFolder);
  // The key is applied even when a problem is reported, so input has a defined setting either way.
  platform::SetOptionKey(reading.key);
  // Calling an empty std::function would throw, hence the test of `say`.
  if (!reading.problem.empty() && say)
    say("The Option key choice in " + platform::OptionKeyFile(preferencesFolder).string() + " was not read (" +
        reading.problem + "): Alt is Option");
}

bool SetOptionKeySetting(const std::filesystem::path& preferencesFolder, platform::OptionKey key) {
  // Applied before the write, so a failed save does not undo it.
  platform::SetOptionKey(key);
  std::string why;
  if (platform::WriteOptionKeyFile(preferencesFolder, key, &why)) return true;
  PutMessage("Could not save the Option key choice to " + platform::OptionKeyFile(preferencesFolder).string() +
             (why.empty() ? std::string() : " (" + why + ")"));
  return false;
}
