#pragma once
// The specimen's dialogs that need the simulation: the tilt series and the mono layer's bounds,
// connected to the specimen's hooks at start-up, and the mono layer saved as a structure file.

class TSpecimen;

void InstallSpecimenSimulationDialogs();

// Asks for a structure file ("Save structure file as:", "untitled.at"; the name is given the
// ".at" extension) and writes the mono layer there with the current simulation's microscope.
// False when the panel was cancelled or the file could not be written (said).
bool ExportMonoLayerAs(TSpecimen& specimen);
