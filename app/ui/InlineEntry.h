#pragma once
// Entry of a number or a short text typed straight into the current port at the pen, with a
// block caret, for code that asks for a value in the middle of a drawing. The keys are read as
// they are typed in any program window.

// A number of at most 79 characters (digits, '.', '-'). Backspace and Delete take back the last
// character. Space or comma end the entry and leave the text drawn; Return or Tab end it and
// erase it. The buffer must hold 80 bytes; the text is terminated there.
void GetNumberString(char* buffer);
// A text of at most length - 1 characters of any kind; Return or Tab end it and leave it drawn.
void GetString(char* buffer, long length);
// The typed number, or the default when nothing was typed. Only the leading part that reads
// as a number counts.
long GetInt(long defaultValue);
float GetFloat(float defaultValue);
