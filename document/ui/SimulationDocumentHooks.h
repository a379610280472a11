#pragma once
// Connects the simulation document to the application: the makers of the document the
// application opens or creates, which put it on the display window (its model objects listening,
// its specimen shown, the window titled with its name), the document's commands of the
// display window, and what a calculation asks of the user (the keys held, saving the document).
// The program calls it once at start-up; tests call it to reach the document.

void InstallSimulationDocumentHooks();
