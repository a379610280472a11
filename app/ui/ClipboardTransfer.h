#pragma once
// The program clipboard and the system clipboard, in both directions. Export: whenever a window
// changes the program clipboard, a picture of it is promised to the system clipboard and drawn
// only when another program (or a paste) asks for it. Import: when another program has changed
// the system clipboard and it holds a picture, that picture replaces the program clipboard as
// one picture object; anything else (text) leaves the program clipboard as it was.

// Windows call it with false right after changing the program clipboard: the clipboard is then
// promised at once.
void SetClipBoardIsConverted(bool converted);
bool ClipBoardIsConverted();
// The promise, unconditionally.
void PromiseScrap();
// The promise when the program clipboard is not empty; marks it converted either way.
void ConvertClipBoard();
// Imports the system clipboard's picture when another program changed it since last seen.
void CheckScrap();
void WriteScrapToClip();
