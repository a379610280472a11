/*
 * Defines the shared document-kind flag, which starts out as plain.
 */
#include "app/TStructureDocument.h"

int LAYERED = 0;
