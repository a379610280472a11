/*
 * Keeps the installed commands in three maps under the same id: the action, the enabling rule and
 * the check rule. Installing writes all three, so a second installation under an id also replaces
 * its earlier rules. The queries look for an action first and consult a rule only when there is
 * one.
 */
#include "app/ui/ApplicationCommands.h"

#include <map>

#include "app/StopRequests.h"

namespace {

std::map<std::uint32_t, std::function<void()>>& InstalledCommands() {
  static std::map<std::uint32_t, std::function<void()>> commands;
  return commands;
}

std::map<std::uint32_t, std::function<bool()>>& EnablingRules() {
  static std::map<std::uint32_t, std::function<bool()>> rules;
  return rules;
}

std::map<std::uint32_t, std::function<bool()>>& CheckRules() {
  static std::map<std::uint32_t, std::function<bool()>> rules;
  return rules;
}

}  // namespace

void InstallApplicationCommand(std::uint32_t id, std::function<void()> action, std::function<bool()> enabled,
                               std::function<bool()> checked) {
  InstalledCommands()[id] = std::move(action);
  EnablingRules()[id] = std::move(enabled);
  CheckRules()[id] = std::move(checked);
}

bool RunInstalledApplicationCommand(std::uint32_t id) {
  const auto it = InstalledCommands().find(id);
  // An id with an empty action counts as not installed, since calling an empty std::function
  // throws.
  if (it == InstalledCommands().end() || !it->second) return false;
  // The command is a run of its own: Ctrl+period while it works stops it and what it started.
  const TStopScope run;
  // The action runs in place inside the map. It may install other ids, which leaves this iterator
  // valid, but must not replace its own entry while it runs.
  it->second();
  return true;
}

bool IsInstalledApplicationCommand(std::uint32_t id) {
  const auto it = InstalledCommands().find(id);
  return it != InstalledCommands().end() && it->second;
}

bool IsEnabledApplicationCommand(std::uint32_t id) {
  if (!IsInstalledApplicationCommand(id)) return false;
  const auto rule = EnablingRules().find(id);
  // A missing or empty rule means enabled; the test order keeps an empty function from being
  // called.
  return rule == EnablingRules().end() || !rule->second || rule->second();
}

bool IsCheckedApplicationCommand(std::uint32_t id) {
  if (!IsInstalledApplicationCommand(id)) return false;
  const auto rule = CheckRules().find(id);
  return rule != CheckRules().end() && rule->second && rule->second();
}
