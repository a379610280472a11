#pragma once
// The simulation document of the front display window, looked up when a command needs its
// specimen or microscope (never kept: the document may close meanwhile).

class TQuorvalisDataObject;

TQuorvalisDataObject* FrontSimulationDocument();
