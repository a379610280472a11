#pragma once
// Connects the specimen's and the microscope's dialogs (minimum beam intensity, unit-cell
// drawing, slicing direction) to their hooks. The application calls this at start-up, after
// the crystal's window services.

void InstallSpecimenDialogs();
