#pragma once
// The display window's side of the simulation's display objects and diffraction tools: objects
// the simulation makes (kinematical and computed patterns) are placed on the display window and
// hear its commands, and the window's reflection-tool commands ('antb', 'rstb', 'sran', 'plcl',
// 'opdp' and their numbers) act on the open document's crystal and its simulation's pattern
// defaults.

class TQuorvalisDataObject;

// Connects the simulation's placement of display objects to the display window (start-up).
void InstallSimulationDisplayConnections();
// For a document shown on the display window: its simulation's pattern defaults centred on the
// window's port, and the reflection-tool commands listening to the window (once).
void ConnectDocumentDiffractionTools(TQuorvalisDataObject& document);
