/*
 * Looks the document up afresh on each call; null without a display window or for another document
 * type.
 */
#include "ctf/ui/FrontSimulation.h"

#include "app/ui/TDisplayWindow.h"
#include "document/TQuorvalisDataObject.h"

TQuorvalisDataObject* FrontSimulationDocument() {
  return gDisplayWindow ? dynamic_cast<TQuorvalisDataObject*>(gDisplayWindow->Document()) : nullptr;
}
