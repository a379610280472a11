#pragma once
// The image-menu commands whose dialogs or result windows live above the image windows: the
// one-dimensional rotational average (a graph), convolution with a kernel, rotation by an angle,
// scaling, calibration with a ruler and the commands on two images. Installed into the image
// window's command table at start-up.

void InstallImageMenuDialogCommands();
