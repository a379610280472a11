#pragma once
// Connects the image model to the windows: drawing pictures into ports through 8-bit worlds on
// their colour tables, opening image, graph and table windows, mouse tracking, and the image
// properties dialog. The application calls it once at start-up; tests call it to show images.

void InstallImageWindowHooks();
