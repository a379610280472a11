#pragma once
// The analysis module's log line: printf-style text, cut at 255 characters, written to the log
// window through Report. Returns the length of the whole formatted text.

int NuvarReport(const char* format, ...) __attribute__((format(printf, 1, 2)));
