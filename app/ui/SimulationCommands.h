#pragma once
// The 43 menu commands that the application hands to the display window, which passes them on
// to the document's model objects.

#include <array>
#include <cstdint>

#include "platform/Geometry.h"

inline constexpr std::array<std::uint32_t, 43> kSimulationCommands = {
    // Taken by the display window itself.
    platform::FourChar("MsBn"), platform::FourChar("antb"), platform::FourChar("bsis"), platform::FourChar("crds"),
    platform::FourChar("ctf2"), platform::FourChar("dfpg"), platform::FourChar("epar"), platform::FourChar("oera"),
    platform::FourChar("ovrl"), platform::FourChar("parm"), platform::FourChar("plcl"), platform::FourChar("rstb"),
    platform::FourChar("slmt"), platform::FourChar("smop"), platform::FourChar("sran"), platform::FourChar("stpg"),
    platform::FourChar("eras"), platform::FourChar("edpr"),
    // The document's crystal in its three-dimensional view.
    platform::FourChar("OpGL"),
    // The microscope.
    platform::FourChar("lint"),
    // The simulation.
    platform::FourChar("calc"), platform::FourChar("clpp"), platform::FourChar("clxw"), platform::FourChar("clim"),
    platform::FourChar("cwpo"), platform::FourChar("phni"), platform::FourChar("ichi"), platform::FourChar("ipwf"),
    platform::FourChar("cbed"), platform::FourChar("sadp"), platform::FourChar("ring"), platform::FourChar("kcbd"),
    platform::FourChar("stem"), platform::FourChar("tilt"), platform::FourChar("mont"), platform::FourChar("iscl"),
    platform::FourChar("magn"), platform::FourChar("dppl"), platform::FourChar("indp"), platform::FourChar("opdp"),
    // The specimen.
    platform::FourChar("mono"), platform::FourChar("ucel"), platform::FourChar("slic"),
};

constexpr bool IsSimulationCommand(std::uint32_t id) {
  for (std::uint32_t command : kSimulationCommands)
    if (command == id) return true;
  return false;
}
