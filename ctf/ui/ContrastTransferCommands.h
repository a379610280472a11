#pragma once
// Installs the contrast-transfer commands at start-up: Find Focus of the image windows ('fndf'),
// the focus settings ('fcpr'), the focus of an image series ('FcSr'), the one-dimensional CTF
// window ('dctf') and the display window's two-dimensional CTF window ('ctf2').

void InstallContrastTransferCommands();
