#pragma once
// What the program says around a simulation's calculation commands (Simulate Images and its
// steps): the status line names the calculation while it runs, the engine's own lines show its
// progress, and at the end the status line says what was made while the display window shows
// the results the Display palette chooses (a result the user picked there beforehand, else the
// first of the kind just made).

#include <cstdint>

class TQuorvalisDataObject;

void SimulationCommandStarting(TQuorvalisDataObject& document, std::uint32_t id);
void SimulationCommandEnded(TQuorvalisDataObject& document, std::uint32_t id);
// A structure opened with results stored beside it shows them as the run that made them did, and
// the status line says they are stored.
void ShowStoredResults(TQuorvalisDataObject& document);
