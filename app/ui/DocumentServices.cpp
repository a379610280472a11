/*
 * Keeps one program-wide set of services, default-built until SetDocumentServices replaces it
 * whole; readers get a reference to that same object.
 */
#include "app/ui/DocumentServices.h"

#include "app/UserMessages.h"

namespace {

TDocumentServices& InstalledDocumentServices() {
  static TDocumentServices services;
  return services;
}

}  // namespace

void SetDocumentServices(TDocumentServices services) { InstalledDocumentServices() = std::move(services); }

const TDocumentServices& DocumentServices() { return InstalledDocumentServices(); }
