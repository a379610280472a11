/*
 * Holds one TReconstructionHost for the whole program; installing swaps in a new one and hands
 * back the previous.
 */
#include "reconstruction/ReconstructionHost.h"

#include <utility>

namespace {

TReconstructionHost& Host() {
  static TReconstructionHost host;
  return host;
}

}  // namespace

TReconstructionHost InstallReconstructionHost(TReconstructionHost host) { return std::exchange(Host(), std::move(host)); }

const TReconstructionHost& ReconstructionHost() { return Host(); }
