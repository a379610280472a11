#include "app/ui/ApplicationCommands.h"

#include <map>

namespace {

std::map<std::uint32_t, std::function<void()>>& InstalledCommands() {
  static std::map<std::uint32_t, std::function<void()>> commands;
  return commands;
}

}  // namespace

void InstallApplicationCommand(std::uint32_t id, std::function<void()> action) {
  InstalledCommands()[id] = std::move(action);
}

bool RunInstalledApplicationCommand(std::uint32_t id) {
  const auto it = InstalledCommands().find(id);
  if (it == InstalledCommands().end() || !it->second) return false;
  it->second();
  return true;
}

bool IsInstalledApplicationCommand(std::uint32_t id) {
  const auto it = InstalledCommands().find(id);
  return it != InstalledCommands().end() && it->second;
}
