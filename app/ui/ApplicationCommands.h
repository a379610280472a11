#pragma once
// Application commands that subsystems above the application library add at start-up (the
// script windows' 'nscp' and 'oscp'). The application runs them when no window takes the
// command and keeps their menu items enabled.

#include <cstdint>
#include <functional>

// `enabled`, when given, decides whether the menu item is enabled (else it always is); `checked`,
// when given, whether it carries a check mark (else it never does).
void InstallApplicationCommand(std::uint32_t id, std::function<void()> action, std::function<bool()> enabled = {},
                               std::function<bool()> checked = {});
// Runs the installed command; false when none is installed under the id.
bool RunInstalledApplicationCommand(std::uint32_t id);
bool IsInstalledApplicationCommand(std::uint32_t id);
// Installed and, by its rule, enabled now.
bool IsEnabledApplicationCommand(std::uint32_t id);
// Installed and, by its rule, checked now.
bool IsCheckedApplicationCommand(std::uint32_t id);
